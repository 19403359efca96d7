#include "simulated_camera.h"

#include <algorithm>

#include "command/camera_dialect.h"
#include "command/crc32.h"

namespace vantorix_sim {

using namespace vantorix_sdk;

namespace {

constexpr uint8_t kReadArea = 9;
constexpr uint8_t kWriteArea = 8;

uint8_t rowLength(uint32_t msgid) {
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(msgid);
  return entry != nullptr ? entry->max_msg_len : 0;
}

// A setter that stores one byte and the getter that reports it.
struct BytePair {
  uint32_t setId;
  uint32_t getId;
  uint8_t CameraState::*field;
  bool isSwitch;
};

const BytePair kBytePairs[] = {
    {MSG_ID_SET_TEST_PATTERN, MSG_ID_TEST_PATTERN, &CameraState::testPattern, true},
    {MSG_ID_SET_HORIZONTAL_FLIP, MSG_ID_HORIZONTAL_FLIP, &CameraState::horizontalFlip, true},
    {MSG_ID_SET_VERTICAL_FLIP, MSG_ID_VERTICAL_FLIP, &CameraState::verticalFlip, true},
    {MSG_ID_SET_COLUMN_CORRECTION, MSG_ID_COLUMN_CORRECTION, &CameraState::columnCorrection, true},
    {MSG_ID_SET_VIGNETTING_CORRECTION, MSG_ID_VIGNETTING_CORRECTION,
     &CameraState::vignettingCorrection, true},
    {MSG_ID_SET_SDI_OUTPUT, MSG_ID_SDI_OUTPUT, &CameraState::sdiOutput, true},
    {MSG_ID_SET_PARALLEL_OUTPUT, MSG_ID_PARALLEL_OUTPUT, &CameraState::parallelOutput, true},
    {MSG_ID_SET_MIPI_OUTPUT, MSG_ID_MIPI_OUTPUT, &CameraState::mipiOutput, true},
    {MSG_ID_SET_VIDEO_OUTPUT, MSG_ID_VIDEO_OUTPUT, &CameraState::videoOutput, false},
    {MSG_ID_SET_CONTRAST_TYPE, MSG_ID_CONTRAST_TYPE, &CameraState::contrastType, false},
    {MSG_ID_SET_LUT_TEMPORAL_FILTER, MSG_ID_LUT_TEMPORAL_FILTER, &CameraState::lutTemporalFilter,
     false},
    {MSG_ID_SET_SHUTTER, MSG_ID_SHUTTER_POSITION, &CameraState::shutterPosition, false},
    {MSG_ID_ENABLE_GAIN, 0, &CameraState::gainOn, true},
    {MSG_ID_ENABLE_OFFSET, 0, &CameraState::offsetOn, true},
    {MSG_ID_ENABLE_BPR, 0, &CameraState::bprOn, true},
    {MSG_ID_SET_POLARITY, 0, &CameraState::invertedPolarity, true},
    {MSG_ID_NUC_MODE, 0, &CameraState::nucMode, false},
    {MSG_ID_SET_ZOOM_METHOD, 0, &CameraState::zoomMethod, false},
};

// Region messages by region type.
const uint32_t kSetRegion[4] = {MSG_ID_SET_ROI0_INCLUSIVE, MSG_ID_SET_ROI0_EXCLUSIVE,
                                MSG_ID_SET_ROI1_INCLUSIVE, MSG_ID_SET_ROI1_EXCLUSIVE};
const uint32_t kGetRegion[4] = {MSG_ID_ROI0_INCLUSIVE, MSG_ID_ROI0_EXCLUSIVE, MSG_ID_ROI1_INCLUSIVE,
                                MSG_ID_ROI1_EXCLUSIVE};

}  // namespace

SimulatedCamera::SimulatedCamera() : _memory(kMemorySize, 0xFF) {}

Answer SimulatedCamera::ack(uint32_t requestId, uint8_t result) const {
  Answer answer;
  answer.isAck = true;
  answer.msgid = MSG_ID_ACK;
  answer.payload.assign(rowLength(MSG_ID_ACK), 0);
  put_u32(answer.payload.data(), 0, requestId);
  put_u8(answer.payload.data(), 8, result);
  return answer;
}

void SimulatedCamera::driftTemperatures() {
  std::uniform_int_distribution<int> step(-40, 40);
  auto drift = [&](uint32_t& value, uint32_t base) {
    const int64_t next = static_cast<int64_t>(value) + step(_rng);
    value = static_cast<uint32_t>(std::clamp<int64_t>(next, base - 500, base + 500));
  };
  drift(_state.fpgaTemperature, 318150);
  drift(_state.sensorTemperature, 303150);
}

Answer SimulatedCamera::data(uint32_t msgid) const {
  Answer answer;
  answer.msgid = msgid;
  answer.payload.assign(rowLength(msgid), 0);
  uint8_t* p = answer.payload.data();
  const CameraState& s = _state;
  switch (msgid) {
    case MSG_ID_SERIAL_NUMBER:
      put_u32(p, 0, s.serialNumber);
      break;
    case MSG_ID_SENSOR_SERIAL_NUMBER:
      put_u32(p, 0, s.sensorSerialNumber);
      break;
    case MSG_ID_CAMERA_CHECK:
      put_u8(p, 0, s.cameraCheck);
      break;
    case MSG_ID_RESOLUTION:
      put_u32(p, 0, s.width);
      put_u32(p, 4, s.height);
      break;
    case MSG_ID_STATUS:
      put_u32(p, 0, s.clhe);
      put_u32(p, 4, s.gamma);
      put_u8(p, 16, s.nucMode);
      put_u8(p, 18, s.invertedPolarity);
      break;
    case MSG_ID_ZOOM:
      put_u32(p, 0, s.zoomFactor);
      put_u32(p, 4, s.zoomFactor);
      put_u32(p, 8, static_cast<uint32_t>(s.zoomXCenter));
      put_u32(p, 12, static_cast<uint32_t>(s.zoomYCenter));
      put_u8(p, 16, s.zoomMethod);
      break;
    case MSG_ID_SETTINGS:
      put_u32(p, 0, s.gsk);
      put_u32(p, 4, s.gfid);
      put_u32(p, 8, s.gms);
      put_u32(p, 12, s.tint);
      put_u8(p, 16, s.gainOn);
      put_u8(p, 17, s.offsetOn);
      put_u8(p, 18, s.bprOn);
      break;
    case MSG_ID_FIRMWARE_VERSION:
      put_u16(p, 0, s.fpgaVersion);
      put_u16(p, 2, s.riscvVersion);
      break;
    case MSG_ID_FRAME_RATE:
      put_u8(p, 0, s.frameRate);
      break;
    case MSG_ID_EDGE_CORRECTION:
      put_u32(p, 0, s.edgeGain);
      put_u32(p, 4, s.edgeThreshold1);
      put_u32(p, 8, s.edgeThreshold2);
      put_u8(p, 12, s.edgeType);
      break;
    case MSG_ID_ZOOM_RESOLUTION:
      put_u32(p, 0, s.zoomResolutionX);
      put_u32(p, 4, s.zoomResolutionY);
      break;
    case MSG_ID_COLOR_LUT:
      put_u32(p, 0, s.colorLut);
      break;
    case MSG_ID_AHC_GAIN_LIMITATION:
      put_u8(p, 0, s.ahcBlackLimit);
      put_u8(p, 1, s.ahcWhiteLimit);
      break;
    case MSG_ID_AUX_STATE:
      put_u8(p, 0, s.auxState);
      break;
    case MSG_ID_TEMPERATURE:
      put_u32(p, 0, s.fpgaTemperature);
      put_u32(p, 4, s.sensorTemperature);
      break;
    case MSG_ID_OPERATING_TIME: {
      const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(
                               std::chrono::steady_clock::now() - _poweredOn)
                               .count();
      put_u32(p, 0, s.startups);
      put_u32(p, 4, s.operatingMinutes + static_cast<uint32_t>(minutes));
      break;
    }
    default:
      for (const BytePair& pair : kBytePairs) {
        if (pair.getId == msgid) put_u8(p, 0, s.*pair.field);
      }
      for (int type = 0; type < 4; ++type) {
        if (kGetRegion[type] == msgid) {
          put_u16(p, 0, s.regions[type].x1);
          put_u16(p, 2, s.regions[type].x2);
          put_u16(p, 4, s.regions[type].y1);
          put_u16(p, 6, s.regions[type].y2);
        }
      }
      break;
  }
  return answer;
}

Answer SimulatedCamera::transfer(const MavlinkMessage& request) {
  const uint8_t* p = request.payload;
  const uint32_t id = request.msgid;
  switch (id) {
    case MSG_ID_TRANSFER_CONTROL:
      _transfer = get_u8(p, 0) != 0 ? Transfer::Open : Transfer::Closed;
      _lastChunkSeq = -1;
      return ack(id, 0);
    case MSG_ID_READ_REQUEST:
    case MSG_ID_WRITE_REQUEST: {
      const bool reading = id == MSG_ID_READ_REQUEST;
      const uint32_t address = get_u32(p, 0);
      const uint32_t size = get_u32(p, 4);
      const bool fits = size > 0 && address < kMemorySize && size <= kMemorySize - address;
      if (_transfer == Transfer::Closed || get_u8(p, 8) != (reading ? kReadArea : kWriteArea) ||
          !fits) {
        return ack(id, 1);
      }
      _transfer = reading ? Transfer::Reading : Transfer::Writing;
      _areaAddress = address;
      _areaSize = size;
      _areaOffset = 0;
      _crc = 0;
      _lastChunkSeq = -1;
      return ack(id, 0);
    }
    case MSG_ID_READ_CHUNK: {
      if (_transfer != Transfer::Reading) return ack(id, 1);
      // A repeated request (same sequence number) is a retry: send the same chunk again.
      if (_lastChunkSeq == request.seq) return _lastChunk;
      Answer answer;
      answer.msgid = MSG_ID_READ_CHUNK;
      answer.payload.assign(rowLength(MSG_ID_READ_CHUNK), 0xFF);
      const uint32_t n = std::min(kChunk, _areaSize - _areaOffset);
      std::copy_n(_memory.begin() + _areaAddress + _areaOffset, n, answer.payload.begin());
      answer.payload[kChunk] = 0xAA;
      _crc = crc32(_crc, answer.payload.data(), n);
      _areaOffset += n;
      _lastChunkSeq = request.seq;
      _lastChunk = answer;
      return answer;
    }
    case MSG_ID_WRITE_CHUNK: {
      if (_transfer != Transfer::Writing) return ack(id, 1);
      if (_lastChunkSeq != request.seq) {
        const uint32_t n = std::min(kChunk, _areaSize - _areaOffset);
        std::copy_n(p, n, _memory.begin() + _areaAddress + _areaOffset);
        _crc = crc32(_crc, p, n);
        _areaOffset += n;
        _lastChunkSeq = request.seq;
      }
      return ack(id, 0);
    }
    case MSG_ID_TRANSFER_CRC: {
      if (_transfer != Transfer::Reading && _transfer != Transfer::Writing) return ack(id, 1);
      Answer answer;
      answer.msgid = MSG_ID_TRANSFER_CRC;
      answer.payload.assign(rowLength(MSG_ID_TRANSFER_CRC), 0);
      put_u32(answer.payload.data(), 0, _crc);
      return answer;
    }
    default:
      return ack(id, 1);
  }
}

Answer SimulatedCamera::handle(const MavlinkMessage& request) {
  const uint8_t* p = request.payload;
  const uint32_t id = request.msgid;
  CameraState& s = _state;

  for (const BytePair& pair : kBytePairs) {
    if (pair.setId == id) {
      s.*pair.field = pair.isSwitch ? (get_u8(p, 0) != 0) : get_u8(p, 0);
      return ack(id, 0);
    }
    if (pair.getId == id) return data(id);
  }
  for (int type = 0; type < 4; ++type) {
    if (kSetRegion[type] == id) {
      s.regions[type] = {get_u16(p, 0), get_u16(p, 2), get_u16(p, 4), get_u16(p, 6)};
      return ack(id, 0);
    }
    if (kGetRegion[type] == id) return data(id);
  }

  switch (id) {
    case MSG_ID_SET_GFID:
      s.gfid = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_GMS:
      s.gms = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_INTEGRATION_TIME:
      s.tint = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_GSK:
      s.gsk = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_BAUDRATE:
      s.baudRate = get_u32(p, 0);
      s.baudPermanent = get_u8(p, 4);
      return ack(id, 0);
    case MSG_ID_SET_GAMMA:
      s.gamma = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_CLHE:
      s.clhe = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_NUC_REQUEST:
      s.nucRequests++;
      s.lastNucArgument = get_u8(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_ZOOM:
      s.zoomFactor = get_u32(p, 0);
      s.zoomXCenter = get_i32(p, 8);
      s.zoomYCenter = get_i32(p, 12);
      return ack(id, 0);
    case MSG_ID_SET_FRAME_RATE:
      s.frameRate = static_cast<uint8_t>(get_u32(p, 0));
      return ack(id, 0);
    case MSG_ID_SET_EDGE_CORRECTION:
      s.edgeGain = get_u32(p, 0);
      s.edgeThreshold1 = get_u32(p, 4);
      s.edgeThreshold2 = get_u32(p, 8);
      s.edgeType = get_u8(p, 12);
      return ack(id, 0);
    case MSG_ID_SET_ZOOM_RESOLUTION:
      s.zoomResolutionX = get_u32(p, 0);
      s.zoomResolutionY = get_u32(p, 4);
      return ack(id, 0);
    case MSG_ID_SET_COLOR_LUT:
      s.colorLut = get_u32(p, 0);
      return ack(id, 0);
    case MSG_ID_SET_AHC_GAIN_LIMITATION:
      s.ahcBlackLimit = get_u8(p, 0);
      s.ahcWhiteLimit = get_u8(p, 1);
      return ack(id, 0);
    case MSG_ID_TEMPERATURE:
      driftTemperatures();
      return data(id);
    case MSG_ID_SERIAL_NUMBER:
    case MSG_ID_SENSOR_SERIAL_NUMBER:
    case MSG_ID_CAMERA_CHECK:
    case MSG_ID_RESOLUTION:
    case MSG_ID_STATUS:
    case MSG_ID_ZOOM:
    case MSG_ID_SETTINGS:
    case MSG_ID_FIRMWARE_VERSION:
    case MSG_ID_FRAME_RATE:
    case MSG_ID_EDGE_CORRECTION:
    case MSG_ID_ZOOM_RESOLUTION:
    case MSG_ID_COLOR_LUT:
    case MSG_ID_AHC_GAIN_LIMITATION:
    case MSG_ID_AUX_STATE:
    case MSG_ID_OPERATING_TIME:
      return data(id);
    case MSG_ID_TRANSFER_CONTROL:
    case MSG_ID_READ_REQUEST:
    case MSG_ID_WRITE_REQUEST:
    case MSG_ID_READ_CHUNK:
    case MSG_ID_WRITE_CHUNK:
    case MSG_ID_TRANSFER_CRC:
      return transfer(request);
    default:
      return ack(id, 1);  // not a request this camera takes
  }
}

}  // namespace vantorix_sim
