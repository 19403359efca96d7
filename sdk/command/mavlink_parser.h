#pragma once

#include <cstdint>

#include "command/mavlink_frame.h"

namespace vantorix_sdk {

// Feeds one byte to a channel's parser. Returns a MavlinkFramingResult; on a good frame the
// message is copied into r_message (zero-filled up to the table length). A frame whose id has
// no table entry counts as a bad checksum. The caller recovers after results 2 and 3 with
// mavlink_recover_after_bad_frame.
uint8_t parse_char(MavlinkMessage* rxmsg, MavlinkStatus* status, uint8_t c,
                   MavlinkMessage* r_message, MavlinkStatus* r_status);

// The standard recovery after a bad checksum or signature: count a parse error, go idle, and
// when the offending byte is itself a start marker begin the next frame with it.
void mavlink_recover_after_bad_frame(MavlinkMessage* rxmsg, MavlinkStatus* status, uint8_t c);

// parse_char on a channel slot followed by the recovery; returns 0 (incomplete) or 1 (good).
uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, MavlinkMessage* r_message,
                           MavlinkStatus* r_status);

// Sets a channel's parser back to idle (before every attempt of an exchange).
void mavlink_reset_parse_state(uint8_t chan);

}  // namespace vantorix_sdk
