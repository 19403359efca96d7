#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantorix_sdk {

// Outcome of one exchange, allocated by the port and deleted by the caller.
struct SerialResponse {
  // A failure because the device went away (adapter pulled, line hung up): retrying is useless.
  static constexpr int32_t kLineGone = -2;
  int32_t status = -1;  // 0 success, -1 failure (the framed exchange puts a trailer byte here)
  std::vector<uint8_t> bytes;
};

// The command channel's byte link to the camera.
class ISerialPort {
 public:
  virtual ~ISerialPort() = default;
  // One request/answer exchange in MAVLink 2 framing; the wait for the answer's start byte ends
  // after budget times 2 ms, whatever the line carries.
  virtual SerialResponse* sendCommand(const uint8_t* bytes, std::size_t length,
                                      std::size_t overhead, int budget) = 0;
  // One timed read of at most count bytes.
  virtual bool read(uint8_t* buffer, std::size_t count, std::size_t* received, int timeoutMs) = 0;
  // Exchange in the length-prefixed framing (header, payload, 8-byte trailer).
  virtual SerialResponse* sendCommandFramed(const uint8_t* bytes, std::size_t length, int mode,
                                            int timeoutMs) = 0;
  virtual bool open() = 0;
  virtual void close() = 0;
};

}  // namespace vantorix_sdk
