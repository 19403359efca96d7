/*
 * Builds raw map contents, one byte per pixel in row-major order with zero meaning good, and
 * splits captured output into lines for counting.
 */
#pragma once

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "captured_streams.h"
#include "vantorix_sdk/bad_pixel.h"

namespace vantorix_test {

// A 640 x 480 map file's content, all pixels good.
inline std::string blankMap() {
  return std::string(vantorix_sdk::kBprMapRows * vantorix_sdk::kBprMapColumns, '\0');
}

inline void markBad(std::string& map, int x, int y, char value = 1) {
  // The index is y × columns + x. Any nonzero value counts as bad for badCount.
  map[static_cast<size_t>(y) * vantorix_sdk::kBprMapColumns + x] = value;
}

inline size_t badCount(const std::string& map) {
  size_t count = 0;
  for (char byte : map) count += byte != 0;
  return count;
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, and a trailing newline adds no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline size_t countContaining(const std::vector<std::string>& lines, const std::string& piece) {
  size_t count = 0;
  // Each line counts once, however often the piece occurs in it.
  for (const auto& line : lines) count += line.find(piece) != std::string::npos;
  return count;
}

}  // namespace vantorix_test
