// Writes the seed inputs of the fuzz targets from the repository's own data:
//   fuzz_seeds <repository> <folder>
// makes <folder>/frames (every reference frame of tests/data/dialect-frames.txt) and
// <folder>/files (config/configuration.ini and small correction and map files).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;
using namespace vantorix_fuzz;

namespace {

using Bytes = std::vector<uint8_t>;

int written = 0;

void seed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  writeFile(folder / name, bytes.data(), bytes.size());
  ++written;
}

Bytes hexBytes(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  return out;
}

void appendLe32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void appendDouble(Bytes& bytes, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

// Rows "id name length extra | zero frame | counting frame"; '#' starts a comment line.
void frameSeeds(const fs::path& repository, const fs::path& out) {
  std::ifstream in(repository / "tests" / "data" / "dialect-frames.txt");
  if (!in) throw std::runtime_error("cannot read tests/data/dialect-frames.txt");
  std::string line;
  Bytes previous;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto first = line.find('|');
    const auto second = line.find('|', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string id = line.substr(0, line.find(' '));
    const Bytes zero = hexBytes(line.substr(first + 1, second - first - 1));
    const Bytes counting = hexBytes(line.substr(second + 1));

    Bytes input = {0};
    input.insert(input.end(), zero.begin(), zero.end());
    seed(out, id + "-zero", input);
    input = {kFrameFixChecksum};
    input.insert(input.end(), counting.begin(), counting.end());
    seed(out, id + "-counting", input);
    // Noise before the answer and a frame behind it, as a busy line would give.
    input = {0, 0x00, 0xFD, 0x55};
    input.insert(input.end(), previous.begin(), previous.end());
    input.insert(input.end(), counting.begin(), counting.end());
    seed(out, id + "-after-noise", input);
    previous = zero;
  }
}

void fileSeeds(const fs::path& repository, const fs::path& out) {
  const std::string ini = readFile(repository / "config" / "configuration.ini");
  if (ini.empty()) throw std::runtime_error("cannot read config/configuration.ini");
  Bytes input = {kConfiguration};
  input.insert(input.end(), ini.begin(), ini.end());
  seed(out, "configuration", input);

  // A 4 x 3 image: side bytes 3 and 2 stand for 4 and 3.
  const int width = 4, height = 3, pixels = width * height;
  input = {kNucOffset, 3, 2};
  appendLe32(input, 0xBEEFCAFEu);
  appendLe32(input, width);
  appendLe32(input, height);
  appendLe32(input, 0);
  appendLe32(input, 8);
  appendLe32(input, pixels * 8);
  input.resize(input.size() + 32, 0);
  for (int i = 0; i < pixels; ++i) appendDouble(input, 1000.0 + i * 0.25);
  seed(out, "nuc-offset", input);

  input = {kNucGain, 3, 2};
  for (int i = 0; i < pixels; ++i) appendDouble(input, 1.0 + i / 64.0);
  seed(out, "nuc-gain", input);

  input = {kBprTable, 3, 2};
  for (int i = 0; i < pixels; ++i) input.push_back(i % 5 == 0 ? 1 : 0);
  seed(out, "bpr-table", input);

  // An 8 x 8 map with a lone pixel, a pair and a corner.
  input = {kBprMapSmall, 7, 7};
  Bytes map(64, 0);
  map[0] = map[18] = map[44] = map[45] = 1;
  input.insert(input.end(), map.begin(), map.end());
  seed(out, "bpr-map-small", input);

  // Full-size edits: add pixel (10, 20), remove column 5 (y = -1), add row 7 (x = -1).
  const auto edit = [&](const std::string& name, int16_t x, int16_t y, uint8_t flags) {
    Bytes e = {kBprMapEdit,
               static_cast<uint8_t>(x),
               static_cast<uint8_t>(x >> 8),
               static_cast<uint8_t>(y),
               static_cast<uint8_t>(y >> 8),
               flags};
    e.insert(e.end(), {0, 1, 0, 0, 1, 1, 0, 0});
    seed(out, name, e);
  };
  edit("bpr-edit-pixel", 11, 21, 0);
  edit("bpr-edit-column", 6, 0, 1);
  edit("bpr-edit-row", 0, 8, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <repository> <folder>\n", argv[0]);
    return 2;
  }
  try {
    const fs::path repository = argv[1];
    const fs::path out = argv[2];
    fs::create_directories(out / "frames");
    fs::create_directories(out / "files");
    frameSeeds(repository, out / "frames");
    fileSeeds(repository, out / "files");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
  }
  std::printf("fuzz_seeds: %d seeds in %s\n", written, argv[2]);
  return 0;
}
