#include "command/bad_pixel_map.h"

#include <fstream>
#include <iostream>

#include "core/file_replacement.h"
#include "vantorix_sdk/bad_pixel.h"

namespace vantorix_sdk {
namespace bpr {

namespace {

enum class Edit { Mark, Clear };

bool validCoordinates(int x, int y) {
  return x >= -1 && x < kBprMapColumns && y >= -1 && y < kBprMapRows && !(x == -1 && y == -1);
}

bool editMap(const std::string& map_path, int x, int y, Edit edit) {
  cv::Mat map = read_bpr_map(map_path, kBprMapRows, kBprMapColumns);
  if (map.empty() || !validCoordinates(x, y)) return false;

  cv::Mat target;
  uint32_t added;
  if (x == -1) {
    target = map.row(y);
    added = kBprMapColumns;
  } else if (y == -1) {
    target = map.col(x);
    added = kBprMapRows;
  } else {
    target = map(cv::Rect(x, y, 1, 1));
    added = 1;
  }
  if (edit == Edit::Mark) {
    // Pixels already bad count as well: the check is on the map as it stands.
    if (!fits_bpr_limit(map, added)) return false;
    target.setTo(1);
  } else {
    target.setTo(0);
  }
  return write_bpr_map(map_path, map);
}

}  // namespace

cv::Mat read_bpr_map(const std::string& path, int rows, int columns) {
  if (rows <= 0 || columns <= 0 || static_cast<int64_t>(rows) * columns > (int64_t{1} << 28))
    return cv::Mat();
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    std::cerr << "Unable to open the file for reading." << std::endl;
    return cv::Mat();
  }
  cv::Mat map(rows, columns, CV_8UC1);
  const std::streamsize wanted = static_cast<std::streamsize>(map.total());
  in.read(reinterpret_cast<char*>(map.data), wanted);
  // A short or unreadable file would leave part of the map undefined: refuse it whole.
  if (in.gcount() != wanted) {
    std::cerr << "Unable to read the whole file." << std::endl;
    return cv::Mat();
  }
  // A longer file is not a map of this size, and rewriting it would cut off the rest.
  if (in.peek() != std::ifstream::traits_type::eof()) {
    std::cerr << "The file holds more bytes than the map." << std::endl;
    return cv::Mat();
  }
  return map;
}

bool write_bpr_map(const std::string& path, const cv::Mat& map) {
  const cv::Mat bytes = map.isContinuous() ? map : map.clone();
  return replace_file(path, bytes.data, bytes.total() * bytes.elemSize());
}

bool fits_bpr_limit(const cv::Mat& map, uint32_t n) {
  if (map.empty()) return false;
  uint64_t count = 0;
  try {
    const cv::Mat single = (map.isContinuous() ? map : map.clone()).reshape(1);
    count = static_cast<uint64_t>(cv::countNonZero(single));
  } catch (const cv::Exception&) {
    return false;
  }
  // 64-bit sum: a huge n must not wrap round into "fits".
  return count + n < kBprTableCapacity + 1;
}

bool add_bad_pixel(const std::string& map_path, int x, int y) {
  return editMap(map_path, x, y, Edit::Mark);
}

bool remove_bad_pixel(const std::string& map_path, int x, int y) {
  return editMap(map_path, x, y, Edit::Clear);
}

bool replace_file(const std::string& path, const void* data, std::size_t size) {
  // The shared replacement keeps a linked map a link and the file's permissions.
  FileReplacement file(path);
  if (!file.isOpen()) {
    std::cerr << "Unable to open the file for writing." << std::endl;
    return false;
  }
  if (size > 0) {
    file.stream().write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!file.stream().flush()) {
    std::cerr << "Unable to write the whole file." << std::endl;
    return false;
  }
  if (!file.commit()) {
    std::cerr << "Unable to replace the file." << std::endl;
    return false;
  }
  return true;
}

}  // namespace bpr
}  // namespace vantorix_sdk
