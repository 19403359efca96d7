// Answers from the camera as the command channel receives them: the MAVLink parser byte by
// byte, parse_answer on a whole response, and a request framed and parsed back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "command/camera_command_uart.h"
#include "command/camera_dialect.h"
#include "command/mavlink_frame.h"
#include "command/mavlink_parser.h"
#include "command/serial_port.h"
#include "fuzz_support.h"
#include "vantorix_sdk/configuration.h"

using namespace vantorix_sdk;

namespace {

// Gives the first MAVLink 2 frame of `bytes` the checksum of its message, so that mutated
// payloads get past the checksum to the interpretation of the answer.
void fixFirstChecksum(std::vector<uint8_t>& bytes) {
  const auto start = std::find(bytes.begin(), bytes.end(), kMavlinkStx);
  const std::size_t at = static_cast<std::size_t>(start - bytes.begin());
  if (at + kMavlinkHeaderLen > bytes.size()) return;
  const std::size_t len = bytes[at + 1];
  if (at + kMavlinkOverhead + len > bytes.size()) return;
  const uint32_t msgid = bytes[at + 7] | bytes[at + 8] << 8 | bytes[at + 9] << 16;
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(msgid);
  if (entry == nullptr) return;
  uint16_t crc = crc_x25(&bytes[at + 1], kMavlinkHeaderLen - 1 + len);
  crc_accumulate(entry->crc_extra, &crc);
  bytes[at + kMavlinkHeaderLen + len] = static_cast<uint8_t>(crc & 0xFF);
  bytes[at + kMavlinkHeaderLen + len + 1] = static_cast<uint8_t>(crc >> 8);
}

// The wire bytes of a frame the parser accepted, rebuilt from the message it filled in.
std::vector<uint8_t> wireOf(const MavlinkMessage& m) {
  std::vector<uint8_t> wire = {m.magic,
                               m.len,
                               m.incompat_flags,
                               m.compat_flags,
                               m.seq,
                               m.sysid,
                               m.compid,
                               static_cast<uint8_t>(m.msgid),
                               static_cast<uint8_t>(m.msgid >> 8),
                               static_cast<uint8_t>(m.msgid >> 16)};
  wire.insert(wire.end(), m.payload, m.payload + m.len);
  wire.push_back(m.ck[0]);
  wire.push_back(m.ck[1]);
  if (m.incompat_flags & kMavlinkIflagSigned)
    wire.insert(wire.end(), m.signature, m.signature + kMavlinkSignatureLen);
  return wire;
}

// Every frame the parser reports is a frame of the dialect with a good checksum that stands in
// the input, ending at the byte that completed it.
void checkParser(const std::vector<uint8_t>& bytes) {
  MavlinkMessage rx{};
  MavlinkStatus status{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    MavlinkMessage got{};
    const uint8_t result = parse_char(&rx, &status, bytes[i], &got, nullptr);
    if (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE) {
      mavlink_recover_after_bad_frame(&rx, &status, bytes[i]);
      continue;
    }
    if (result != MAVLINK_FRAMING_OK) continue;

    FUZZ_CHECK(got.magic == kMavlinkStx);
    const MavlinkMsgEntry* entry = mavlink_get_msg_entry(got.msgid);
    FUZZ_CHECK(entry != nullptr);
    uint16_t crc = kX25Seed;
    const std::vector<uint8_t> wire = wireOf(got);
    crc_accumulate_buffer(&crc, wire.data() + 1, kMavlinkHeaderLen - 1 + got.len);
    crc_accumulate(entry->crc_extra, &crc);
    FUZZ_CHECK(crc == (got.ck[0] | got.ck[1] << 8));
    FUZZ_CHECK(i + 1 >= wire.size());
    FUZZ_CHECK(std::equal(wire.begin(), wire.end(), bytes.begin() + (i + 1 - wire.size())));
    // A trimmed answer reads as the full-length message.
    for (std::size_t k = got.len; k < entry->max_msg_len; ++k) FUZZ_CHECK(got.payload[k] == 0);
  }
}

// A request of any dialect message, completed and serialised as the command channel does,
// parses back to the same message on the last byte.
void checkRoundTrip(const uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const MavlinkMsgEntry& entry = kCameraDialect[data[0] % kCameraDialectSize];
  MavlinkMessage request{};
  request.msgid = entry.msgid;
  std::memcpy(request.payload, data + 1, std::min<std::size_t>(size - 1, entry.max_msg_len));
  // Finalising stores the checksum behind the trimmed payload: compare with a copy.
  uint8_t payload[sizeof request.payload];
  std::memcpy(payload, request.payload, sizeof payload);
  MavlinkStatus sender{};
  sender.current_tx_seq = static_cast<uint8_t>(size);
  const uint16_t length = finalize_message(&request, 255, 0, &sender, entry.min_msg_len,
                                           entry.max_msg_len, entry.crc_extra);
  uint8_t wire[kMavlinkMaxFrame];
  FUZZ_CHECK(mavlink_msg_to_send_buffer(wire, &request) == length);
  FUZZ_CHECK(length >= kMavlinkOverhead + 1 && length <= kMavlinkOverhead + entry.max_msg_len);

  MavlinkMessage rx{};
  MavlinkStatus status{};
  MavlinkMessage answer{};
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t result = parse_char(&rx, &status, wire[i], &answer, nullptr);
    FUZZ_CHECK(result == (i + 1 == length ? MAVLINK_FRAMING_OK : MAVLINK_FRAMING_INCOMPLETE));
  }
  FUZZ_CHECK(answer.msgid == entry.msgid);
  FUZZ_CHECK(answer.seq == static_cast<uint8_t>(size));
  FUZZ_CHECK(std::memcmp(answer.payload, payload, entry.max_msg_len) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantorix_fuzz::quietLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < vantorix_fuzz::kFrameHeader) return 0;
  const uint8_t flags = data[0];
  std::vector<uint8_t> bytes(data + vantorix_fuzz::kFrameHeader, data + size);
  if (flags & vantorix_fuzz::kFrameFixChecksum) fixFirstChecksum(bytes);

  checkParser(bytes);
  checkRoundTrip(data + vantorix_fuzz::kFrameHeader, size - vantorix_fuzz::kFrameHeader);

  // As one attempt of an exchange: the channel's parser starts idle.
  Configuration configuration{};
  CameraCommand_Uart command(nullptr, nullptr, &configuration, nullptr);
  SerialResponse response;
  response.status = (flags & vantorix_fuzz::kFrameTimedOut) ? -1 : 0;
  response.bytes = bytes;
  mavlink_reset_parse_state(0);
  command.parse_answer(&response);
  return 0;
}
