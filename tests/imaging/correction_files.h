#pragma once

// Correction files written byte by byte in their documented layout, independent of the
// library's own writers, and small 16-bit frames to publish.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_workdir.h"
#include "vantorix_sdk/records.h"

namespace vantorix_test {

inline void appendLe32(std::string& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

inline void appendDoubles(std::string& bytes, const std::vector<double>& values) {
  for (double value : values) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>(bits >> shift));
  }
}

struct OffsetHeader {
  OffsetHeader(int width, int height)
      : width(static_cast<uint32_t>(width)),
        height(static_cast<uint32_t>(height)),
        dataSize(static_cast<uint32_t>(width * height * 8)) {}
  uint32_t magic = 0xBEEFCAFEu;
  uint32_t width;
  uint32_t height;
  uint32_t valueSize = 8;
  uint32_t dataSize;
};

// 56-byte header (magic, width, height, 0, value size, data size, 32 zero bytes), then doubles.
inline std::string offsetFileBytes(const OffsetHeader& header, const std::vector<double>& values) {
  std::string bytes;
  appendLe32(bytes, header.magic);
  appendLe32(bytes, header.width);
  appendLe32(bytes, header.height);
  appendLe32(bytes, 0);
  appendLe32(bytes, header.valueSize);
  appendLe32(bytes, header.dataSize);
  bytes.append(32, '\0');
  appendDoubles(bytes, values);
  return bytes;
}

inline std::string gainFileBytes(const std::vector<double>& values) {
  std::string bytes;
  appendDoubles(bytes, values);
  return bytes;
}

inline std::string mapFileBytes(const std::vector<uint8_t>& bad) {
  return std::string(bad.begin(), bad.end());
}

inline void writeOffsetFile(const std::filesystem::path& path, int width, int height,
                            const std::vector<double>& values) {
  writeFile(path, offsetFileBytes(OffsetHeader(width, height), values));
}

// A camera-style frame over caller-owned 16-bit pixels, row-major.
struct Frame {
  Frame(int width, int height, std::vector<uint16_t> values) : pixels(std::move(values)) {
    header._width = static_cast<uint16_t>(width);
    header._height = static_cast<uint16_t>(height);
    header._data = pixels.data();
    header._pixelFormat = 1;
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  std::vector<uint16_t> pixels;
  vantorix_sdk::ImageData header;
};

// 1000 + row x 100 + column: tells positions apart in frames up to 100 columns wide, never 0.
inline std::vector<uint16_t> positionValues(int width, int height) {
  std::vector<uint16_t> values;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) values.push_back(static_cast<uint16_t>(1000 + r * 100 + c));
  return values;
}

}  // namespace vantorix_test
