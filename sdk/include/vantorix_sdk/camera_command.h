#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

#include "vantorix_sdk/bad_pixel.h"
#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// The camera's edge-enhancement setting.
struct EdgeCorrection {
  uint8_t type = 0;
  uint32_t gain = 0;
  uint32_t threshold1 = 0;
  uint32_t threshold2 = 0;
};

// Zoom as callers pass it; the wire carries the factor as 16.16 fixed point.
struct ZoomParameters {
  float factor = 1.0f;
  int32_t xCenter = 0;
  int32_t yCenter = 0;
  uint8_t method = 0;
};

// The camera's command set, one operation per command. Clients are compiled against this
// slot order. Objects are owned by the camera and never deleted through this interface.
//
// Threads: a command object may be called from several threads. Its calls take turns, each one
// alone from its first request to its last answer and to what it reads or stores, so every call
// gets its own answer; a call that finds another in flight waits for it to end (each ends within
// its own time bound: about three seconds against a silent camera, longer for request_nuc and
// the memory transfers). lastExchangeAccepted and unansweredExchangesInARow report the object's
// latest exchanges, whichever thread made them. Command objects of different cameras may be
// used on different threads at once. The calls store GSK, GFID, GMS, TINT and contrastType in
// the process's one Configuration on the caller's thread: no other thread may read or store
// those members while such a call is in flight, a call on another camera's object included.
//
// Several cameras: get_gsk, get_gfid, get_gms and get_integration_time give the value that this
// object's own camera last accepted or reported, and the Configuration's member only while it
// has none. The Configuration holds whatever camera stored last. set_camera_parameters sends the
// Configuration's GSK, GFID, GMS, TINT and FLIPH as they are when it starts, whichever camera or
// client wrote them: with several cameras, write them just before the call.
//
// Deletion: the command object must not be used after its camera is deleted, and no call may
// start once IVantorixSdk::deleteCamera has begun. Calls already inside the object when another
// thread deletes the camera fail at once (the one waiting for an answer within half a second)
// and return before deleteCamera does.
class VANTORIX_SDK_API ICameraCommand {
 public:
  virtual bool reserved_0() = 0;
  virtual bool set_camera_parameters() = 0;
  virtual uint32_t* get_firmware_version(uint32_t* out) = 0;
  virtual bool update_status() = 0;
  virtual uint32_t get_roi_x1(int type) = 0;
  virtual uint32_t get_roi_x2(int type) = 0;
  virtual uint32_t get_roi_y1(int type) = 0;
  virtual uint32_t get_roi_y2(int type) = 0;
  virtual uint32_t get_serial_number() = 0;
  virtual uint32_t get_sensor_serial_number() = 0;
  virtual bool reserved_10() = 0;
  virtual bool get_temperature(float out[2]) = 0;
  virtual bool get_operating_time(uint32_t out[2]) = 0;
  virtual uint32_t get_width() = 0;
  virtual uint32_t get_height() = 0;
  virtual uint32_t get_gsk() = 0;
  virtual bool set_gsk(uint32_t value) = 0;
  virtual bool set_gfid(uint32_t value) = 0;
  virtual bool set_gms(uint32_t value) = 0;
  virtual uint32_t get_gfid() = 0;
  virtual uint32_t get_gms() = 0;
  virtual uint32_t get_integration_time() = 0;
  virtual bool set_integration_time(uint32_t value) = 0;
  virtual bool is_bpr_enabled() = 0;
  virtual bool enable_bpr(bool on) = 0;
  virtual bool is_offset_enabled() = 0;
  virtual bool enable_offset(bool on) = 0;
  virtual bool is_gain_enabled() = 0;
  virtual bool enable_gain(bool on) = 0;
  virtual bool get_horizontal_flip() = 0;
  virtual bool set_horizontal_flip(bool on) = 0;
  virtual bool get_vertical_flip() = 0;
  virtual bool set_vertical_flip(bool on) = 0;
  virtual bool get_vignetting_correction() = 0;
  virtual bool set_vignetting_correction(bool on) = 0;
  virtual bool get_column_correction() = 0;
  virtual bool set_column_correction(bool on) = 0;
  virtual bool set_test_pattern(bool on) = 0;
  virtual bool get_test_pattern() = 0;
  virtual bool set_sdi_output(bool on) = 0;
  virtual bool get_sdi_output() = 0;
  virtual bool set_parallel_output(bool on) = 0;
  virtual bool get_parallel_output() = 0;
  virtual bool set_mipi_output(bool on) = 0;
  virtual bool get_mipi_output() = 0;
  virtual bool set_frame_rate(uint8_t value) = 0;
  virtual uint8_t get_frame_rate() = 0;
  virtual bool set_video_output(uint8_t value) = 0;
  virtual uint8_t get_video_output() = 0;
  // Refuses 0 (false, nothing sent, one error line): a camera moved to it answers nobody.
  virtual bool set_baudrate(uint32_t baud, bool permanent) = 0;
  virtual bool set_edge_correction(uint8_t type, uint32_t gain, uint32_t threshold) = 0;
  virtual EdgeCorrection get_edge_correction() = 0;
  virtual uint32_t get_image_frequency() = 0;
  virtual bool set_image_frequency(uint32_t value) = 0;
  // Refuses (false, nothing sent) a null record, and with one error line a factor that is not a
  // finite number of at least 1/65536, the smallest the wire's 16.16 field carries (a NaN, an
  // infinity, zero or a negative factor).
  virtual bool set_zoom(ZoomParameters* zoom) = 0;
  virtual bool get_zoom(ZoomParameters* zoom) = 0;
  virtual uint32_t* get_zoom_resolution(uint32_t out[2]) = 0;
  virtual bool set_zoom_resolution(uint32_t x, uint32_t y) = 0;
  virtual uint8_t get_contrast_type() = 0;
  virtual bool set_contrast_type(uint8_t value) = 0;
  virtual bool set_color_lut(uint8_t value) = 0;
  virtual uint32_t get_color_lut() = 0;
  virtual bool get_ahc_gain_limitation(uint8_t out[2]) = 0;
  virtual bool set_ahc_gain_limitation(uint8_t black, uint8_t white) = 0;
  virtual uint8_t get_lut_temporal_filter() = 0;
  virtual bool set_lut_temporal_filter(uint8_t value) = 0;
  virtual uint8_t get_aux_state() = 0;
  virtual bool check_connection(uint8_t* state) = 0;
  // One connection check; true when the camera accepted it.
  virtual bool ping() = 0;
  virtual int read_memory(uint32_t address, uint32_t size, uint8_t area_type, uint8_t* data) = 0;
  virtual bool write_memory(uint32_t address, uint32_t size, uint8_t area_type,
                            const uint8_t* data) = 0;
  virtual bool compute_bad_pixels(const std::string& map_path, int* rows, int* cols,
                                  int* count) = 0;
  virtual bool compute_bpr(const std::string& map_path, std::vector<BadPixel>* out, int* rows,
                           int* cols) = 0;
  virtual bool add_bad_pixel(const std::string& map_path, int x, int y) = 0;
  virtual bool remove_bad_pixel(const std::string& map_path, int x, int y) = 0;
  virtual bool fits_bpr_limit(const cv::Mat& map, uint32_t n) = 0;
  virtual uint32_t get_gamma() = 0;
  virtual bool set_gamma(uint32_t value) = 0;
  virtual uint32_t get_clhe() = 0;
  virtual bool set_clhe(uint32_t value) = 0;
  virtual bool get_polarity() = 0;
  virtual bool set_polarity(bool inverted) = 0;
  // The region setters refuse (false, nothing sent, one error line) a value outside 0 to 65535,
  // what the camera's 16-bit field holds, whether or not the region is switched on; an unknown
  // type gives false without a line. Each sends all four corners of its region: the three it is
  // not given go as the camera has them. So a set of a region that this object has not yet read
  // from the camera reads it first; when the camera does not give it, nothing is set (false, one
  // error line).
  virtual bool set_roi_x1(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                          bool roi1_exclusive_on) = 0;
  virtual bool set_roi_x2(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                          bool roi1_exclusive_on) = 0;
  virtual bool set_roi_y1(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                          bool roi1_exclusive_on) = 0;
  virtual bool set_roi_y2(int value, int type, bool roi1_inclusive_on, bool roi0_exclusive_on,
                          bool roi1_exclusive_on) = 0;
  virtual bool request_nuc(uint8_t value) = 0;
  virtual bool set_nuc_mode(uint8_t mode) = 0;
  virtual bool get_nuc_mode() = 0;
  virtual bool set_shutter(uint8_t position) = 0;
  virtual bool get_shutter_position(uint8_t* out) = 0;

 protected:
  ~ICameraCommand() = default;
};

// The getters give the value last known when the camera does not answer, and some setters report
// success whatever the camera did: clients that must tell ask about the command object's last
// exchanges here.
// Whether the camera accepted the last exchange (a refusal or silence is not). False for a null
// command, such as a failed createCameraCommand gives.
VANTORIX_SDK_API bool lastExchangeAccepted(const ICameraCommand* command);
// Exchanges in a row, up to the last one, that got no answer at all: a silent camera or a line
// gone, never a refusing camera. Only a whole frame whose checksum holds is an answer, so line
// noise, or an answer cut short or garbled on the way, is none. 0 for a null command, which has
// made no exchange.
VANTORIX_SDK_API int unansweredExchangesInARow(const ICameraCommand* command);

}  // namespace vantorix_sdk
