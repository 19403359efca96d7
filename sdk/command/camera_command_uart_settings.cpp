// Detector bias, integration time, the three corrections, contrast type, the camera's baud rate.
#include <optional>

#include "command/camera_command_uart_ops.h"
#include "vantorix_sdk/configuration.h"

namespace vantorix_sdk {

using namespace command_ops;

namespace {

// What this camera's getter gives: its own last value, else the configuration's.
uint32_t own_value(const std::optional<uint32_t>& own, const int32_t* member) {
  if (own) return *own;
  return member != nullptr ? static_cast<uint32_t>(*member) : 0;
}

// The bias and integration-time setters keep the value for this camera's getters, and in the
// configuration, where the application reads the camera's current value.
bool set_member(CameraCommand_Uart& command, uint32_t msgid, uint32_t value,
                std::optional<uint32_t>& own, int32_t* member, const char* name) {
  const uint32_t kept = own_value(own, member);
  const bool sent = send_u32(command, msgid, value);
  if (sent) {
    own = value;
    if (member != nullptr) *member = static_cast<int32_t>(value);
    log_line(info, std::string(name) + "=" + std::to_string(static_cast<int32_t>(value)));
  } else {
    log_line(error, std::string("Unable to set ") + name +
                        " old value=" + std::to_string(static_cast<int32_t>(kept)));
  }
  return sent;
}

}  // namespace

bool CameraCommand_Uart::set_camera_parameters() {
  const Step step(*this);
  // The configuration's values, where the client puts what to send, not this camera's own.
  const Configuration* c = _configuration;
  // Copies: each setter writes its own member back as it goes.
  const uint32_t gsk = c != nullptr ? static_cast<uint32_t>(c->GSK) : 0;
  const uint32_t gfid = c != nullptr ? static_cast<uint32_t>(c->GFID) : 0;
  const uint32_t gms = c != nullptr ? static_cast<uint32_t>(c->GMS) : 0;
  const uint32_t tint = c != nullptr ? static_cast<uint32_t>(c->TINT) : 0;
  const bool flip = c != nullptr && c->FLIPH != 0;
  // All five are sent whatever the earlier ones gave.
  bool ok = set_gsk(gsk);
  ok = set_gfid(gfid) && ok;
  ok = set_gms(gms) && ok;
  ok = set_integration_time(tint) && ok;
  ok = set_horizontal_flip(flip) && ok;
  return ok;
}

uint32_t CameraCommand_Uart::get_gsk() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return own_value(_gsk, _configuration != nullptr ? &_configuration->GSK : nullptr);
}

bool CameraCommand_Uart::set_gsk(uint32_t value) {
  const Step step(*this);
  return set_member(*this, MSG_ID_SET_GSK, value, _gsk,
                    _configuration != nullptr ? &_configuration->GSK : nullptr, "gsk");
}

bool CameraCommand_Uart::set_gfid(uint32_t value) {
  const Step step(*this);
  return set_member(*this, MSG_ID_SET_GFID, value, _gfid,
                    _configuration != nullptr ? &_configuration->GFID : nullptr, "gfid");
}

bool CameraCommand_Uart::set_gms(uint32_t value) {
  const Step step(*this);
  return set_member(*this, MSG_ID_SET_GMS, value, _gms,
                    _configuration != nullptr ? &_configuration->GMS : nullptr, "gms");
}

uint32_t CameraCommand_Uart::get_gfid() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return own_value(_gfid, _configuration != nullptr ? &_configuration->GFID : nullptr);
}

uint32_t CameraCommand_Uart::get_gms() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return own_value(_gms, _configuration != nullptr ? &_configuration->GMS : nullptr);
}

uint32_t CameraCommand_Uart::get_integration_time() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return own_value(_tint, _configuration != nullptr ? &_configuration->TINT : nullptr);
}

bool CameraCommand_Uart::set_integration_time(uint32_t value) {
  const Step step(*this);
  return set_member(*this, MSG_ID_SET_INTEGRATION_TIME, value, _tint,
                    _configuration != nullptr ? &_configuration->TINT : nullptr,
                    "integration_time");
}

bool CameraCommand_Uart::is_bpr_enabled() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return _bprOn;
}

bool CameraCommand_Uart::enable_bpr(bool on) {
  const Step step(*this);
  return set_stored_u8(*this, MSG_ID_ENABLE_BPR, on, _bprOn, "BPR enabled", "Unable to enable BPR");
}

bool CameraCommand_Uart::is_offset_enabled() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return _offsetOn;
}

bool CameraCommand_Uart::enable_offset(bool on) {
  const Step step(*this);
  return set_stored_u8(*this, MSG_ID_ENABLE_OFFSET, on, _offsetOn, "OFFSET correction enabled",
                       "Unable to enable OFFSET correction");
}

bool CameraCommand_Uart::is_gain_enabled() {
  const Step step(*this);
  ask(*this, MSG_ID_SETTINGS);
  return _gainOn;
}

bool CameraCommand_Uart::enable_gain(bool on) {
  const Step step(*this);
  return set_stored_u8(*this, MSG_ID_ENABLE_GAIN, on, _gainOn, "Gain correction enabled",
                       "Unable to enable Gain correction");
}

bool CameraCommand_Uart::set_baudrate(uint32_t baud, bool permanent) {
  // A camera moved to 0 baud answers nobody again, and no port here opens at 0.
  if (baud == 0) {
    log_line(error, "Unable to set mavlink baudrate value: 0 is not a baud rate");
    return false;
  }
  const Step step(*this);
  uint8_t* payload = begin_request(MSG_ID_SET_BAUDRATE);
  put_u32(payload, 0, baud);
  put_u8(payload, 4, permanent ? 1 : 0);
  const bool sent = exchange();
  if (sent) _cameraBaudRate = baud;
  return report(sent, "mavlink baudrate value set", "Unable to set mavlink baudrate value");
}

uint32_t CameraCommand_Uart::get_image_frequency() {
  log_line(error, "Unable to get image_frequency for this firmware");
  return 0;
}

bool CameraCommand_Uart::set_image_frequency(uint32_t) {
  log_line(error, "Unable to set image_frequency for this firmware");
  return false;
}

uint8_t CameraCommand_Uart::get_contrast_type() {
  const Step step(*this);
  ask(*this, MSG_ID_CONTRAST_TYPE);
  if (_configuration != nullptr) _configuration->contrastType = _contrastType;
  return _contrastType;
}

bool CameraCommand_Uart::set_contrast_type(uint8_t value) {
  const Step step(*this);
  const bool sent = send_u8(*this, MSG_ID_SET_CONTRAST_TYPE, value);
  const uint8_t kept = _configuration != nullptr ? _configuration->contrastType : _contrastType;
  if (sent) {
    // Kept here too: get_contrast_type copies this cache into the configuration, also after a
    // failed read, and must not bring back a type older than the one just set.
    _contrastType = value;
    if (_configuration != nullptr) _configuration->contrastType = value;
    log_line(info, "ContrastType=" + decimal(value));
  } else {
    log_line(error, "Unable to set contrast type=" + decimal(kept));
  }
  return sent;
}

}  // namespace vantorix_sdk
