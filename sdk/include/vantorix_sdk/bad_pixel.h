#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// Geometry of the detector and of the camera's replacement table.
constexpr int kBprMapRows = 480;
constexpr int kBprMapColumns = 640;
// Entries of the table in camera memory (8 bytes each at address 0x1000).
constexpr uint32_t kBprTableCapacity = 1024;
constexpr uint32_t kBprTableAddress = 0x1000;
constexpr uint32_t kBprTableBytes = kBprTableCapacity * 8;
// A weight of 16384 gives the first replacement pixel the whole say.
constexpr uint64_t kBprFullWeight = 16384;

// One bad pixel that received a replacement in the camera's table.
struct VANTORIX_SDK_API BadPixel {
  BadPixel() = default;
  BadPixel(uint32_t number_, int32_t x_, int32_t y_, uint8_t flag_ = 1)
      : number(number_), x(x_), y(y_), flag(flag_) {}

  uint32_t number = 0;  // 1-based rank among all bad pixels of the map, in scan order
  int32_t x = 0;        // column
  int32_t y = 0;        // row
  uint8_t flag = 1;
  uint64_t bp = 0;            // y * width + x
  uint64_t bpr_1 = 0;         // index of the first replacement pixel
  uint64_t bpr_2 = 0;         // index of the second one, or bp when there is only one
  uint64_t weight_bpr_1 = 1;  // first pixel's share in 1/16384
  float weight = 1.0f;        // the same share as a fraction
};

// Replacement word, bits 63-43 bp, 42-29 bpr_1, 28-15 bpr_2, 14-0 weight_bpr_1; the camera
// keeps only the low 14 bits of the replacement indices.
constexpr uint64_t make_replacement_word(uint64_t bp, uint64_t bpr_1, uint64_t bpr_2,
                                         uint64_t weight_bpr_1) {
  return (bp << 43) | ((bpr_1 & 0x3FFFu) << 29) | ((bpr_2 & 0x3FFFu) << 15) |
         (weight_bpr_1 & 0x7FFFu);
}

inline uint64_t make_replacement_word(const BadPixel& pixel) {
  return make_replacement_word(pixel.bp, pixel.bpr_1, pixel.bpr_2, pixel.weight_bpr_1);
}

// The bad pixel's index y * width + x held in a replacement word.
constexpr uint64_t replacement_word_bad_pixel(uint64_t word) {
  return word >> 43;
}

// Map files: "bpr_SN<serial>.bin", working copy in bpr/, backup in bprBackup/ under the
// working folder.
inline std::string bpr_map_file_name(uint32_t serialNumber) {
  return "bpr_SN" + std::to_string(serialNumber) + ".bin";
}

inline std::filesystem::path bpr_working_path(const std::filesystem::path& workingFolder,
                                              uint32_t serialNumber) {
  return workingFolder / "bpr" / bpr_map_file_name(serialNumber);
}

inline std::filesystem::path bpr_backup_path(const std::filesystem::path& workingFolder,
                                             uint32_t serialNumber) {
  return workingFolder / "bprBackup" / bpr_map_file_name(serialNumber);
}

}  // namespace vantorix_sdk
