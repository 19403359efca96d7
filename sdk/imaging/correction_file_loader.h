#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

namespace vantorix_sdk {

// The three correction files: raw little-endian values, one per pixel, row-major. Only the
// offset file has a header.
enum class CorrectionFile { NucOffset, NucGain, BprTable };

constexpr uint32_t kNucOffsetMagic = 0xBEEFCAFEu;
constexpr std::size_t kNucOffsetHeaderSize = 56;
constexpr uint32_t kNucOffsetValueSize = 8;

// Matrix type of a file's values: doubles for offset and gain, bytes for the bad-pixel map.
int correctionFileMatrixType(CorrectionFile kind);

// Expected length in bytes of a file for an image of width x height, header included.
std::size_t correctionFileSize(CorrectionFile kind, int width, int height);

// Reads a correction file for an image of width x height into a new matrix `values`. Logs
// the folder and file checks and the outcome; returns false, leaving `values` untouched, when
// the folder or the file is missing, cannot be read, or is not a complete file of that size
// (header fields included for the offset). Throws nothing.
bool readCorrectionFile(CorrectionFile kind, const std::string& path, int width, int height,
                        cv::Mat& values);

}  // namespace vantorix_sdk
