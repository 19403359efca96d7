#include <cstring>
#include <memory>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/mavlink_parser.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

namespace {

// Requests that ask for a value: the camera answers each with a message of its own id.
bool asksForData(uint32_t msgid) {
  switch (msgid) {
    case MSG_ID_SERIAL_NUMBER:
    case MSG_ID_TEST_PATTERN:
    case MSG_ID_SENSOR_SERIAL_NUMBER:
    case MSG_ID_READ_CHUNK:
    case MSG_ID_CAMERA_CHECK:
    case MSG_ID_RESOLUTION:
    case MSG_ID_STATUS:
    case MSG_ID_ROI0_INCLUSIVE:
    case MSG_ID_ROI1_INCLUSIVE:
    case MSG_ID_ROI0_EXCLUSIVE:
    case MSG_ID_ROI1_EXCLUSIVE:
    case MSG_ID_ZOOM:
    case MSG_ID_SETTINGS:
    case MSG_ID_CONTRAST_TYPE:
    case MSG_ID_FIRMWARE_VERSION:
    case MSG_ID_HORIZONTAL_FLIP:
    case MSG_ID_VERTICAL_FLIP:
    case MSG_ID_COLUMN_CORRECTION:
    case MSG_ID_VIGNETTING_CORRECTION:
    case MSG_ID_FRAME_RATE:
    case MSG_ID_VIDEO_OUTPUT:
    case MSG_ID_EDGE_CORRECTION:
    case MSG_ID_ZOOM_RESOLUTION:
    case MSG_ID_COLOR_LUT:
    case MSG_ID_SDI_OUTPUT:
    case MSG_ID_PARALLEL_OUTPUT:
    case MSG_ID_MIPI_OUTPUT:
    case MSG_ID_AHC_GAIN_LIMITATION:
    case MSG_ID_LUT_TEMPORAL_FILTER:
    case MSG_ID_AUX_STATE:
    case MSG_ID_TEMPERATURE:
    case MSG_ID_OPERATING_TIME:
    case MSG_ID_SHUTTER_POSITION:
      return true;
    default:
      return false;
  }
}

// Whether an accepted answer can be the one to this request. A camera slower than the budget
// answers a request after it was sent again, and that second answer arrives once the next
// request is out: taken for the next request's answer, it would pass a stale cache off as a
// fresh read, or another request's data as an acknowledgement.
bool answers(uint32_t request, uint32_t answer) {
  if (answer == request) return true;
  return answer == MSG_ID_ACK && !asksForData(request);
}

// MAVLink channel 0 (its sequence counter and its parser) is shared by every command object in
// the process: cameras used on different threads take turns on it, briefly.
std::mutex& channelZero() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

CameraCommand_Uart::Step::Step(CameraCommand_Uart& command) : _command(command) {
  {
    std::lock_guard<std::mutex> lock(_command._callersMutex);
    ++_command._callers;
  }
  _command._turn.lock();
}

CameraCommand_Uart::Step::~Step() {
  _command._turn.unlock();
  // Notified under the lock: once close_channel sees no caller, it may free this object.
  std::lock_guard<std::mutex> lock(_command._callersMutex);
  --_command._callers;
  _command._callersLeft.notify_all();
}

void CameraCommand_Uart::close_channel() {
  std::unique_lock<std::mutex> lock(_callersMutex);
  _callersLeft.wait(lock, [this] { return _callers == 0; });
  _serialPort = nullptr;
}

CameraCommand_Uart::CameraCommand_Uart(ICamera* camera, ISerialPort* serialPort,
                                       Configuration* configuration, void* cameraIdentity)
    : _serialPort(serialPort), _configuration(configuration) {
  (void)camera;  // no operation needs the camera or its identity record
  (void)cameraIdentity;
}

CameraCommand_Uart::~CameraCommand_Uart() = default;

uint8_t* CameraCommand_Uart::begin_request(uint32_t msgid) {
  _message.msgid = msgid;
  std::memset(_message.payload, 0, sizeof _message.payload);
  return _message.payload;
}

bool CameraCommand_Uart::exchange(int budget, int* attempts) {
  const Step step(*this);
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(_message.msgid);
  int made = 0;
  if (entry == nullptr) {
    if (attempts != nullptr) *attempts = 0;
    return false;
  }
  {
    const std::lock_guard<std::mutex> channel(channelZero());
    finalize_message(&_message, kSystemId, kComponentId, mavlink_get_channel_status(_channel),
                     entry->min_msg_len, entry->max_msg_len, entry->crc_extra);
  }
  const bool ok = send_message(&_message, budget, &made);
  if (attempts != nullptr) *attempts = made;
  return ok;
}

bool CameraCommand_Uart::send_message(MavlinkMessage* message, int budget, int* attempts) {
  // Serialised once: the parser writes each answer into the same message buffer, so a frame
  // rebuilt from it for a retry would send the camera's answer back instead of the request.
  uint8_t wire[kMavlinkMaxFrame];
  const uint16_t length = mavlink_msg_to_send_buffer(wire, message);
  const uint32_t request = message->msgid;

  const Step step(*this);
  bool accepted = false;
  bool refused = false;
  bool heard = false;
  int made = 0;
  _request = request;
  while (made < kAttempts && !accepted) {
    ++made;
    std::unique_ptr<SerialResponse> response;
    if (_serialPort != nullptr) {
      response.reset(_serialPort->sendCommand(wire, length, kMavlinkOverhead, budget));
    }
    _refusal = false;
    {
      const std::lock_guard<std::mutex> channel(channelZero());
      mavlink_reset_parse_state(_channel);
      accepted = parse_answer(response.get());
    }
    heard = heard || _heardFrame;
    if (accepted && !answers(request, _message.msgid)) {
      SDKLogger(info).GetILogger()
          << "answer to another request : " << std::to_string(_message.msgid);
      accepted = false;
    }
    // A camera refuses a request of either kind with an acknowledgement.
    refused = refused || _refusal;
    // A device that went away will not answer a second or third attempt either.
    if (response && response->status == SerialResponse::kLineGone) break;
  }
  _request.reset();
  if (attempts != nullptr) *attempts = made;
  _lastOutcome = accepted ? Outcome::Accepted : refused ? Outcome::Refused : Outcome::Unanswered;
  if (!accepted) _lastFailure = _lastOutcome.load();
  _unansweredInARow = heard ? 0 : _unansweredInARow + 1;
  return accepted;
}

bool CameraCommand_Uart::parse_answer(SerialResponse* response) {
  _heardFrame = false;
  if (response == nullptr || response->status != 0) {
    SDKLogger(info).GetILogger() << "parse camera answser : but no answer - timeout ";
    return false;
  }

  bool found = false;
  std::size_t end = 0;
  for (std::size_t i = 0; i < response->bytes.size(); ++i) {
    MavlinkStatus status{};
    if (mavlink_parse_char(_channel, response->bytes[i], &_message, &status) ==
        MAVLINK_FRAMING_OK) {
      found = true;
      end = i;
      break;
    }
  }
  // The port reads a frame without its signature, so a signed answer ends with the channel
  // still waiting for it. The channel waits only when the checksum held: after a bad one it has
  // been put back to idle.
  _heardFrame = found || mavlink_get_channel_status(_channel)->parse_state ==
                             MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
  if (!found || end + 1 != response->bytes.size()) return false;

  // Only the answer to the request in flight is kept: another request's (a late one) is read for
  // its verdict alone, and send_message turns it away.
  const bool keep = !_request || answers(*_request, _message.msgid);
  const uint8_t* p = _message.payload;
  auto regionFrom = [p, keep](Region& region) {
    if (!keep) return;
    region.x1 = get_u16(p, 0);
    region.x2 = get_u16(p, 2);
    region.y1 = get_u16(p, 4);
    region.y2 = get_u16(p, 6);
  };

  switch (_message.msgid) {
    case MSG_ID_ACK:
      _refusal = get_u8(p, 8) != 0;
      return !_refusal;
    case MSG_ID_8193:
      if (keep) _message8193 = get_u32(p, 0);
      return true;
    case MSG_ID_SERIAL_NUMBER:
      if (keep) _serialNumber = get_u32(p, 0);
      return true;
    case MSG_ID_TEST_PATTERN:
      if (keep) _testPattern = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_SENSOR_SERIAL_NUMBER:
      if (keep) _sensorSerialNumber = get_u32(p, 0);
      return true;
    case MSG_ID_WRITE_CHUNK:
    case MSG_ID_READ_CHUNK:
    case MSG_ID_NUC_REQUEST:
    case MSG_ID_SET_ROI0_INCLUSIVE:
      return true;
    case MSG_ID_TRANSFER_CRC:
      return get_u32(p, 0) == _crc;
    case MSG_ID_SET_BAUDRATE:
      if (keep) _cameraBaudRate = get_u32(p, 0);
      return true;
    case MSG_ID_CAMERA_CHECK:
      if (keep) _cameraCheckState = get_u8(p, 0);
      return true;
    case MSG_ID_RESOLUTION:
      if (keep) {
        _width = get_u32(p, 0);
        _height = get_u32(p, 4);
      }
      return true;
    case MSG_ID_SET_POLARITY:
      if (keep) _invertedPolarity = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_NUC_MODE:
      if (keep) _nucMode = get_u8(p, 0);
      return true;
    case MSG_ID_STATUS:
      if (keep) {
        _clhe = get_u32(p, 0);
        _gamma = get_u32(p, 4);
        _nucMode = get_u8(p, 16);
        _invertedPolarity = get_u8(p, 18) != 0;
      }
      return true;
    case MSG_ID_ROI0_INCLUSIVE:
      regionFrom(_roi0Inclusive);
      return true;
    case MSG_ID_ROI1_INCLUSIVE:
      regionFrom(_roi1Inclusive);
      return true;
    case MSG_ID_ROI0_EXCLUSIVE:
      regionFrom(_roi0Exclusive);
      return true;
    case MSG_ID_ROI1_EXCLUSIVE:
      regionFrom(_roi1Exclusive);
      return true;
    case MSG_ID_ZOOM:
      if (keep) {
        _zoomFactor = static_cast<float>(get_u32(p, 0));
        _zoomXCenter = get_u32(p, 8);
        _zoomYCenter = get_u32(p, 12);
        _zoomMethod = get_u8(p, 16);
      }
      return true;
    case MSG_ID_SETTINGS:
      if (!keep) return true;
      _gsk = get_u32(p, 0);
      _gfid = get_u32(p, 4);
      _gms = get_u32(p, 8);
      _tint = get_u32(p, 12);
      if (_configuration != nullptr) {
        _configuration->GSK = static_cast<int32_t>(get_u32(p, 0));
        _configuration->GFID = static_cast<int32_t>(get_u32(p, 4));
        _configuration->GMS = static_cast<int32_t>(get_u32(p, 8));
        _configuration->TINT = static_cast<int32_t>(get_u32(p, 12));
      }
      _gainOn = get_u8(p, 16) != 0;
      _offsetOn = get_u8(p, 17) != 0;
      _bprOn = get_u8(p, 18) != 0;
      return true;
    case MSG_ID_CONTRAST_TYPE:
      if (keep) _contrastType = get_u8(p, 0);
      return true;
    case MSG_ID_FIRMWARE_VERSION:
      if (keep) {
        _fpgaVersion = get_u16(p, 0);
        _riscvVersion = get_u16(p, 2);
      }
      return true;
    case MSG_ID_HORIZONTAL_FLIP:
      if (keep) _horizontalFlip = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_VERTICAL_FLIP:
      if (keep) _verticalFlip = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_COLUMN_CORRECTION:
      if (keep) _columnCorrection = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_VIGNETTING_CORRECTION:
      if (keep) _vignettingCorrection = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_FRAME_RATE:
      if (keep) _frameRate = get_u8(p, 0);
      return true;
    case MSG_ID_VIDEO_OUTPUT:
      if (keep) _videoOutput = get_u8(p, 0);
      return true;
    case MSG_ID_EDGE_CORRECTION:
      if (keep) {
        _edgeCorrection.gain = get_u32(p, 0);
        _edgeCorrection.threshold1 = get_u32(p, 4);
        _edgeCorrection.threshold2 = get_u32(p, 8);
        _edgeCorrection.type = get_u8(p, 12);
      }
      return true;
    case MSG_ID_ZOOM_RESOLUTION:
      if (keep) {
        _zoomResolutionX = get_u32(p, 0);
        _zoomResolutionY = get_u32(p, 4);
      }
      return true;
    case MSG_ID_COLOR_LUT:
      if (keep) _colorLut = get_u32(p, 0);
      return true;
    case MSG_ID_SDI_OUTPUT:
      if (keep) _sdiOutput = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_PARALLEL_OUTPUT:
      if (keep) _parallelOutput = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_MIPI_OUTPUT:
      if (keep) _mipiOutput = get_u8(p, 0) != 0;
      return true;
    case MSG_ID_AHC_GAIN_LIMITATION:
      if (keep) {
        _ahcBlackLimit = get_u8(p, 0);
        _ahcWhiteLimit = get_u8(p, 1);
      }
      return true;
    case MSG_ID_LUT_TEMPORAL_FILTER:
      if (keep) _lutTemporalFilter = get_u8(p, 0);
      return true;
    case MSG_ID_AUX_STATE:
      if (keep) _auxState = get_u8(p, 0);
      return true;
    case MSG_ID_TEMPERATURE:
      if (keep) {
        _fpgaTemperature = static_cast<float>(get_u32(p, 0));
        _sensorTemperature = static_cast<float>(get_u32(p, 4));
      }
      return true;
    case MSG_ID_OPERATING_TIME:
      if (keep) {
        _startups = get_u32(p, 0);
        _operatingMinutes = get_u32(p, 4);
      }
      return true;
    case MSG_ID_SHUTTER_POSITION:
      if (keep) _shutterPosition = get_u8(p, 0);
      return true;
    default:
      SDKLogger(info).GetILogger() << "message unknown : " << std::to_string(_message.msgid);
      return false;
  }
}

// Only the library's own command object keeps track of its exchanges; any other is taken at its
// word. A null one, as a failed createCameraCommand gives, has had nothing accepted.
bool lastExchangeAccepted(const ICameraCommand* command) {
  if (command == nullptr) return false;
  const auto* own = dynamic_cast<const CameraCommand_Uart*>(command);
  return own == nullptr || own->last_exchange_outcome() == CameraCommand_Uart::Outcome::Accepted;
}

int unansweredExchangesInARow(const ICameraCommand* command) {
  const auto* own = dynamic_cast<const CameraCommand_Uart*>(command);
  return own == nullptr ? 0 : own->unanswered_in_a_row();
}

}  // namespace vantorix_sdk
