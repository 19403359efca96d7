#pragma once

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "vantorix_sdk/bad_pixel.h"

namespace vantorix_test {

// A 640 x 480 map file's content, all pixels good.
inline std::string blankMap() {
  return std::string(vantorix_sdk::kBprMapRows * vantorix_sdk::kBprMapColumns, '\0');
}

inline void markBad(std::string& map, int x, int y, char value = 1) {
  map[static_cast<size_t>(y) * vantorix_sdk::kBprMapColumns + x] = value;
}

inline size_t badCount(const std::string& map) {
  size_t count = 0;
  for (char byte : map) count += byte != 0;
  return count;
}

// Swaps the standard output and error streams for strings while it lives.
class CapturedStreams {
 public:
  CapturedStreams()
      : _out(std::cout.rdbuf(_outText.rdbuf())), _err(std::cerr.rdbuf(_errText.rdbuf())) {}
  ~CapturedStreams() {
    std::cout.rdbuf(_out);
    std::cerr.rdbuf(_err);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string out() const { return _outText.str(); }
  std::string err() const { return _errText.str(); }

 private:
  std::ostringstream _outText;
  std::ostringstream _errText;
  std::streambuf* _out;
  std::streambuf* _err;
};

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline size_t countContaining(const std::vector<std::string>& lines, const std::string& piece) {
  size_t count = 0;
  for (const auto& line : lines) count += line.find(piece) != std::string::npos;
  return count;
}

}  // namespace vantorix_test
