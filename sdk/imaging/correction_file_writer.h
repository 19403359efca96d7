#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

namespace vantorix_sdk {

// Offset file header: magic, width, height, 0, value size, data size, then 32 zero bytes; all
// little-endian 32-bit words.
constexpr uint32_t kNucOffsetFileMagic = 0xBEEFCAFEu;
constexpr std::size_t kNucOffsetFileHeaderBytes = 56;
using NucOffsetHeader = std::array<unsigned char, kNucOffsetFileHeaderBytes>;

NucOffsetHeader makeNucOffsetHeader(uint32_t width, uint32_t height);

// Writes the matrix's bytes row by row (row 0 first) to `path`, after `header` when one is
// given. The parent folder is created when missing, one level deep; when it can neither be
// found nor created, boost::filesystem::filesystem_error is thrown and nothing is written.
// Stream failures are logged, not thrown.
void writeCorrectionFile(const char* path, const cv::Mat& values,
                         const NucOffsetHeader* header = nullptr);

}  // namespace vantorix_sdk
