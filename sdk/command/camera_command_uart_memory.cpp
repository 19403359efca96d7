// Moving whole areas of the camera's memory: open the transfer, announce the area, move it in
// 254-byte chunks, compare a CRC-32 of the data with the camera's, close the transfer.
#include <algorithm>
#include <cstring>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/crc32.h"

namespace vantorix_sdk {

namespace {

constexpr uint8_t kReadArea = 9;
constexpr uint8_t kWriteArea = 8;
constexpr uint32_t kChunk = 254;
constexpr uint8_t kChunkMarker = 0xAA;  // byte 254 of a WRITE_CHUNK: the payload is never trimmed
constexpr uint8_t kReadChunkRequest = 0xFF;
constexpr uint8_t kFiller = 0xFF;  // the last WRITE_CHUNK after the area's bytes; not stored

enum ReadResult : int {
  kReadDone = 0,
  kReadBadArguments = 1,
  kReadRequestRefused = 2,
  kReadOpenRefused = 3,
  kReadChunkFailed = 4,
  kReadCrcMismatch = 5,
  kReadCloseRefused = 6,
};

bool control(CameraCommand_Uart& command, int budget, bool open) {
  put_u8(command.begin_request(MSG_ID_TRANSFER_CONTROL), 0, open ? 1 : 0);
  return command.exchange(budget);
}

bool announce(CameraCommand_Uart& command, int budget, uint32_t msgid, uint32_t address,
              uint32_t size, uint8_t area_type) {
  uint8_t* payload = command.begin_request(msgid);
  put_u32(payload, 0, address);
  put_u32(payload, 4, size);
  put_u8(payload, 8, area_type);
  return command.exchange(budget);
}

// The camera answers with its own CRC, which parse_answer compares with the running one.
bool confirmCrc(CameraCommand_Uart& command, int budget, uint32_t crc) {
  put_u32(command.begin_request(MSG_ID_TRANSFER_CRC), 0, crc);
  return command.exchange(budget);
}

}  // namespace

int CameraCommand_Uart::read_memory(uint32_t address, uint32_t size, uint8_t area_type,
                                    uint8_t* data) {
  const Step step(*this);
  if (area_type != kReadArea || size == 0 || data == nullptr) return kReadBadArguments;
  std::fill_n(data, size, 0xFF);

  if (!control(*this, _transferBudget, true)) return kReadOpenRefused;
  if (!announce(*this, _transferBudget, MSG_ID_READ_REQUEST, address, size, area_type)) {
    return kReadRequestRefused;
  }

  _crc = 0;
  // 64-bit offset: the step past the last chunk must not wrap for sizes near 4 GiB.
  for (uint64_t offset = 0; offset < size; offset += kChunk) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, size - offset));
    put_u8(begin_request(MSG_ID_READ_CHUNK), 0, kReadChunkRequest);
    // A retry resends the identical frame, which the camera answers with the same chunk, so
    // the chunk enters the CRC once, from the answer that was accepted.
    if (!exchange(_transferBudget)) {
      confirmCrc(*this, _transferBudget, _crc);
      control(*this, _transferBudget, false);
      return kReadChunkFailed;
    }
    _crc = crc32(_crc, _message.payload, n);
    std::memcpy(data + offset, _message.payload, n);
  }

  const bool confirmed = confirmCrc(*this, _transferBudget, _crc);
  if (!control(*this, _transferBudget, false)) return kReadCloseRefused;
  return confirmed ? kReadDone : kReadCrcMismatch;
}

bool CameraCommand_Uart::write_memory(uint32_t address, uint32_t size, uint8_t area_type,
                                      const uint8_t* data) {
  const Step step(*this);
  if (area_type != kWriteArea || size == 0 || data == nullptr) return false;

  if (!control(*this, _transferBudget, true)) return false;
  if (!announce(*this, _transferBudget, MSG_ID_WRITE_REQUEST, address, size, area_type)) {
    return false;
  }

  for (uint64_t offset = 0; offset < size; offset += kChunk) {
    // The last chunk copies only the bytes the caller has and fills the rest.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, size - offset));
    uint8_t* payload = begin_request(MSG_ID_WRITE_CHUNK);
    std::memcpy(payload, data + offset, n);
    std::memset(payload + n, kFiller, kChunk - n);
    put_u8(payload, kChunk, kChunkMarker);
    if (!exchange(_transferBudget)) return false;
  }

  _crc = crc32(0, data, size);
  if (!confirmCrc(*this, _transferBudget, _crc)) return false;
  return control(*this, _transferBudget, false);
}

}  // namespace vantorix_sdk
