// Regions of interest of the look-up table, zoom and zoom output resolution.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "command/camera_command_uart_ops.h"

namespace vantorix_sdk {

using namespace command_ops;

namespace {

// By region type: 0 ROI 0 inclusive, 1 ROI 0 exclusive, 2 ROI 1 inclusive, 3 ROI 1 exclusive.
struct RegionMessages {
  // Request asking for the region's corners; its answer carries this same id, and parse_answer
  // stores it into the matching Region member.
  uint32_t ask;
  // Request carrying all four corners at once; it is accepted either by an acknowledgement or by
  // an answer of its own id.
  uint32_t set;
  const char* name;
};
// Indexed by type, so its order must match the regions array that each ROI method builds.
const RegionMessages kRegionMessages[4] = {
    {MSG_ID_ROI0_INCLUSIVE, MSG_ID_SET_ROI0_INCLUSIVE, "ROI0_INCLUSIVE"},
    {MSG_ID_ROI0_EXCLUSIVE, MSG_ID_SET_ROI0_EXCLUSIVE, "ROI0_EXCLUSIVE"},
    {MSG_ID_ROI1_INCLUSIVE, MSG_ID_SET_ROI1_INCLUSIVE, "ROI1_INCLUSIVE"},
    {MSG_ID_ROI1_EXCLUSIVE, MSG_ID_SET_ROI1_EXCLUSIVE, "ROI1_EXCLUSIVE"},
};

// Guards every index into kRegionMessages and the regions array; a type outside 0 to 3 never
// reaches the camera.
bool known_type(int type) {
  return type >= 0 && type < 4;
}

// An accepted answer has just stored the camera's four corners.
template <typename Region>
bool read_region(CameraCommand_Uart& command, int type, Region& region) {
  // On failure the region keeps its corners and its known flag, so a later setter still reads it
  // first.
  if (!ask(command, kRegionMessages[type].ask)) return false;
  region.known = true;
  return true;
}

// Reads the corners afresh on each call; if the read fails, the result is whatever the region last
// held, with no sign of failure.
template <typename Region>
uint32_t get_coordinate(CameraCommand_Uart& command, int type, Region* const (&regions)[4],
                        uint32_t Region::*coordinate) {
  if (!known_type(type)) return 0;
  read_region(command, type, *regions[type]);
  return regions[type]->*coordinate;
}

// Field order matches the brace list each setter passes, ROI 1 inclusive first, so reordering the
// fields would swap the switches.
struct RegionSwitches {
  bool roi1InclusiveOn;
  bool roi0ExclusiveOn;
  bool roi1ExclusiveOn;

  bool on(int type) const {
    switch (type) {
      case 1:
        return roi0ExclusiveOn;
      case 2:
        return roi1InclusiveOn;
      case 3:
        return roi1ExclusiveOn;
      default:
        return true;  // ROI 0 inclusive is always in use
    }
  }
};

// Changes one corner of one region and sends the other three as the camera last reported or
// accepted them.
template <typename Region>
bool set_coordinate(CameraCommand_Uart& command, int value, int type, RegionSwitches switches,
                    Region* const (&regions)[4], uint32_t Region::*coordinate,
                    const char* coordinateName) {
  if (!known_type(type)) return false;
  const std::string what = std::string(kRegionMessages[type].name) + " " + coordinateName;
  // The camera's field is 16 bits wide: a value outside it would arrive wrapped round.
  if (value < 0 || value > std::numeric_limits<uint16_t>::max()) {
    log_line(error,
             "Unable to set " + what + ": " + std::to_string(value) + " is outside 0 to 65535");
    return false;
  }
  // The three corners the caller did not name go as the camera has them: never read, they are
  // read first, and without them nothing is sent.
  if (!regions[type]->known && !read_region(command, type, *regions[type])) {
    log_line(error, "Unable to set " + what + ": the region's other corners could not be read");
    return false;
  }
  // A switched-off region goes to the camera with the coordinate at 0.
  const uint16_t sent = switches.on(type) ? static_cast<uint16_t>(value) : 0;
  // The change goes into a copy, so the cached region is untouched until the camera accepts it.
  Region next = *regions[type];
  next.*coordinate = sent;
  // Corners go at byte offsets 0, 2, 4 and 6 as x1, x2, y1, y2, the same layout parse_answer reads
  // back.
  uint8_t* payload = command.begin_request(kRegionMessages[type].set);
  put_u16(payload, 0, static_cast<uint16_t>(next.x1));
  put_u16(payload, 2, static_cast<uint16_t>(next.x2));
  put_u16(payload, 4, static_cast<uint16_t>(next.y1));
  put_u16(payload, 6, static_cast<uint16_t>(next.y2));
  // On refusal or silence the cached corner keeps its old value.
  if (!command.exchange()) {
    log_line(error, "Unable to set " + what);
    return false;
  }
  // Stores what was sent, not what was asked: set_roi_x1(120, 1, true, false, true) has ROI 0
  // exclusive off, so it sends and stores 0 and logs ROI0_EXCLUSIVE X1=0.
  regions[type]->*coordinate = sent;
  log_line(info, what + "=" + std::to_string(regions[type]->*coordinate));
  return true;
}

// Whether the factor reaches the wire as a positive 16.16 value: not a NaN, an infinity, zero,
// a negative number, or one so small that it truncates to 0.
bool positive_16_16(float factor) {
  // Examples: 2.0 scales to 131072 and passes; 1e-6 scales to about 0.066 and fails; NaN and
  // infinity fail isfinite, and 0 or a negative factor fails the bound.
  const double scaled = static_cast<double>(factor) * 65536.0;
  return std::isfinite(scaled) && scaled >= 1.0;
}

// The zoom factor in 16.16 fixed point, kept within the wire's unsigned 32-bit field: one beyond
// the field counts as its largest value.
double scaled_16_16(float factor) {
  // Example: 70000 scales to about 4.59e9, beyond 4294967295, so it becomes 4294967295; smaller
  // factors pass unchanged.
  const double scaled = static_cast<double>(factor) * 65536.0;
  return std::min(scaled, static_cast<double>(std::numeric_limits<uint32_t>::max()));
}

}  // namespace

uint32_t CameraCommand_Uart::get_roi_x1(int type) {
  // The Step holds this caller's turn across the read and the field lookup, so another thread's
  // exchange cannot change the region in between.
  const Step step(*this);
  // Same order as kRegionMessages: ROI 0 inclusive, ROI 0 exclusive, ROI 1 inclusive, ROI 1
  // exclusive.
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return get_coordinate(*this, type, regions, &Region::x1);
}

uint32_t CameraCommand_Uart::get_roi_x2(int type) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return get_coordinate(*this, type, regions, &Region::x2);
}

uint32_t CameraCommand_Uart::get_roi_y1(int type) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return get_coordinate(*this, type, regions, &Region::y1);
}

uint32_t CameraCommand_Uart::get_roi_y2(int type) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return get_coordinate(*this, type, regions, &Region::y2);
}

bool CameraCommand_Uart::set_roi_x1(int value, int type, bool roi1_inclusive_on,
                                    bool roi0_exclusive_on, bool roi1_exclusive_on) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return set_coordinate(*this, value, type,
                        {roi1_inclusive_on, roi0_exclusive_on, roi1_exclusive_on}, regions,
                        &Region::x1, "X1");
}

bool CameraCommand_Uart::set_roi_x2(int value, int type, bool roi1_inclusive_on,
                                    bool roi0_exclusive_on, bool roi1_exclusive_on) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return set_coordinate(*this, value, type,
                        {roi1_inclusive_on, roi0_exclusive_on, roi1_exclusive_on}, regions,
                        &Region::x2, "X2");
}

bool CameraCommand_Uart::set_roi_y1(int value, int type, bool roi1_inclusive_on,
                                    bool roi0_exclusive_on, bool roi1_exclusive_on) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return set_coordinate(*this, value, type,
                        {roi1_inclusive_on, roi0_exclusive_on, roi1_exclusive_on}, regions,
                        &Region::y1, "Y1");
}

bool CameraCommand_Uart::set_roi_y2(int value, int type, bool roi1_inclusive_on,
                                    bool roi0_exclusive_on, bool roi1_exclusive_on) {
  const Step step(*this);
  Region* const regions[4] = {&_roi0Inclusive, &_roi0Exclusive, &_roi1Inclusive, &_roi1Exclusive};
  return set_coordinate(*this, value, type,
                        {roi1_inclusive_on, roi0_exclusive_on, roi1_exclusive_on}, regions,
                        &Region::y2, "Y2");
}

bool CameraCommand_Uart::set_zoom(ZoomParameters* zoom) {
  const Step step(*this);
  if (zoom == nullptr) return false;
  // Checked before anything is sent, so a bad factor changes neither the method nor the zoom.
  if (!positive_16_16(zoom->factor)) {
    char factorText[64];
    std::snprintf(factorText, sizeof factorText, "%g", static_cast<double>(zoom->factor));
    log_line(error, std::string("Unable to set zoom: factor ") + factorText +
                        " is not a finite number of at least 1/65536");
    return false;
  }
  // The method goes as its own request first; if the zoom frame after it fails, the camera and
  // _zoomMethod already have the new method.
  if (!send_u8(*this, MSG_ID_SET_ZOOM_METHOD, zoom->method)) {
    log_line(error, "Unable to set zoom method");
    return false;
  }
  _zoomMethod = zoom->method;
  log_line(info, "Zoom method=" + decimal(zoom->method));

  // The caller's record stays as given, so sending it again sends the same zoom.
  const double scaled = scaled_16_16(zoom->factor);
  // Example: 1.5 gives exactly 98304; any fraction of a step is dropped, so 65536.7 goes as 65536.
  const uint32_t fixed = static_cast<uint32_t>(scaled);  // truncated toward zero
  uint8_t* payload = begin_request(MSG_ID_SET_ZOOM);
  put_u32(payload, 0, fixed);
  // The same fixed value fills the first and second fields; parse_answer reads the factor back
  // from the first.
  put_u32(payload, 4, fixed);
  put_u32(payload, 8, static_cast<uint32_t>(zoom->xCenter));
  put_u32(payload, 12, static_cast<uint32_t>(zoom->yCenter));
  if (!exchange()) {
    log_line(error, "Unable to set zoom parameters");
    return false;
  }
  // Kept in 16.16 units and not truncated, as parse_answer keeps the raw field; get_zoom divides
  // by 65536 to give a factor back.
  _zoomFactor = static_cast<float>(scaled);
  _zoomXCenter = static_cast<uint32_t>(zoom->xCenter);
  _zoomYCenter = static_cast<uint32_t>(zoom->yCenter);
  char factorText[64];
  std::snprintf(factorText, sizeof factorText, "%f", static_cast<double>(_zoomFactor));
  log_line(info, std::string("Zoom factor=") + factorText);
  log_line(info, "Zoom x center=" + std::to_string(zoom->xCenter));
  log_line(info, "Zoom y center=" + std::to_string(zoom->yCenter));
  return true;
}

bool CameraCommand_Uart::get_zoom(ZoomParameters* zoom) {
  const Step step(*this);
  if (zoom == nullptr) return false;
  if (!ask(*this, MSG_ID_ZOOM)) return false;
  // Example: a stored 131072 gives 2.0.
  zoom->factor = _zoomFactor / 65536.0f;
  zoom->xCenter = static_cast<int32_t>(_zoomXCenter);
  zoom->yCenter = static_cast<int32_t>(_zoomYCenter);
  zoom->method = static_cast<uint8_t>(_zoomMethod);
  return true;
}

uint32_t* CameraCommand_Uart::get_zoom_resolution(uint32_t out[2]) {
  const Step step(*this);
  if (out == nullptr) return nullptr;
  // The outcome is ignored: out is filled and returned either way, from the last accepted answer
  // or set, or whatever the fields held before.
  ask(*this, MSG_ID_ZOOM_RESOLUTION);
  out[0] = _zoomResolutionX;
  out[1] = _zoomResolutionY;
  return out;
}

bool CameraCommand_Uart::set_zoom_resolution(uint32_t x, uint32_t y) {
  const Step step(*this);
  // No range check: any two 32-bit values go on the wire at offsets 0 and 4.
  uint8_t* payload = begin_request(MSG_ID_SET_ZOOM_RESOLUTION);
  put_u32(payload, 0, x);
  put_u32(payload, 4, y);
  const bool sent = exchange();
  // Cached only on acceptance, so get_zoom_resolution after a failed exchange still shows the
  // previous pair.
  if (sent) {
    _zoomResolutionX = x;
    _zoomResolutionY = y;
  }
  return report(sent, "Zoom resolution set", "Unable to set zoom resolution");
}

}  // namespace vantorix_sdk
