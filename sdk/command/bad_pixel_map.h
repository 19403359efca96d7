#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

namespace vantorix_sdk {
namespace bpr {

// The operations below print their diagnostics on the standard error stream, not in the log:
// the control application shows its own boxes for them.

// Reads rows x columns bytes (one per pixel, non-zero = bad) into a new 8-bit matrix.
// Empty when the file cannot be opened or does not hold exactly the map's bytes.
cv::Mat read_bpr_map(const std::string& path, int rows, int columns);

// Writes the map's bytes row after row. The new content goes to a temporary file that then
// replaces the old one, so a failed write leaves the earlier file as it was.
bool write_bpr_map(const std::string& path, const cv::Mat& map);

// Whether n more bad pixels fit in the camera's table with those already in the map.
bool fits_bpr_limit(const cv::Mat& map, uint32_t n);

// x = -1 stands for the whole row y, y = -1 for the whole column x. True when the map file
// was read, the change allowed and the file rewritten.
bool add_bad_pixel(const std::string& map_path, int x, int y);
bool remove_bad_pixel(const std::string& map_path, int x, int y);

// Writes size bytes to path through a temporary file renamed over it (through a link, over the
// file it points at, keeping that file's permissions); false, with a line on the standard
// error stream, when any step fails (the earlier file is then untouched).
bool replace_file(const std::string& path, const void* data, std::size_t size);

}  // namespace bpr
}  // namespace vantorix_sdk
