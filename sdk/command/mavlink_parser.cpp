/*
 * Decodes MAVLink 1 and 2 frames one byte at a time with a state machine kept in a MavlinkStatus,
 * assembling each frame in a receive MavlinkMessage. Each state stores one header field and folds
 * it into the running X.25 checksum. After the payload, the table's crc_extra is folded in before
 * the two checksum bytes are compared. Signed frames collect thirteen signature bytes that are not
 * verified. mavlink_parse_char binds a channel's slots and resets the parser after a bad frame, so
 * its caller sees only incomplete or good.
 */
#include "command/mavlink_parser.h"

#include <cstring>

#include "command/camera_dialect.h"

namespace vantorix_sdk {

namespace {

void start_checksum(MavlinkMessage* msg) {
  msg->checksum = kX25Seed;
}

void update_checksum(MavlinkMessage* msg, uint8_t c) {
  crc_accumulate(c, &msg->checksum);
}

void parse_error(MavlinkStatus* status) {
  status->parse_error++;
}

// Clears len and restarts the checksum so a frame begun after an abandoned one starts clean; the
// MAVLink 1 flag later makes the GOT_STX and GOT_COMPID states skip the fields only MAVLink 2 has.
void start_frame(MavlinkMessage* rxmsg, MavlinkStatus* status, uint8_t c) {
  status->parse_state = MAVLINK_PARSE_STATE_GOT_STX;
  rxmsg->len = 0;
  rxmsg->magic = c;
  if (c == kMavlinkStxV1) {
    status->flags |= kMavlinkStatusFlagInMavlink1;
  } else {
    status->flags &= static_cast<uint8_t>(~kMavlinkStatusFlagInMavlink1);
  }
  start_checksum(rxmsg);
}

}  // namespace

uint8_t parse_char(MavlinkMessage* rxmsg, MavlinkStatus* status, uint8_t c,
                   MavlinkMessage* r_message, MavlinkStatus* r_status) {
  // Reset on every call, so OK or BAD_CRC is reported only for the byte that completes a frame.
  status->msg_received = MAVLINK_FRAMING_INCOMPLETE;

  switch (status->parse_state) {
    case MAVLINK_PARSE_STATE_UNINIT:
    case MAVLINK_PARSE_STATE_IDLE:
      // Bytes between frames that are not start markers are dropped without counting an error.
      if (c == kMavlinkStx || c == kMavlinkStxV1) start_frame(rxmsg, status, c);
      break;

    case MAVLINK_PARSE_STATE_GOT_STX:
      rxmsg->len = c;
      status->packet_idx = 0;
      update_checksum(rxmsg, c);
      // MAVLink 1 has no flag bytes; jumping to GOT_COMPAT_FLAGS makes the next byte the sequence
      // number.
      if (status->flags & kMavlinkStatusFlagInMavlink1) {
        rxmsg->incompat_flags = 0;
        rxmsg->compat_flags = 0;
        status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
      } else {
        status->parse_state = MAVLINK_PARSE_STATE_GOT_LENGTH;
      }
      break;

    case MAVLINK_PARSE_STATE_GOT_LENGTH:
      rxmsg->incompat_flags = c;
      // Only the signed bit is known: flags 0x02 send the parser back to idle before the byte
      // reaches the checksum.
      if ((rxmsg->incompat_flags & ~kMavlinkIflagMask) != 0) {
        // An incompatibility flag this side does not know: drop the frame.
        parse_error(status);
        status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        break;
      }
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS;
      break;

    case MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS:
      rxmsg->compat_flags = c;
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS;
      break;

    case MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS:
      rxmsg->seq = c;
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_SEQ;
      break;

    case MAVLINK_PARSE_STATE_GOT_SEQ:
      rxmsg->sysid = c;
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_SYSID;
      break;

    case MAVLINK_PARSE_STATE_GOT_SYSID:
      rxmsg->compid = c;
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_COMPID;
      break;

    case MAVLINK_PARSE_STATE_GOT_COMPID:
      rxmsg->msgid = c;
      update_checksum(rxmsg, c);
      if (status->flags & kMavlinkStatusFlagInMavlink1) {
        // MAVLink 1 has a one-byte id, so the payload follows at once, and a zero length goes
        // straight to the checksum bytes.
        status->parse_state =
            rxmsg->len > 0 ? MAVLINK_PARSE_STATE_GOT_MSGID3 : MAVLINK_PARSE_STATE_GOT_PAYLOAD;
      } else {
        status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID1;
      }
      break;

    case MAVLINK_PARSE_STATE_GOT_MSGID1:
      rxmsg->msgid |= static_cast<uint32_t>(c) << 8;
      update_checksum(rxmsg, c);
      status->parse_state = MAVLINK_PARSE_STATE_GOT_MSGID2;
      break;

    case MAVLINK_PARSE_STATE_GOT_MSGID2:
      rxmsg->msgid |= static_cast<uint32_t>(c) << 16;
      update_checksum(rxmsg, c);
      status->parse_state =
          rxmsg->len > 0 ? MAVLINK_PARSE_STATE_GOT_MSGID3 : MAVLINK_PARSE_STATE_GOT_PAYLOAD;
      break;

    case MAVLINK_PARSE_STATE_GOT_MSGID3:
      // packet_idx stops at len, which is at most 255, so writes stay inside the 257-byte payload
      // array.
      rxmsg->payload[status->packet_idx++] = c;
      update_checksum(rxmsg, c);
      if (status->packet_idx == rxmsg->len) status->parse_state = MAVLINK_PARSE_STATE_GOT_PAYLOAD;
      break;

    case MAVLINK_PARSE_STATE_GOT_PAYLOAD: {
      const MavlinkMsgEntry* entry = mavlink_get_msg_entry(rxmsg->msgid);
      rxmsg->ck[0] = c;
      // Without a table entry there is no crc_extra to check against, so the frame is forced onto
      // the bad-checksum path.
      if (entry == nullptr) {
        status->parse_state = MAVLINK_PARSE_STATE_GOT_BAD_CRC1;
        break;
      }
      // crc_extra goes in after the payload and before the comparison, in the same order
      // finalize_message uses.
      update_checksum(rxmsg, entry->crc_extra);
      status->parse_state = c != (rxmsg->checksum & 0xFF) ? MAVLINK_PARSE_STATE_GOT_BAD_CRC1
                                                          : MAVLINK_PARSE_STATE_GOT_CRC1;
      // A trimmed payload reads as the full-length message.
      if (status->packet_idx < entry->max_msg_len) {
        // With 3 bytes received for a table length of 10, bytes 3 to 9 are zeroed; this runs after
        // the comparison, so the zeros never enter the checksum.
        std::memset(&rxmsg->payload[status->packet_idx], 0,
                    entry->max_msg_len - status->packet_idx);
      }
      break;
    }

    case MAVLINK_PARSE_STATE_GOT_CRC1:
    case MAVLINK_PARSE_STATE_GOT_BAD_CRC1:
      if (status->parse_state == MAVLINK_PARSE_STATE_GOT_BAD_CRC1 || c != (rxmsg->checksum >> 8)) {
        status->msg_received = MAVLINK_FRAMING_BAD_CRC;
      } else {
        status->msg_received = MAVLINK_FRAMING_OK;
      }
      rxmsg->ck[1] = c;
      // For a signed frame a good checksum is held back as incomplete until the signature has been
      // read, while a bad one is reported at once.
      if (rxmsg->incompat_flags & kMavlinkIflagSigned) {
        status->parse_state = MAVLINK_PARSE_STATE_SIGNATURE_WAIT;
        status->signature_wait = kMavlinkSignatureLen;
        if (status->msg_received != MAVLINK_FRAMING_BAD_CRC) {
          status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
        }
      } else {
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        // Only an unsigned frame is copied here; a signed one is copied when its last signature
        // byte arrives.
        if (r_message != nullptr) std::memcpy(r_message, rxmsg, sizeof(MavlinkMessage));
      }
      break;

    case MAVLINK_PARSE_STATE_SIGNATURE_WAIT:
      // signature_wait counts down from 13 to 1, so the bytes land at indexes 0 to 12.
      rxmsg->signature[kMavlinkSignatureLen - status->signature_wait] = c;
      status->signature_wait--;
      if (status->signature_wait == 0) {
        // No signing state is ever attached to a channel, so the signature is not checked.
        status->msg_received = MAVLINK_FRAMING_OK;
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        if (r_message != nullptr) std::memcpy(r_message, rxmsg, sizeof(MavlinkMessage));
      }
      break;

    default:
      status->parse_state = MAVLINK_PARSE_STATE_IDLE;
      break;
  }

  // The drop count adds the sequence gap modulo 256: with a last seq of 10 and a new seq of 13, 11
  // is expected and 2 is added. The first good frame, or a success count that has wrapped to zero,
  // resets the drop count instead.
  if (status->msg_received == MAVLINK_FRAMING_OK) {
    if (status->packet_rx_success_count == 0) {
      status->packet_rx_drop_count = 0;
    } else {
      const uint8_t expected = static_cast<uint8_t>(status->current_rx_seq + 1);
      status->packet_rx_drop_count += static_cast<uint8_t>(rxmsg->seq - expected);
    }
    status->current_rx_seq = rxmsg->seq;
    status->packet_rx_success_count++;
  }

  // Copied on every byte, even while the frame is still incomplete.
  if (r_message != nullptr) r_message->len = rxmsg->len;
  if (r_status != nullptr) {
    r_status->parse_state = status->parse_state;
    r_status->packet_idx = status->packet_idx;
    // r_status receives the next expected sequence and, in its drop count field, the parse error
    // count.
    r_status->current_rx_seq = static_cast<uint8_t>(status->current_rx_seq + 1);
    r_status->packet_rx_success_count = status->packet_rx_success_count;
    r_status->packet_rx_drop_count = status->parse_error;
    r_status->flags = status->flags;
  }

  if (status->msg_received == MAVLINK_FRAMING_BAD_CRC && r_message != nullptr) {
    // On a bad checksum the caller's copy carries the checksum bytes as received, little-endian.
    r_message->checksum = static_cast<uint16_t>(rxmsg->ck[0] | (rxmsg->ck[1] << 8));
  }
  return status->msg_received;
}

void mavlink_recover_after_bad_frame(MavlinkMessage* rxmsg, MavlinkStatus* status, uint8_t c) {
  parse_error(status);
  status->msg_received = MAVLINK_FRAMING_INCOMPLETE;
  status->parse_state = MAVLINK_PARSE_STATE_IDLE;
  // Only a MAVLink 2 start marker begins a new frame here; any other byte that ended a bad frame
  // is simply dropped.
  if (c == kMavlinkStx) start_frame(rxmsg, status, c);
}

uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, MavlinkMessage* r_message,
                           MavlinkStatus* r_status) {
  MavlinkMessage* rxmsg = mavlink_get_channel_buffer(chan);
  MavlinkStatus* status = mavlink_get_channel_status(chan);
  const uint8_t result = parse_char(rxmsg, status, c, r_message, r_status);
  // A bad result arrives on the final checksum byte, so the parser is idled before the next byte
  // and the caller sees it as incomplete.
  if (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE) {
    mavlink_recover_after_bad_frame(rxmsg, status, c);
    return MAVLINK_FRAMING_INCOMPLETE;
  }
  return result;
}

void mavlink_reset_parse_state(uint8_t chan) {
  // Only the state changes; counters, sequence and flags are kept, and a frame begins again at the
  // next start byte.
  mavlink_get_channel_status(chan)->parse_state = MAVLINK_PARSE_STATE_IDLE;
}

}  // namespace vantorix_sdk
