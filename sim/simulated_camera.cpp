/*
 * Answers camera requests against a CameraState and an in-memory area. Most settings go through
 * the kRecords table, which maps payload byte offsets to state members: a set message stores its
 * fields and gets ACK result 0, and a get message gets a zero-filled row with those fields written
 * in. Region messages, operating time and NUC requests are handled one by one. Memory transfers go
 * through a small state machine: transfer control opens or closes it, a read or write request
 * fixes an area, chunks move through it while a CRC is kept, and the CRC can then be asked for.
 * Every request this code does not take is answered with ACK result 1.
 */
#include "simulated_camera.h"

#include <algorithm>
#include <cstddef>
#include <variant>
#include <vector>

#include "command/camera_dialect.h"
#include "command/crc32.h"

namespace vantorix_sim {

using namespace vantorix_sdk;

namespace {

// Byte 8 of a read request must equal kReadArea, and of a write request kWriteArea; any other
// value gets ACK result 1.
constexpr uint8_t kReadArea = 9;
constexpr uint8_t kWriteArea = 8;

// The full row length of the message, since answers are never trimmed; an unknown id gives 0 and
// so an empty payload.
uint8_t rowLength(uint32_t msgid) {
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(msgid);
  return entry != nullptr ? entry->max_msg_len : 0;
}

// A state member that a payload field mirrors, by its width on the wire.
using Member = std::variant<uint8_t CameraState::*, uint16_t CameraState::*,
                            uint32_t CameraState::*, int32_t CameraState::*>;

// offset is the byte position of the field within the payload row.
struct Field {
  std::size_t offset;
  Member member;
};

// A message that stores fields of the state (setId), one that reports them (getId), or a pair
// sharing one layout; 0 where there is none (no message of the dialect has id 0). A switch
// stores any non-zero byte as 1.
struct Record {
  uint32_t setId;
  uint32_t getId;
  std::vector<Field> fields;
  // store() reads each field of a switch through std::get<uint8_t CameraState::*>, so a switch
  // record may name only one-byte members; any other would throw std::bad_variant_access.
  bool isSwitch = false;
};

// Looked up in order and the first match wins. MSG_ID_ZOOM reports zoomFactor twice, at offsets 0
// and 4. Several settings without a get message are reported by STATUS or SETTINGS instead.
const Record kRecords[] = {
    {MSG_ID_SET_TEST_PATTERN, MSG_ID_TEST_PATTERN, {{0, &CameraState::testPattern}}, true},
    {MSG_ID_SET_HORIZONTAL_FLIP, MSG_ID_HORIZONTAL_FLIP, {{0, &CameraState::horizontalFlip}}, true},
    {MSG_ID_SET_VERTICAL_FLIP, MSG_ID_VERTICAL_FLIP, {{0, &CameraState::verticalFlip}}, true},
    {MSG_ID_SET_COLUMN_CORRECTION,
     MSG_ID_COLUMN_CORRECTION,
     {{0, &CameraState::columnCorrection}},
     true},
    {MSG_ID_SET_VIGNETTING_CORRECTION,
     MSG_ID_VIGNETTING_CORRECTION,
     {{0, &CameraState::vignettingCorrection}},
     true},
    {MSG_ID_SET_SDI_OUTPUT, MSG_ID_SDI_OUTPUT, {{0, &CameraState::sdiOutput}}, true},
    {MSG_ID_SET_PARALLEL_OUTPUT, MSG_ID_PARALLEL_OUTPUT, {{0, &CameraState::parallelOutput}}, true},
    {MSG_ID_SET_MIPI_OUTPUT, MSG_ID_MIPI_OUTPUT, {{0, &CameraState::mipiOutput}}, true},
    {MSG_ID_ENABLE_GAIN, 0, {{0, &CameraState::gainOn}}, true},
    {MSG_ID_ENABLE_OFFSET, 0, {{0, &CameraState::offsetOn}}, true},
    {MSG_ID_ENABLE_BPR, 0, {{0, &CameraState::bprOn}}, true},
    {MSG_ID_SET_POLARITY, 0, {{0, &CameraState::invertedPolarity}}, true},
    {MSG_ID_SET_VIDEO_OUTPUT, MSG_ID_VIDEO_OUTPUT, {{0, &CameraState::videoOutput}}},
    {MSG_ID_SET_CONTRAST_TYPE, MSG_ID_CONTRAST_TYPE, {{0, &CameraState::contrastType}}},
    {MSG_ID_SET_LUT_TEMPORAL_FILTER,
     MSG_ID_LUT_TEMPORAL_FILTER,
     {{0, &CameraState::lutTemporalFilter}}},
    {MSG_ID_SET_SHUTTER, MSG_ID_SHUTTER_POSITION, {{0, &CameraState::shutterPosition}}},
    {MSG_ID_NUC_MODE, 0, {{0, &CameraState::nucMode}}},
    {MSG_ID_SET_ZOOM_METHOD, 0, {{0, &CameraState::zoomMethod}}},
    {MSG_ID_SET_GFID, 0, {{0, &CameraState::gfid}}},
    {MSG_ID_SET_GMS, 0, {{0, &CameraState::gms}}},
    {MSG_ID_SET_INTEGRATION_TIME, 0, {{0, &CameraState::tint}}},
    {MSG_ID_SET_GSK, 0, {{0, &CameraState::gsk}}},
    {MSG_ID_SET_BAUDRATE, 0, {{0, &CameraState::baudRate}, {4, &CameraState::baudPermanent}}},
    {MSG_ID_SET_GAMMA, 0, {{0, &CameraState::gamma}}},
    {MSG_ID_SET_CLHE, 0, {{0, &CameraState::clhe}}},
    {MSG_ID_SET_ZOOM,
     0,
     {{0, &CameraState::zoomFactor},
      {8, &CameraState::zoomXCenter},
      {12, &CameraState::zoomYCenter}}},
    // The request carries the rate in 32 bits; the camera keeps the low byte.
    {MSG_ID_SET_FRAME_RATE, MSG_ID_FRAME_RATE, {{0, &CameraState::frameRate}}},
    {MSG_ID_SET_EDGE_CORRECTION,
     MSG_ID_EDGE_CORRECTION,
     {{0, &CameraState::edgeGain},
      {4, &CameraState::edgeThreshold1},
      {8, &CameraState::edgeThreshold2},
      {12, &CameraState::edgeType}}},
    {MSG_ID_SET_ZOOM_RESOLUTION,
     MSG_ID_ZOOM_RESOLUTION,
     {{0, &CameraState::zoomResolutionX}, {4, &CameraState::zoomResolutionY}}},
    {MSG_ID_SET_COLOR_LUT, MSG_ID_COLOR_LUT, {{0, &CameraState::colorLut}}},
    {MSG_ID_SET_AHC_GAIN_LIMITATION,
     MSG_ID_AHC_GAIN_LIMITATION,
     {{0, &CameraState::ahcBlackLimit}, {1, &CameraState::ahcWhiteLimit}}},
    {0, MSG_ID_SERIAL_NUMBER, {{0, &CameraState::serialNumber}}},
    {0, MSG_ID_SENSOR_SERIAL_NUMBER, {{0, &CameraState::sensorSerialNumber}}},
    {0, MSG_ID_CAMERA_CHECK, {{0, &CameraState::cameraCheck}}},
    {0, MSG_ID_RESOLUTION, {{0, &CameraState::width}, {4, &CameraState::height}}},
    {0,
     MSG_ID_STATUS,
     {{0, &CameraState::clhe},
      {4, &CameraState::gamma},
      {16, &CameraState::nucMode},
      {18, &CameraState::invertedPolarity}}},
    {0,
     MSG_ID_ZOOM,
     {{0, &CameraState::zoomFactor},
      {4, &CameraState::zoomFactor},
      {8, &CameraState::zoomXCenter},
      {12, &CameraState::zoomYCenter},
      {16, &CameraState::zoomMethod}}},
    {0,
     MSG_ID_SETTINGS,
     {{0, &CameraState::gsk},
      {4, &CameraState::gfid},
      {8, &CameraState::gms},
      {12, &CameraState::tint},
      {16, &CameraState::gainOn},
      {17, &CameraState::offsetOn},
      {18, &CameraState::bprOn}}},
    {0, MSG_ID_FIRMWARE_VERSION, {{0, &CameraState::fpgaVersion}, {2, &CameraState::riscvVersion}}},
    {0, MSG_ID_AUX_STATE, {{0, &CameraState::auxState}}},
    {0,
     MSG_ID_TEMPERATURE,
     {{0, &CameraState::fpgaTemperature}, {4, &CameraState::sensorTemperature}}},
};

// id picks the column searched (setId or getId). A msgid of 0 returns null at once, so the 0
// placeholders in the table never match.
const Record* findRecord(uint32_t Record::*id, uint32_t msgid) {
  if (msgid == 0) return nullptr;
  for (const Record& record : kRecords) {
    if (record.*id == msgid) return &record;
  }
  return nullptr;
}

// Overloads chosen by the member's type inside std::visit, so each field is written at its own
// width; an int32_t goes out as its two's-complement bits.
void put(uint8_t* p, std::size_t offset, uint8_t value) {
  put_u8(p, offset, value);
}
void put(uint8_t* p, std::size_t offset, uint16_t value) {
  put_u16(p, offset, value);
}
void put(uint8_t* p, std::size_t offset, uint32_t value) {
  put_u32(p, offset, value);
}
void put(uint8_t* p, std::size_t offset, int32_t value) {
  put_u32(p, offset, static_cast<uint32_t>(value));
}

// Matching readers; int32_t goes through get_i32 so that negative values keep their sign.
void get(const uint8_t* p, std::size_t offset, uint8_t* value) {
  *value = get_u8(p, offset);
}
void get(const uint8_t* p, std::size_t offset, uint16_t* value) {
  *value = get_u16(p, offset);
}
void get(const uint8_t* p, std::size_t offset, uint32_t* value) {
  *value = get_u32(p, offset);
}
void get(const uint8_t* p, std::size_t offset, int32_t* value) {
  *value = get_i32(p, offset);
}

// Writes into a payload that data() has already zero-filled to the row length, so bytes no field
// covers stay 0.
void report(const Record& record, const CameraState& s, uint8_t* p) {
  for (const Field& field : record.fields) {
    std::visit([&](auto member) { put(p, field.offset, s.*member); }, field.member);
  }
}

// A switch keeps only 0 or 1: a payload byte of 7 is stored as 1.
void store(const Record& record, const uint8_t* p, CameraState& s) {
  for (const Field& field : record.fields) {
    std::visit([&](auto member) { get(p, field.offset, &(s.*member)); }, field.member);
    if (record.isSwitch) {
      uint8_t& value = s.*std::get<uint8_t CameraState::*>(field.member);
      value = value != 0;
    }
  }
}

// Region messages by region type.
const uint32_t kSetRegion[4] = {MSG_ID_SET_ROI0_INCLUSIVE, MSG_ID_SET_ROI0_EXCLUSIVE,
                                MSG_ID_SET_ROI1_INCLUSIVE, MSG_ID_SET_ROI1_EXCLUSIVE};
// Indexed by region type, matching kSetRegion, so index 2 in either array means regions[2].
const uint32_t kGetRegion[4] = {MSG_ID_ROI0_INCLUSIVE, MSG_ID_ROI0_EXCLUSIVE, MSG_ID_ROI1_INCLUSIVE,
                                MSG_ID_ROI1_EXCLUSIVE};

}  // namespace

// The transfer area starts with every byte at 0xFF.
SimulatedCamera::SimulatedCamera() : _memory(kMemorySize, 0xFF) {}

// The request id goes at offset 0 and the result at offset 8; 0 means accepted and 1 refused,
// everywhere in this file.
Answer SimulatedCamera::ack(uint32_t requestId, uint8_t result) const {
  Answer answer;
  answer.isAck = true;
  answer.msgid = MSG_ID_ACK;
  answer.payload.assign(rowLength(MSG_ID_ACK), 0);
  put_u32(answer.payload.data(), 0, requestId);
  put_u8(answer.payload.data(), 8, result);
  return answer;
}

// Each call moves both temperatures by a random step in -40..40 and keeps them within 500 of their
// base. For example, an FPGA value of 318630 plus 40 gives 318670, which is clamped to 318650.
void SimulatedCamera::driftTemperatures() {
  std::uniform_int_distribution<int> step(-40, 40);
  auto drift = [&](uint32_t& value, uint32_t base) {
    const int64_t next = static_cast<int64_t>(value) + step(_rng);
    value = static_cast<uint32_t>(std::clamp<int64_t>(next, base - 500, base + 500));
  };
  drift(_state.fpgaTemperature, 318150);
  drift(_state.sensorTemperature, 303150);
}

// A msgid with no record, no region and no operating-time case still gets an all-zero row.
Answer SimulatedCamera::data(uint32_t msgid) const {
  Answer answer;
  answer.msgid = msgid;
  answer.payload.assign(rowLength(msgid), 0);
  uint8_t* p = answer.payload.data();
  const CameraState& s = _state;
  if (const Record* record = findRecord(&Record::getId, msgid)) {
    report(*record, s, p);
  } else if (msgid == MSG_ID_OPERATING_TIME) {
    // Whole minutes since _poweredOn are added to the stored operatingMinutes, so the reported
    // time grows while the simulator runs.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(
                             std::chrono::steady_clock::now() - _poweredOn)
                             .count();
    put_u32(p, 0, s.startups);
    put_u32(p, 4, s.operatingMinutes + static_cast<uint32_t>(minutes));
  } else {
    for (int type = 0; type < 4; ++type) {
      if (kGetRegion[type] == msgid) {
        put_u16(p, 0, s.regions[type].x1);
        put_u16(p, 2, s.regions[type].x2);
        put_u16(p, 4, s.regions[type].y1);
        put_u16(p, 6, s.regions[type].y2);
      }
    }
  }
  return answer;
}

// Requests that arrive in the wrong state are refused with ACK result 1 and leave the state as it
// was.
Answer SimulatedCamera::transfer(const MavlinkMessage& request) {
  const uint8_t* p = request.payload;
  const uint32_t id = request.msgid;
  switch (id) {
    case MSG_ID_TRANSFER_CONTROL:
      // Any non-zero byte opens the transfer and 0 closes it. Either way the chunk-retry memory is
      // forgotten.
      _transfer = get_u8(p, 0) != 0 ? Transfer::Open : Transfer::Closed;
      _lastChunkSeq = -1;
      return ack(id, 0);
    case MSG_ID_READ_REQUEST:
    case MSG_ID_WRITE_REQUEST: {
      const bool reading = id == MSG_ID_READ_REQUEST;
      const uint32_t address = get_u32(p, 0);
      const uint32_t size = get_u32(p, 4);
      // Written as a subtraction so address plus size cannot overflow. With address kMemorySize-4,
      // a size of 4 fits and a size of 5 does not.
      const bool fits = size > 0 && address < kMemorySize && size <= kMemorySize - address;
      if (_transfer == Transfer::Closed || get_u8(p, 8) != (reading ? kReadArea : kWriteArea) ||
          !fits) {
        return ack(id, 1);
      }
      // Each accepted request starts the area afresh: offset, CRC and retry memory are reset, so a
      // transfer left half done is dropped.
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
      // Once the area is used up, n is 0: the chunk comes back all 0xFF and the CRC stays the
      // same.
      const uint32_t n = std::min(kChunk, _areaSize - _areaOffset);
      std::copy_n(_memory.begin() + _areaAddress + _areaOffset, n, answer.payload.begin());
      answer.payload[kChunk] = 0xAA;
      // The CRC covers only the n bytes of the area, not the 0xFF padding or the byte at kChunk.
      _crc = crc32(_crc, answer.payload.data(), n);
      _areaOffset += n;
      _lastChunkSeq = request.seq;
      // Kept so that a retry returns exactly these bytes.
      _lastChunk = answer;
      return answer;
    }
    case MSG_ID_WRITE_CHUNK: {
      if (_transfer != Transfer::Writing) return ack(id, 1);
      // A chunk repeating the last sequence number is acknowledged but not written again, so
      // neither the offset nor the CRC moves twice.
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
      // The CRC is only given while an area is being read or written.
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

// Order matters: the temperature drift runs first, so the answer reports moved values. Set records
// are checked before get records, then regions, then the cases handled one by one.
Answer SimulatedCamera::handle(const MavlinkMessage& request) {
  const uint8_t* p = request.payload;
  const uint32_t id = request.msgid;
  CameraState& s = _state;

  // Each request for the temperatures finds them moved a little.
  if (id == MSG_ID_TEMPERATURE) driftTemperatures();
  if (const Record* record = findRecord(&Record::setId, id)) {
    store(*record, p, s);
    return ack(id, 0);
  }
  if (findRecord(&Record::getId, id) != nullptr) return data(id);
  for (int type = 0; type < 4; ++type) {
    if (kSetRegion[type] == id) {
      // The region is stored as x1, x2, y1, y2 from four 16-bit fields, in the same layout data()
      // reports.
      s.regions[type] = {get_u16(p, 0), get_u16(p, 2), get_u16(p, 4), get_u16(p, 6)};
      return ack(id, 0);
    }
    if (kGetRegion[type] == id) return data(id);
  }

  switch (id) {
    // Each NUC request is counted, and only the argument of the latest one is kept.
    case MSG_ID_NUC_REQUEST:
      s.nucRequests++;
      s.lastNucArgument = get_u8(p, 0);
      return ack(id, 0);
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
