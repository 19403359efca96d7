/*
 * Builds outgoing MAVLink 2 frames and holds one parser status and one receive buffer per channel.
 * finalize_message fills the header from the caller's ids and the channel's transmit sequence,
 * trims trailing zero payload bytes, then runs the X.25 checksum over the header without its start
 * byte, the payload and the message's crc_extra. mavlink_msg_to_send_buffer then copies the
 * header, the trimmed payload and the stored checksum into the wire buffer, so a message must be
 * finalised before it is sent.
 */
#include "command/mavlink_frame.h"

#include <cstring>

namespace vantorix_sdk {

namespace {
// Reached only through the accessors below, which take the channel modulo kMavlinkChannels, so
// channel 17 shares slot 1 with channel 1.
MavlinkStatus g_channel_status[kMavlinkChannels];
MavlinkMessage g_channel_buffer[kMavlinkChannels];
}  // namespace

void crc_accumulate(uint8_t data, uint16_t* crc) {
  uint8_t tmp = data ^ static_cast<uint8_t>(*crc & 0xFF);
  tmp ^= static_cast<uint8_t>(tmp << 4);
  *crc = static_cast<uint16_t>((*crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

void crc_accumulate_buffer(uint16_t* crc, const uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) crc_accumulate(data[i], crc);
}

uint16_t crc_x25(const uint8_t* data, std::size_t length) {
  uint16_t crc = kX25Seed;
  crc_accumulate_buffer(&crc, data, length);
  return crc;
}

MavlinkStatus* mavlink_get_channel_status(uint8_t chan) {
  return &g_channel_status[chan % kMavlinkChannels];
}

MavlinkMessage* mavlink_get_channel_buffer(uint8_t chan) {
  return &g_channel_buffer[chan % kMavlinkChannels];
}

uint8_t mavlink_trim_payload(const uint8_t* payload, uint8_t length) {
  while (length > 1 && payload[length - 1] == 0) --length;
  return length;
}

namespace {
void write_header(uint8_t* buf, const MavlinkMessage* msg, uint8_t len) {
  buf[0] = msg->magic;
  buf[1] = len;
  buf[2] = msg->incompat_flags;
  buf[3] = msg->compat_flags;
  buf[4] = msg->seq;
  buf[5] = msg->sysid;
  buf[6] = msg->compid;
  buf[7] = static_cast<uint8_t>(msg->msgid & 0xFF);
  buf[8] = static_cast<uint8_t>((msg->msgid >> 8) & 0xFF);
  buf[9] = static_cast<uint8_t>((msg->msgid >> 16) & 0xFF);
}
}  // namespace

uint16_t finalize_message(MavlinkMessage* msg, uint8_t system_id, uint8_t component_id,
                          MavlinkStatus* status, uint8_t min_length, uint8_t length,
                          uint8_t crc_extra) {
  (void)min_length;  // only a MAVLink 1 frame would use it
  msg->magic = kMavlinkStx;
  msg->len = mavlink_trim_payload(msg->payload, length);
  msg->sysid = system_id;
  msg->compid = component_id;
  msg->incompat_flags = 0;
  msg->compat_flags = 0;
  msg->seq = status->current_tx_seq;
  // Wraps from 255 to 0 through the uint8_t cast.
  status->current_tx_seq = static_cast<uint8_t>(status->current_tx_seq + 1);

  uint8_t header[kMavlinkHeaderLen];
  write_header(header, msg, msg->len);
  // The start byte stays out of the checksum, which covers the nine bytes from the length to the
  // last message id byte.
  uint16_t checksum = crc_x25(&header[1], kMavlinkHeaderLen - 1);
  crc_accumulate_buffer(&checksum, msg->payload, msg->len);
  crc_accumulate(crc_extra, &checksum);
  // The checksum is stored little-endian right after the trimmed payload; at the maximum length of
  // 255 it lands at indexes 255 and 256, which is why payload has two spare bytes.
  msg->payload[msg->len] = static_cast<uint8_t>(checksum & 0xFF);
  msg->payload[msg->len + 1] = static_cast<uint8_t>(checksum >> 8);
  msg->checksum = checksum;
  return static_cast<uint16_t>(kMavlinkOverhead + msg->len);
}

uint16_t mavlink_msg_to_send_buffer(uint8_t* buf, const MavlinkMessage* msg) {
  const uint8_t len = mavlink_trim_payload(msg->payload, msg->len);
  write_header(buf, msg, len);
  std::memcpy(buf + kMavlinkHeaderLen, msg->payload, len);
  buf[kMavlinkHeaderLen + len] = static_cast<uint8_t>(msg->checksum & 0xFF);
  buf[kMavlinkHeaderLen + len + 1] = static_cast<uint8_t>(msg->checksum >> 8);
  return static_cast<uint16_t>(kMavlinkOverhead + len);
}

}  // namespace vantorix_sdk
