#pragma once

#include <cstdint>
#include <string>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "vantorix_sdk/logging.h"

// Building blocks shared by the command object's operation files.
namespace vantorix_sdk {
namespace command_ops {

inline void log_line(severity_level level, const std::string& text) {
  SDKLogger(level).GetILogger() << text;
}

inline std::string decimal(uint8_t value) {
  return std::to_string(static_cast<unsigned>(value));
}

// A request that only asks for a value carries an all-zero payload.
inline bool ask(CameraCommand_Uart& command, uint32_t msgid,
                int budget = CameraCommand_Uart::kBudget) {
  command.begin_request(msgid);
  return command.exchange(budget);
}

inline bool send_u8(CameraCommand_Uart& command, uint32_t msgid, uint8_t value,
                    int budget = CameraCommand_Uart::kBudget) {
  put_u8(command.begin_request(msgid), 0, value);
  return command.exchange(budget);
}

inline bool send_u32(CameraCommand_Uart& command, uint32_t msgid, uint32_t value) {
  put_u32(command.begin_request(msgid), 0, value);
  return command.exchange();
}

// Logs the outcome of a setter with fixed texts and passes the success on.
inline bool report(bool sent, const char* done, const char* failed) {
  if (sent) {
    log_line(info, done);
  } else {
    log_line(error, failed);
  }
  return sent;
}

// A setting of one byte on the wire (a switch goes as 0 or 1), kept in the command object once
// the camera accepted it.
template <typename T>
bool set_stored_u8(CameraCommand_Uart& command, uint32_t msgid, T value, T& stored,
                   const char* done, const char* failed) {
  const bool sent = send_u8(command, msgid, static_cast<uint8_t>(value));
  if (sent) stored = value;
  return report(sent, done, failed);
}

}  // namespace command_ops
}  // namespace vantorix_sdk
