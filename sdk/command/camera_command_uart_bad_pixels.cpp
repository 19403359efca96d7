/*
 * Passes each bad-pixel call of the command object straight to the free function of the same name
 * in bpr, with the same arguments, and hands back its result. None of these calls takes a Step or
 * sends a request, so they never wait for a camera exchange.
 */
#include "command/bad_pixel_map.h"
#include "command/bad_pixel_table.h"
#include "command/camera_command_uart.h"

namespace vantorix_sdk {

// The bad-pixel map and table work on files only; the command object hands them through.

bool CameraCommand_Uart::compute_bad_pixels(const std::string& map_path, int* rows, int* cols,
                                            int* count) {
  return bpr::compute_bad_pixels(map_path, rows, cols, count);
}

bool CameraCommand_Uart::compute_bpr(const std::string& map_path, std::vector<BadPixel>* out,
                                     int* rows, int* cols) {
  return bpr::compute_bpr(map_path, out, rows, cols);
}

bool CameraCommand_Uart::add_bad_pixel(const std::string& map_path, int x, int y) {
  return bpr::add_bad_pixel(map_path, x, y);
}

bool CameraCommand_Uart::remove_bad_pixel(const std::string& map_path, int x, int y) {
  return bpr::remove_bad_pixel(map_path, x, y);
}

// Unlike its siblings, this one takes a map already in memory rather than a path.
bool CameraCommand_Uart::fits_bpr_limit(const cv::Mat& map, uint32_t n) {
  return bpr::fits_bpr_limit(map, n);
}

}  // namespace vantorix_sdk
