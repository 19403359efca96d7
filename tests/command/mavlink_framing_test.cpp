/*
 * Checks the framing layer against fixed reference data: the CRC, the dialect table, frame
 * building with trailing-zero trimming and sequence numbers, and the byte-by-byte parser's
 * recovery from noise, bad checksums, signatures and random garbage. finalizeAndSerialize builds
 * wire frames from the dialect entry's lengths and CRC extra. Channel runs the parser on its own
 * buffers and calls the recovery routine after every bad frame, so the parser's shared channels
 * are not touched. The sequence test uses channel 0 and restores its counter afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "command/camera_dialect.h"
#include "command/mavlink_frame.h"
#include "command/mavlink_parser.h"
#include "reference_frames.h"
#include "temp_workdir.h"

using namespace vantorix_sdk;
using vantorix_test::Bytes;
using vantorix_test::referenceFrame;

namespace {

// Copies the payload into a zeroed message and finalizes it with 255 and 0 as sender ids, which
// the golden frame shows at bytes 5 and 6. The payload must fit the message buffer. The returned
// frame holds only the bytes that were written.
Bytes finalizeAndSerialize(uint32_t msgid, const Bytes& payload, MavlinkStatus* status) {
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(msgid);
  EXPECT_NE(entry, nullptr);
  MavlinkMessage msg{};
  msg.msgid = msgid;
  std::memcpy(msg.payload, payload.data(), payload.size());
  // The status passed in supplies the sequence number, and each call moves it on by one, as the
  // wrap test shows.
  const uint16_t length = finalize_message(&msg, 255, 0, status, entry->min_msg_len,
                                           entry->max_msg_len, entry->crc_extra);
  Bytes wire(kMavlinkMaxFrame);
  const uint16_t written = mavlink_msg_to_send_buffer(wire.data(), &msg);
  EXPECT_EQ(written, length);
  wire.resize(written);
  return wire;
}

// A private parser channel so these tests do not disturb channel 0.
struct Channel {
  MavlinkMessage buffer{};
  MavlinkStatus status{};
  MavlinkMessage out{};
  int bad = 0;

  // Feeds bytes with the standard recovery; returns how many good frames came out.
  int feed(const Bytes& bytes) {
    int good = 0;
    for (uint8_t c : bytes) {
      // A fresh status per byte means only the return code matters here.
      MavlinkStatus r{};
      const uint8_t result = parse_char(&buffer, &status, c, &out, &r);
      if (result == MAVLINK_FRAMING_OK) ++good;
      // Recovery is needed because the byte that ended a bad frame may be the start byte of the
      // next one.
      if (result == MAVLINK_FRAMING_BAD_CRC || result == MAVLINK_FRAMING_BAD_SIGNATURE) {
        ++bad;
        mavlink_recover_after_bad_frame(&buffer, &status, c);
      }
    }
    return good;
  }
};

}  // namespace

TEST(Crc, X25CheckValue) {
  const char* check = "123456789";
  EXPECT_EQ(crc_x25(reinterpret_cast<const uint8_t*>(check), 9), 0x6F91);
  EXPECT_EQ(vantorix_test::referenceCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x6F91);
}

TEST(Dialect, TableMatchesReferenceFramesBothWays) {
  const auto rows =
      vantorix_test::loadDialectVectors(vantorix_test::testData("dialect-frames.txt"));
  ASSERT_EQ(rows.size(), kCameraDialectSize);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.name);
    const MavlinkMsgEntry& entry = kCameraDialect[i];
    EXPECT_EQ(entry.msgid, row.id);
    EXPECT_STREQ(entry.name, row.name.c_str());
    EXPECT_EQ(entry.min_msg_len, row.length);
    EXPECT_EQ(entry.max_msg_len, row.length);
    EXPECT_EQ(entry.crc_extra, row.extra);
    // All three being zero means no message in this dialect carries flags or target fields.
    EXPECT_EQ(entry.flags | entry.target_system_ofs | entry.target_component_ofs, 0);
    EXPECT_EQ(mavlink_get_msg_entry(row.id), &entry);

    MavlinkStatus status{};
    EXPECT_EQ(finalizeAndSerialize(row.id, Bytes(row.length, 0), &status), row.zeroFrame);
    // Counting payload: bytes 1, 2, 3 and so on, so nothing is trimmed, and it is sent with
    // sequence 7.
    Bytes counting(row.length);
    for (unsigned k = 0; k < row.length; ++k) counting[k] = static_cast<uint8_t>(k + 1);
    status.current_tx_seq = 7;
    EXPECT_EQ(finalizeAndSerialize(row.id, counting, &status), row.countFrame);

    // Parsing: the trimmed frame reads as the full-length zero payload, the full one as sent.
    Channel channel;
    // The 0xAB fill proves the parser zero-fills bytes past a trimmed frame's wire length.
    std::memset(channel.out.payload, 0xAB, sizeof channel.out.payload);
    ASSERT_EQ(channel.feed(row.zeroFrame), 1);
    EXPECT_EQ(channel.out.msgid, row.id);
    EXPECT_EQ(Bytes(channel.out.payload, channel.out.payload + row.length), Bytes(row.length, 0));
    ASSERT_EQ(channel.feed(row.countFrame), 1);
    EXPECT_EQ(channel.out.seq, 7);
    EXPECT_EQ(Bytes(channel.out.payload, channel.out.payload + row.length), counting);
  }
  // The table must be sorted by strictly ascending id.
  for (size_t i = 1; i < kCameraDialectSize; ++i) {
    EXPECT_LT(kCameraDialect[i - 1].msgid, kCameraDialect[i].msgid);
  }
}

TEST(Dialect, IdsBetweenAndOutsideRowsHaveNoEntry) {
  for (uint32_t id :
       {0u, 8191u, 8202u, 8204u, 8218u, 8999u, 9001u, 12286u, 12291u, 12366u, 0xFFFFFFu}) {
    EXPECT_EQ(mavlink_get_msg_entry(id), nullptr) << id;
  }
}

TEST(Framing, GoldenSetGskFrame) {
  MavlinkStatus status{};
  EXPECT_EQ(finalizeAndSerialize(MSG_ID_SET_GSK, vantorix_test::le32(2170000), &status),
            vantorix_test::parseHex("FD 03 00 00 00 FF 00 06 20 00 90 1C 21 51 EE"));
}

TEST(Framing, TrimsTrailingZerosKeepingOneByte) {
  struct Case {
    Bytes payload;
    uint8_t expectedLength;
  };
  // Each case keeps bytes up to the last nonzero one and at least one byte. For example,
  // {0,0,0,9,0,0,0,0} keeps 4 bytes and all zeros keeps 1.
  const Case cases[] = {{{0, 0, 0, 0, 0, 0, 0, 0}, 1},
                        {{5, 0, 0, 0, 0, 0, 0, 0}, 1},
                        {{0, 0, 0, 9, 0, 0, 0, 0}, 4},
                        {{0, 0, 0, 0, 0, 0, 0, 1}, 8},
                        {{1, 0, 2, 0, 0, 0, 0, 0}, 3}};
  for (const auto& c : cases) {
    MavlinkStatus status{};
    const Bytes wire = finalizeAndSerialize(MSG_ID_RESOLUTION, c.payload, &status);
    Bytes kept(c.payload.begin(), c.payload.begin() + c.expectedLength);
    EXPECT_EQ(wire, referenceFrame(MSG_ID_RESOLUTION, 234, kept));
  }
}

TEST(Framing, SequenceCountsAndWrapsOnSharedChannel) {
  // Starts at 253 so that five frames cross the uint8_t wrap: 253, 254, 255, 0, 1.
  MavlinkStatus* status = mavlink_get_channel_status(0);
  const uint8_t saved = status->current_tx_seq;
  status->current_tx_seq = 253;
  Bytes seqs;
  for (int i = 0; i < 5; ++i) {
    // Byte 4 of the frame is its sequence number.
    seqs.push_back(finalizeAndSerialize(MSG_ID_CAMERA_CHECK, {0}, status)[4]);
  }
  EXPECT_EQ(seqs, (Bytes{253, 254, 255, 0, 1}));
  status->current_tx_seq = saved;
}

TEST(Parser, TrimmedSettingsAnswerReadsSwitchesOff) {
  Bytes payload(16);
  for (int i = 0; i < 16; ++i) payload[i] = static_cast<uint8_t>(0x10 + i);
  Channel channel;
  std::memset(channel.out.payload, 0xEE, sizeof channel.out.payload);
  // Only 16 payload bytes are on the wire. The 0xEE fill shows that bytes 16 to 18 are zeroed, not
  // left stale.
  ASSERT_EQ(channel.feed(referenceFrame(MSG_ID_SETTINGS, 86, payload)), 1);
  EXPECT_EQ(channel.out.len, 16);
  EXPECT_EQ(channel.out.payload[15], 0x1F);
  EXPECT_EQ(channel.out.payload[16], 0);
  EXPECT_EQ(channel.out.payload[17], 0);
  EXPECT_EQ(channel.out.payload[18], 0);
}

TEST(Parser, UnknownIdCountsAsBadChecksum) {
  // Id 8202 has no table entry, so the frame fails as one bad checksum whatever CRC extra it was
  // built with.
  for (uint8_t extra : {0, 1, 55}) {
    Channel channel;
    EXPECT_EQ(channel.feed(referenceFrame(8202, extra, {1, 2, 3, 4})), 0);
    EXPECT_EQ(channel.bad, 1);
  }
}

TEST(Parser, BadFrameEndingInStartByteBeginsNextFrame) {
  // Find a sequence number for which the (wrong-extra) checksum's high byte is 0xFD.
  Bytes bad;
  // CRC extra 0 makes the checksum wrong. The search varies the payload (seq >> 8) and the
  // sequence until the last byte, the checksum's high byte, equals the start byte.
  for (int seq = 0; seq < 256 * 256 && bad.empty(); ++seq) {
    Bytes candidate = referenceFrame(MSG_ID_SERIAL_NUMBER, 0, vantorix_test::le32(seq >> 8),
                                     static_cast<uint8_t>(seq));
    if (candidate.back() == 0xFD) bad = candidate;
  }
  ASSERT_FALSE(bad.empty());
  const Bytes good = referenceFrame(MSG_ID_SERIAL_NUMBER, 86, vantorix_test::le32(424242), 9);
  Bytes stream = bad;
  // The good frame's own start byte is dropped. It only parses because recovery restarts on the
  // bad frame's last byte.
  stream.insert(stream.end(), good.begin() + 1, good.end());  // the 0xFD is shared
  Channel channel;
  EXPECT_EQ(channel.feed(stream), 1);
  EXPECT_EQ(channel.bad, 1);
  EXPECT_EQ(get_u32(channel.out.payload, 0), 424242u);
}

TEST(Parser, SkipsNoiseBeforeFrameAndResyncsAfterCorruption) {
  const Bytes good = referenceFrame(MSG_ID_TEMPERATURE, 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  Bytes corrupted = good;
  // Flipping one bit inside the frame breaks its checksum. The four noise bytes before it hold no
  // start byte and are skipped.
  corrupted[12] ^= 0x40;
  Bytes stream = {0x00, 0x55, 0x13, 0xAA};
  stream.insert(stream.end(), corrupted.begin(), corrupted.end());
  stream.insert(stream.end(), good.begin(), good.end());
  Channel channel;
  EXPECT_EQ(channel.feed(stream), 1);
  EXPECT_EQ(channel.bad, 1);
  EXPECT_EQ(channel.out.msgid, MSG_ID_TEMPERATURE);
}

TEST(Parser, SignedFrameWaitsForSignature) {
  // With the signed flag set, the parser holds the frame until kMavlinkSignatureLen more bytes
  // arrive. The 0x42 bytes are then accepted as the signature.
  const Bytes frame = referenceFrame(MSG_ID_ACK, 173, Bytes(9, 0), 0, 1, 1, kMavlinkIflagSigned);
  Channel channel;
  EXPECT_EQ(channel.feed(frame), 0);
  EXPECT_EQ(channel.status.parse_state, MAVLINK_PARSE_STATE_SIGNATURE_WAIT);
  EXPECT_EQ(channel.feed(Bytes(kMavlinkSignatureLen, 0x42)), 1);
}

TEST(Parser, RandomBytesAndMutatedFramesStayInBounds) {
  // The fixed seed keeps the 3000 rounds the same on every run.
  std::mt19937 rng(20240601);
  const auto rows =
      vantorix_test::loadDialectVectors(vantorix_test::testData("dialect-frames.txt"));
  Channel channel;
  for (int round = 0; round < 3000; ++round) {
    Bytes stream;
    // Every third round feeds up to 299 random bytes. The others corrupt one to three bytes of a
    // reference frame and sometimes cut it short.
    if (round % 3 == 0) {
      stream.resize(rng() % 300);
      for (auto& b : stream) b = static_cast<uint8_t>(rng());
    } else {
      const auto& row = rows[rng() % rows.size()];
      stream = (rng() & 1) ? row.countFrame : row.zeroFrame;
      const int flips = 1 + rng() % 3;
      for (int f = 0; f < flips; ++f) stream[rng() % stream.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0) stream.resize(rng() % stream.size());
    }
    channel.feed(stream);
    // The write index must never pass the payload buffer size, whatever the input.
    ASSERT_LE(channel.status.packet_idx, kMavlinkMaxPayload);
  }
  // After any garbage, a clean frame is still recognised once the parser is idle again.
  channel.status.parse_state = MAVLINK_PARSE_STATE_IDLE;
  EXPECT_EQ(channel.feed(rows.front().countFrame), 1);
}
