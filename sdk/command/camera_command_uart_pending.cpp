/*
 * Gives the command set's operations bodies that build no request and change no member of the
 * object. Each returns false, 0, nullptr or an empty EdgeCorrection and never reads its arguments.
 * None takes a Step, so none waits for another caller's turn or counts as a caller that
 * close_channel must wait for.
 */
#include "command/camera_command_uart.h"

namespace vantorix_sdk {

// The command set's operations are not in place yet: each answers as with no camera attached.

bool CameraCommand_Uart::reserved_0() {
  return false;
}
bool CameraCommand_Uart::set_camera_parameters() {
  return false;
}
// Returns null rather than the buffer, and writes nothing into it.
uint32_t* CameraCommand_Uart::get_firmware_version(uint32_t*) {
  return nullptr;
}
bool CameraCommand_Uart::update_status() {
  return false;
}
// The region type is ignored, so a type outside 0 to 3 gives the same 0 as a valid one.
uint32_t CameraCommand_Uart::get_roi_x1(int) {
  return 0;
}
uint32_t CameraCommand_Uart::get_roi_x2(int) {
  return 0;
}
uint32_t CameraCommand_Uart::get_roi_y1(int) {
  return 0;
}
uint32_t CameraCommand_Uart::get_roi_y2(int) {
  return 0;
}
uint32_t CameraCommand_Uart::get_serial_number() {
  return 0;
}
uint32_t CameraCommand_Uart::get_sensor_serial_number() {
  return 0;
}
bool CameraCommand_Uart::reserved_10() {
  return false;
}
// The output pointer is never written, so whatever the caller put there stays; only the false
// return marks it as unset.
bool CameraCommand_Uart::get_temperature(float*) {
  return false;
}
bool CameraCommand_Uart::get_operating_time(uint32_t*) {
  return false;
}
uint32_t CameraCommand_Uart::get_width() {
  return 0;
}
uint32_t CameraCommand_Uart::get_height() {
  return 0;
}
uint32_t CameraCommand_Uart::get_gsk() {
  return 0;
}
// No request is built, so _message and the Configuration fields keep their values.
bool CameraCommand_Uart::set_gsk(uint32_t) {
  return false;
}
bool CameraCommand_Uart::set_gfid(uint32_t) {
  return false;
}
bool CameraCommand_Uart::set_gms(uint32_t) {
  return false;
}
uint32_t CameraCommand_Uart::get_gfid() {
  return 0;
}
uint32_t CameraCommand_Uart::get_gms() {
  return 0;
}
uint32_t CameraCommand_Uart::get_integration_time() {
  return 0;
}
bool CameraCommand_Uart::set_integration_time(uint32_t) {
  return false;
}
// Reports the correction as off whether or not the camera has it on, since no settings are read.
bool CameraCommand_Uart::is_bpr_enabled() {
  return false;
}
bool CameraCommand_Uart::enable_bpr(bool) {
  return false;
}
bool CameraCommand_Uart::is_offset_enabled() {
  return false;
}
bool CameraCommand_Uart::enable_offset(bool) {
  return false;
}
bool CameraCommand_Uart::is_gain_enabled() {
  return false;
}
bool CameraCommand_Uart::enable_gain(bool) {
  return false;
}
bool CameraCommand_Uart::get_horizontal_flip() {
  return false;
}
bool CameraCommand_Uart::set_horizontal_flip(bool) {
  return false;
}
bool CameraCommand_Uart::get_vertical_flip() {
  return false;
}
bool CameraCommand_Uart::set_vertical_flip(bool) {
  return false;
}
bool CameraCommand_Uart::get_vignetting_correction() {
  return false;
}
bool CameraCommand_Uart::set_vignetting_correction(bool) {
  return false;
}
bool CameraCommand_Uart::get_column_correction() {
  return false;
}
bool CameraCommand_Uart::set_column_correction(bool) {
  return false;
}
// Nothing is sent, so the camera's test pattern stays as it was.
bool CameraCommand_Uart::set_test_pattern(bool) {
  return false;
}
bool CameraCommand_Uart::get_test_pattern() {
  return false;
}
bool CameraCommand_Uart::set_sdi_output(bool) {
  return false;
}
bool CameraCommand_Uart::get_sdi_output() {
  return false;
}
bool CameraCommand_Uart::set_parallel_output(bool) {
  return false;
}
bool CameraCommand_Uart::get_parallel_output() {
  return false;
}
bool CameraCommand_Uart::set_mipi_output(bool) {
  return false;
}
bool CameraCommand_Uart::get_mipi_output() {
  return false;
}
bool CameraCommand_Uart::set_frame_rate(uint8_t) {
  return false;
}
uint8_t CameraCommand_Uart::get_frame_rate() {
  return 0;
}
bool CameraCommand_Uart::set_video_output(uint8_t) {
  return false;
}
uint8_t CameraCommand_Uart::get_video_output() {
  return 0;
}
// Both the rate and the flag are ignored, and the serial port is not touched.
bool CameraCommand_Uart::set_baudrate(uint32_t, bool) {
  return false;
}
bool CameraCommand_Uart::set_edge_correction(uint8_t, uint32_t, uint32_t) {
  return false;
}
// A value-initialised EdgeCorrection, not a reading from the camera.
EdgeCorrection CameraCommand_Uart::get_edge_correction() {
  return {};
}
uint32_t CameraCommand_Uart::get_image_frequency() {
  return 0;
}
bool CameraCommand_Uart::set_image_frequency(uint32_t) {
  return false;
}
// The record is neither checked nor read, so a null pointer also just gives false.
bool CameraCommand_Uart::set_zoom(ZoomParameters*) {
  return false;
}
bool CameraCommand_Uart::get_zoom(ZoomParameters*) {
  return false;
}
// Returns null rather than the array, which is left unwritten.
uint32_t* CameraCommand_Uart::get_zoom_resolution(uint32_t*) {
  return nullptr;
}
bool CameraCommand_Uart::set_zoom_resolution(uint32_t, uint32_t) {
  return false;
}
uint8_t CameraCommand_Uart::get_contrast_type() {
  return 0;
}
bool CameraCommand_Uart::set_contrast_type(uint8_t) {
  return false;
}
bool CameraCommand_Uart::set_color_lut(uint8_t) {
  return false;
}
uint32_t CameraCommand_Uart::get_color_lut() {
  return 0;
}
// The out array is left unwritten.
bool CameraCommand_Uart::get_ahc_gain_limitation(uint8_t*) {
  return false;
}
bool CameraCommand_Uart::set_ahc_gain_limitation(uint8_t, uint8_t) {
  return false;
}
uint8_t CameraCommand_Uart::get_lut_temporal_filter() {
  return 0;
}
bool CameraCommand_Uart::set_lut_temporal_filter(uint8_t) {
  return false;
}
uint8_t CameraCommand_Uart::get_aux_state() {
  return 0;
}
// No state byte is written through the pointer.
bool CameraCommand_Uart::check_connection(uint8_t*) {
  return false;
}
// Since exchange is never called, neither _unansweredInARow nor the last outcome moves, unlike a
// real exchange that goes unanswered.
bool CameraCommand_Uart::ping() {
  return false;
}
// No transfer is opened and no byte of the buffer is written.
int CameraCommand_Uart::read_memory(uint32_t, uint32_t, uint8_t, uint8_t*) {
  return 0;
}
bool CameraCommand_Uart::write_memory(uint32_t, uint32_t, uint8_t, const uint8_t*) {
  return false;
}
uint32_t CameraCommand_Uart::get_gamma() {
  return 0;
}
bool CameraCommand_Uart::set_gamma(uint32_t) {
  return false;
}
uint32_t CameraCommand_Uart::get_clhe() {
  return 0;
}
bool CameraCommand_Uart::set_clhe(uint32_t) {
  return false;
}
bool CameraCommand_Uart::get_polarity() {
  return false;
}
bool CameraCommand_Uart::set_polarity(bool) {
  return false;
}
// Value, type and the three region switches are all ignored, and no region is read first.
bool CameraCommand_Uart::set_roi_x1(int, int, bool, bool, bool) {
  return false;
}
bool CameraCommand_Uart::set_roi_x2(int, int, bool, bool, bool) {
  return false;
}
bool CameraCommand_Uart::set_roi_y1(int, int, bool, bool, bool) {
  return false;
}
bool CameraCommand_Uart::set_roi_y2(int, int, bool, bool, bool) {
  return false;
}
bool CameraCommand_Uart::request_nuc(uint8_t) {
  return false;
}
bool CameraCommand_Uart::set_nuc_mode(uint8_t) {
  return false;
}
bool CameraCommand_Uart::get_nuc_mode() {
  return false;
}
bool CameraCommand_Uart::set_shutter(uint8_t) {
  return false;
}
// Nothing is written through the pointer.
bool CameraCommand_Uart::get_shutter_position(uint8_t*) {
  return false;
}

}  // namespace vantorix_sdk
