// Files the library reads from disk: configuration.ini, the three correction files and the
// bad-pixel map. Besides the sanitizers, each loader is held to what it promises: a file it
// refuses is left as it was, and what it accepts is exactly what the file holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "command/bad_pixel_map.h"
#include "command/bad_pixel_table.h"
#include "core/configuration_manager.h"
#include "fuzz_support.h"
#include "imaging/correction_file_loader.h"
#include "vantorix_sdk/bad_pixel.h"
#include "vantorix_sdk/configuration.h"

using namespace vantorix_sdk;
using namespace vantorix_fuzz;
namespace fs = std::filesystem;

namespace {

const char* const kIni = "configuration.ini";

// A load that stops at a key must leave the file alone on the next save; a file that loads in
// full is saved in a form that loads and saves again to the same text.
void fuzzConfiguration(const uint8_t* data, std::size_t size) {
  InPrivateFolder here;
  const std::string original(reinterpret_cast<const char*>(data), size);
  writeFile(kIni, data, size);
  {
    ConfigurationManager manager;
    manager.load();
    Configuration checked = *manager.getConfiguration();
    manager.validate(checked);
    manager.save(*manager.getConfiguration());
  }
  const std::string saved = readFile(kIni);
  if (saved == original) return;

  ConfigurationManager again;
  again.load();
  again.save(*again.getConfiguration());
  FUZZ_CHECK(readFile(kIni) == saved);
}

// A correction file is loaded only when it is complete for the image size; then the matrix
// holds the file's values, otherwise the one in use is kept.
void fuzzCorrectionFile(CorrectionFile kind, const uint8_t* data, std::size_t size) {
  if (size < kSizedHeader) return;
  const int width = smallSide(data[1]);
  const int height = smallSide(data[2]);
  const uint8_t* file = data + kSizedHeader;
  const std::size_t fileSize = size - kSizedHeader;
  const fs::path path = privateFolder() / "nuc" / "correction.bin";
  writeFile(path, file, fileSize);

  cv::Mat values(2, 2, correctionFileMatrixType(kind), cv::Scalar(7));
  const uchar* before = values.data;
  if (!readCorrectionFile(kind, path.string(), width, height, values)) {
    FUZZ_CHECK(values.data == before);
    return;
  }
  FUZZ_CHECK(fileSize == correctionFileSize(kind, width, height));
  FUZZ_CHECK(values.rows == height && values.cols == width);
  FUZZ_CHECK(values.type() == correctionFileMatrixType(kind) && values.isContinuous());
  const std::size_t header = kind == CorrectionFile::NucOffset ? kNucOffsetHeaderSize : 0;
  FUZZ_CHECK(std::memcmp(values.data, file + header, fileSize - header) == 0);
  if (kind != CorrectionFile::BprTable) FUZZ_CHECK(cv::checkRange(values));
}

// The map reader takes a file of exactly the map's size; the replacement table lists only
// bad pixels, each with good neighbours inside the image, and never more than the camera holds.
void fuzzSmallMap(const uint8_t* data, std::size_t size) {
  if (size < kSizedHeader) return;
  InPrivateFolder here;
  int rows = smallSide(data[1]);
  int cols = smallSide(data[2]);
  const uint8_t* file = data + kSizedHeader;
  const std::size_t fileSize = size - kSizedHeader;
  writeFile("map.bin", file, fileSize);

  const cv::Mat map = bpr::read_bpr_map("map.bin", rows, cols);
  if (!map.empty()) {
    FUZZ_CHECK(fileSize == static_cast<std::size_t>(rows * cols));
    FUZZ_CHECK(map.rows == rows && map.cols == cols && map.isContinuous());
    FUZZ_CHECK(std::memcmp(map.data, file, fileSize) == 0);
  }

  std::error_code ignored;
  fs::remove(bpr::kReplacementTableFile, ignored);
  std::vector<BadPixel> pixels;
  const bool written = bpr::compute_bpr("map.bin", &pixels, &rows, &cols);
  if (map.empty()) {
    FUZZ_CHECK(!written && pixels.empty());
    FUZZ_CHECK(!fs::exists(bpr::kReplacementTableFile));
    return;
  }
  const auto badCount = static_cast<uint32_t>(cv::countNonZero(map));
  FUZZ_CHECK(written == (badCount <= kBprTableCapacity));
  FUZZ_CHECK(pixels.size() <= std::min(badCount, kBprTableCapacity));
  if (written) {
    FUZZ_CHECK(fs::file_size(bpr::kReplacementTableFile) == pixels.size() * 8);
  } else {
    FUZZ_CHECK(!fs::exists(bpr::kReplacementTableFile));
  }
  const uint64_t total = static_cast<uint64_t>(rows) * cols;
  for (const BadPixel& pixel : pixels) {
    FUZZ_CHECK(pixel.x >= 0 && pixel.x < cols && pixel.y >= 0 && pixel.y < rows);
    FUZZ_CHECK(pixel.bp == static_cast<uint64_t>(pixel.y) * cols + pixel.x);
    FUZZ_CHECK(map.data[pixel.bp] != 0);
    FUZZ_CHECK(pixel.bpr_1 < total && map.data[pixel.bpr_1] == 0);
    FUZZ_CHECK(pixel.bpr_2 < total && (pixel.bpr_2 == pixel.bp || map.data[pixel.bpr_2] == 0));
    FUZZ_CHECK(pixel.weight_bpr_1 <= kBprFullWeight);
  }
}

int16_t le16(const uint8_t* bytes) {
  return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

// Adding or removing a pixel, row or column changes exactly those bytes of a full map and
// keeps the count within the camera's table; anything refused leaves the file as it was.
void fuzzMapEdit(const uint8_t* data, std::size_t size) {
  if (size < kEditHeader) return;
  const uint8_t flags = data[5];
  const bool remove = flags & 1;
  int x = le16(data + 1);
  int y = le16(data + 3);
  if (!(flags & 4)) {
    // Mostly coordinates the editor accepts, -1 standing for a whole row or column.
    x = static_cast<int>(static_cast<uint16_t>(x) % (kBprMapColumns + 1)) - 1;
    y = static_cast<int>(static_cast<uint16_t>(y) % (kBprMapRows + 1)) - 1;
  }
  std::string before(reinterpret_cast<const char*>(data + kEditHeader), size - kEditHeader);
  const std::size_t full = static_cast<std::size_t>(kBprMapRows) * kBprMapColumns;
  if (!(flags & 2)) before.resize(full, '\0');
  const fs::path path = privateFolder() / "bpr_SN1.bin";
  writeFile(path, before.data(), before.size());

  const bool done =
      remove ? bpr::remove_bad_pixel(path.string(), x, y) : bpr::add_bad_pixel(path.string(), x, y);
  const std::string after = readFile(path);
  if (!done) {
    FUZZ_CHECK(after == before);
    return;
  }
  FUZZ_CHECK(before.size() == full);
  std::string expected = before;
  const char mark = remove ? 0 : 1;
  const auto at = [](int col, int row) {
    return static_cast<std::size_t>(row) * kBprMapColumns + static_cast<std::size_t>(col);
  };
  if (x == -1) {
    for (int col = 0; col < kBprMapColumns; ++col) expected[at(col, y)] = mark;
  } else if (y == -1) {
    for (int row = 0; row < kBprMapRows; ++row) expected[at(x, row)] = mark;
  } else {
    expected[at(x, y)] = mark;
  }
  FUZZ_CHECK(after == expected);
  if (!remove) FUZZ_CHECK(full - std::count(after.begin(), after.end(), '\0') <= kBprTableCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLogging();
  // The map operations print every step; libFuzzer reports on the C stream, not through these.
  static std::ofstream null("/dev/null");
  std::cout.rdbuf(null.rdbuf());
  std::cerr.rdbuf(null.rdbuf());
  fs::create_directories(privateFolder() / "nuc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  switch (data[0] % kFileKinds) {
    case kConfiguration:
      fuzzConfiguration(data + 1, size - 1);
      break;
    case kNucOffset:
      fuzzCorrectionFile(CorrectionFile::NucOffset, data, size);
      break;
    case kNucGain:
      fuzzCorrectionFile(CorrectionFile::NucGain, data, size);
      break;
    case kBprTable:
      fuzzCorrectionFile(CorrectionFile::BprTable, data, size);
      break;
    case kBprMapSmall:
      fuzzSmallMap(data, size);
      break;
    default:
      fuzzMapEdit(data, size);
      break;
  }
  return 0;
}
