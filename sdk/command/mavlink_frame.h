#pragma once

#include <cstddef>
#include <cstdint>

namespace vantorix_sdk {

// MAVLink 2 wire constants.
constexpr uint8_t kMavlinkStx = 0xFD;
constexpr uint8_t kMavlinkStxV1 = 0xFE;
constexpr uint8_t kMavlinkMaxPayload = 255;
constexpr uint8_t kMavlinkHeaderLen = 10;  // start byte to the last message id byte
constexpr uint8_t kMavlinkChecksumLen = 2;
constexpr uint8_t kMavlinkOverhead = kMavlinkHeaderLen + kMavlinkChecksumLen;  // 12
constexpr uint8_t kMavlinkSignatureLen = 13;
constexpr std::size_t kMavlinkMaxFrame =
    kMavlinkOverhead + kMavlinkMaxPayload + kMavlinkSignatureLen;
constexpr uint8_t kMavlinkIflagSigned = 0x01;
constexpr uint8_t kMavlinkIflagMask = 0x01;
constexpr int kMavlinkChannels = 16;

// One message as the framing layer sees it. The payload keeps two spare bytes because the
// finalised checksum is stored right after the (trimmed) payload.
struct MavlinkMessage {
  uint16_t checksum;
  uint8_t magic;
  uint8_t len;
  uint8_t incompat_flags;
  uint8_t compat_flags;
  uint8_t seq;
  uint8_t sysid;
  uint8_t compid;
  uint32_t msgid;  // 24 significant bits
  uint8_t payload[kMavlinkMaxPayload + kMavlinkChecksumLen];
  uint8_t ck[2];
  uint8_t signature[kMavlinkSignatureLen];
};

enum MavlinkParseState : uint8_t {
  MAVLINK_PARSE_STATE_UNINIT = 0,
  MAVLINK_PARSE_STATE_IDLE,
  MAVLINK_PARSE_STATE_GOT_STX,
  MAVLINK_PARSE_STATE_GOT_LENGTH,
  MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS,
  MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS,
  MAVLINK_PARSE_STATE_GOT_SEQ,
  MAVLINK_PARSE_STATE_GOT_SYSID,
  MAVLINK_PARSE_STATE_GOT_COMPID,
  MAVLINK_PARSE_STATE_GOT_MSGID1,
  MAVLINK_PARSE_STATE_GOT_MSGID2,
  MAVLINK_PARSE_STATE_GOT_MSGID3,
  MAVLINK_PARSE_STATE_GOT_PAYLOAD,
  MAVLINK_PARSE_STATE_GOT_CRC1,
  MAVLINK_PARSE_STATE_GOT_BAD_CRC1,
  MAVLINK_PARSE_STATE_SIGNATURE_WAIT
};

enum MavlinkFramingResult : uint8_t {
  MAVLINK_FRAMING_INCOMPLETE = 0,
  MAVLINK_FRAMING_OK = 1,
  MAVLINK_FRAMING_BAD_CRC = 2,
  MAVLINK_FRAMING_BAD_SIGNATURE = 3
};

constexpr uint8_t kMavlinkStatusFlagInMavlink1 = 0x01;

// Per-channel parser and sequence state. No signing is ever attached: `signing` and
// `signing_streams` stay null.
struct MavlinkStatus {
  uint8_t msg_received;
  uint8_t buffer_overrun;
  uint8_t parse_error;
  uint8_t parse_state;
  uint8_t packet_idx;
  uint8_t current_rx_seq;
  uint8_t current_tx_seq;
  uint16_t packet_rx_success_count;
  uint16_t packet_rx_drop_count;
  uint8_t flags;
  uint8_t signature_wait;
  void* signing;
  void* signing_streams;
};

// Row of the message table as the framing layer reads it.
struct MavlinkMsgEntry {
  uint32_t msgid;
  uint8_t crc_extra;
  uint8_t min_msg_len;
  uint8_t max_msg_len;
  uint8_t flags;
  uint8_t target_system_ofs;
  uint8_t target_component_ofs;
  const char* name;
};

// CRC-16/MCRF4XX ("X.25" in MAVLink's words).
constexpr uint16_t kX25Seed = 0xFFFF;
void crc_accumulate(uint8_t data, uint16_t* crc);
void crc_accumulate_buffer(uint16_t* crc, const uint8_t* data, std::size_t length);
uint16_t crc_x25(const uint8_t* data, std::size_t length);

// Process-wide channel slots, zero at load; the command channel uses channel 0 only.
MavlinkStatus* mavlink_get_channel_status(uint8_t chan);
MavlinkMessage* mavlink_get_channel_buffer(uint8_t chan);

// Payload length after dropping trailing zero bytes, keeping at least one byte.
uint8_t mavlink_trim_payload(const uint8_t* payload, uint8_t length);

// Completes a message whose id and payload are written; returns the frame length
// (12 + trimmed payload length).
uint16_t finalize_message(MavlinkMessage* msg, uint8_t system_id, uint8_t component_id,
                          MavlinkStatus* status, uint8_t min_length, uint8_t length,
                          uint8_t crc_extra);

// Writes the wire bytes of a finalised message into buf (room for kMavlinkMaxFrame bytes);
// returns how many were written.
uint16_t mavlink_msg_to_send_buffer(uint8_t* buf, const MavlinkMessage* msg);

}  // namespace vantorix_sdk
