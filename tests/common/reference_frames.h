#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorix_test {

using Bytes = std::vector<uint8_t>;

// Bit-by-bit CRC-16/MCRF4XX (reflected polynomial 0x8408, seed 0xFFFF), written apart from the
// library's table-free byte form so that each checks the other.
inline uint16_t referenceCrc16(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc;
}

// A MAVLink 2 frame as the camera would send it: payload taken as given (no trimming).
inline Bytes referenceFrame(uint32_t msgid, uint8_t extra, const Bytes& payload, uint8_t seq = 0,
                            uint8_t sysid = 255, uint8_t compid = 0, uint8_t incompat = 0) {
  Bytes frame = {0xFD,
                 static_cast<uint8_t>(payload.size()),
                 incompat,
                 0,
                 seq,
                 sysid,
                 compid,
                 static_cast<uint8_t>(msgid),
                 static_cast<uint8_t>(msgid >> 8),
                 static_cast<uint8_t>(msgid >> 16)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  uint16_t crc = referenceCrc16(frame.data() + 1, frame.size() - 1);
  crc = referenceCrc16(&extra, 1, crc);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

// The request frame the library sends: trailing zero payload bytes trimmed, one byte kept.
inline Bytes referenceRequest(uint32_t msgid, uint8_t extra, Bytes payload, uint8_t seq) {
  while (payload.size() > 1 && payload.back() == 0) payload.pop_back();
  if (payload.empty()) payload.push_back(0);
  return referenceFrame(msgid, extra, payload, seq);
}

inline Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

inline Bytes parseHex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  return out;
}

// One row of tests/data/dialect-frames.txt.
struct DialectVector {
  uint32_t id;
  std::string name;
  unsigned length;
  unsigned extra;
  Bytes zeroFrame;   // all-zero payload, sequence 0
  Bytes countFrame;  // payload 1, 2, ... length (mod 256), sequence 7
};

inline std::vector<DialectVector> loadDialectVectors(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<DialectVector> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar1 = line.find('|');
    const auto bar2 = line.find('|', bar1 + 1);
    DialectVector row;
    std::istringstream head(line.substr(0, bar1));
    head >> row.id >> row.name >> row.length >> row.extra;
    row.zeroFrame = parseHex(line.substr(bar1 + 1, bar2 - bar1 - 1));
    row.countFrame = parseHex(line.substr(bar2 + 1));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vantorix_test
