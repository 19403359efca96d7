// The camera command set against the simulated camera on a pty: for every operation, what the
// camera received, what the operation returned or kept, and what it logged, with a willing
// camera and with one that refuses every request.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command/camera_command_uart.h"
#include "command_probe.h"
#include "command_set_support.h"

using namespace command_set_test;

namespace {

// ---- The table ------------------------------------------------------------------------------

struct Ctx {
  ICameraCommand& api;  // through the interface, as clients call it
  // Bound to the same object that api calls, so a call's effect on the caches shows through the
  // probe.
  CameraCommandUartProbe probe;
  // The fresh configuration that run seeds; rows for GSK, GFID, GMS, TINT and contrast type join
  // it after the result, because those operations write it back.
  Configuration& config;
  // Gives rows the camera's live state, for values such as temperatures that cannot be fixed in
  // the table.
  vantorix_sim::PtyCamera& camera;
};
using Call = std::function<std::string(Ctx&)>;

// Both fields must match exactly: the call's text result, and its log lines with the port's byte
// echoes removed.
struct Outcome {
  std::string result;
  Lines log;
};

// One operation's expectations with both a willing and a refusing camera. The name is also the
// gtest parameter name, so it must be unique and contain only letters, digits and underscores.
struct Row {
  std::string name;
  Call call;
  std::vector<Request> sent;  // with a willing camera, in order
  Outcome answered;
  Outcome refused;
  // With a refusing camera: each request of `sent` three times, unless given here.
  bool ownRefusedSent = false;
  std::vector<Request> refusedSent;
};

// Lets gtest print a failing parameter as its name instead of its raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

// Each request is repeated three times in place (A A A B B B), because a refusing camera is asked
// three times before the operation moves on. For set_camera_parameters' five requests that gives
// fifteen.
std::vector<Request> threeTimes(const std::vector<Request>& sent) {
  std::vector<Request> out;
  for (const Request& r : sent) out.insert(out.end(), 3, r);
  return out;
}

// ownRefusedSent stays false here, so the refusing run expects threeTimes(sent).
Row row(std::string name, Call call, std::vector<Request> sent, Outcome answered, Outcome refused) {
  Row r;
  r.name = std::move(name);
  r.call = std::move(call);
  r.sent = std::move(sent);
  r.answered = std::move(answered);
  r.refused = std::move(refused);
  return r;
}

// For operations that stop at their first refusal: set_zoom never sends SET_ZOOM once its method
// is refused, and a region setter never sends its set once the region read fails.
Row withRefusedSent(Row r, std::vector<Request> sent) {
  r.ownRefusedSent = true;
  r.refusedSent = std::move(sent);
  return r;
}

// Sends nothing, whatever the camera does.
Row local(std::string name, Call call, Outcome outcome) {
  // The sent list is empty, so threeTimes of it is empty too, and the refusing run also expects
  // nothing on the wire.
  return row(std::move(name), std::move(call), {}, outcome, outcome);
}

// Asks with an all-zero payload and logs nothing.
Row getter(std::string name, Call call, uint32_t id, std::string answered, std::string refused) {
  // The refused text is whatever the object still holds when no answer comes back: a constructor
  // value, a configuration value, or an output buffer left as the caller filled it.
  return row(std::move(name), std::move(call), {req(id)}, {answered, {}}, {refused, {}});
}

// One request, one fixed text for each outcome.
Row setter(std::string name, Call call, Request sent, std::string answered, std::string done,
           std::string refused, std::string failed) {
  // The willing run expects exactly one info line and the refusing run exactly one error line,
  // with the request sent three times.
  return row(std::move(name), std::move(call), {std::move(sent)}, {answered, {inf(done)}},
             {refused, {err(failed)}});
}

// Joined in x1 x2 y1 y2 order, as the probe returns them.
std::string region(const CameraCommandUartProbe::Region& r) {
  return join(r[0], r[1], r[2], r[3]);
}

// Every lambda turns its result and the side effects it checks into text, so one string comparison
// covers them all.
std::vector<Row> rows() {
  // The seeded camera's fpgaVersion 0x0203 and riscvVersion 0x0105 packed as (0x0203 << 16) |
  // 0x0105.
  const uint32_t firmware = 0x02030105;
  return {
      local("reserved_0", [](Ctx& c) { return text(c.api.reserved_0()); }, {"1", {}}),
      row("set_camera_parameters",
          [](Ctx& c) {
            // A refused run sends all five requests three times each, logs five errors, keeps GSK
            // at the seeded 2000000 and leaves the flip cache at 0.
            const auto result = c.api.set_camera_parameters();
            return join(result, c.config.GSK, c.probe.horizontalFlip());
          },
          {req(MSG_ID_SET_GSK, le32(2000000)), req(MSG_ID_SET_GFID, le32(1700000)),
           req(MSG_ID_SET_GMS, le32(2500000)), req(MSG_ID_SET_INTEGRATION_TIME, le32(90)),
           req(MSG_ID_SET_HORIZONTAL_FLIP, {1})},
          {"1 2000000 1",
           {inf("gsk=2000000"), inf("gfid=1700000"), inf("gms=2500000"), inf("integration_time=90"),
            inf("Horizontal flip status set")}},
          {"0 2000000 0",
           {err("Unable to set gsk old value=2000000"), err("Unable to set gfid old value=1700000"),
            err("Unable to set gms old value=2500000"),
            err("Unable to set integration_time old value=90"),
            err("Unable to set horizontal flip status")}}),
      getter(
          "get_firmware_version",
          [](Ctx& c) {
            uint32_t word = 0;
            // Checks that the returned pointer is the caller's word. A refused read still returns
            // it, with the word left at 0.
            const uint32_t* out = c.api.get_firmware_version(&word);
            return join(out == &word ? "out" : "other", word);
          },
          MSG_ID_FIRMWARE_VERSION, join("out", firmware), "out 0"),
      local("get_firmware_version_null",
            [](Ctx& c) { return text(c.api.get_firmware_version(nullptr) == nullptr); }, {"1", {}}),
      getter(
          "update_status",
          [](Ctx& c) {
            // One STATUS answer fills four caches. 98304 is the seeded gamma 0x18000; refused, all
            // four stay 0, since a fresh object has no earlier status.
            const bool ok = c.api.update_status();
            return join(ok, c.probe.clhe(), c.probe.gamma(), c.probe.nucMode(), c.probe.polarity());
          },
          MSG_ID_STATUS, "1 1234 98304 2 1", "0 0 0 0 0"),
      getter(
          "get_roi_x1_type0", [](Ctx& c) { return text(c.api.get_roi_x1(0)); },
          MSG_ID_ROI0_INCLUSIVE, "5", "0"),
      getter(
          "get_roi_x2_type1", [](Ctx& c) { return text(c.api.get_roi_x2(1)); },
          MSG_ID_ROI0_EXCLUSIVE, "20", "0"),
      getter(
          "get_roi_y1_type2", [](Ctx& c) { return text(c.api.get_roi_y1(2)); },
          MSG_ID_ROI1_INCLUSIVE, "70", "0"),
      getter(
          "get_roi_y2_type3", [](Ctx& c) { return text(c.api.get_roi_y2(3)); },
          MSG_ID_ROI1_EXCLUSIVE, "120", "0"),
      local("get_roi_x1_type4", [](Ctx& c) { return text(c.api.get_roi_x1(4)); }, {"0", {}}),
      local("get_roi_y2_type_negative", [](Ctx& c) { return text(c.api.get_roi_y2(-1)); },
            {"0", {}}),
      getter(
          "get_serial_number", [](Ctx& c) { return text(c.api.get_serial_number()); },
          MSG_ID_SERIAL_NUMBER, "20231", "0"),
      getter(
          "get_sensor_serial_number", [](Ctx& c) { return text(c.api.get_sensor_serial_number()); },
          MSG_ID_SENSOR_SERIAL_NUMBER, "771042", "0"),
      local("reserved_10", [](Ctx& c) { return text(c.api.reserved_10()); }, {"1", {}}),
      getter(
          "get_temperature",
          [](Ctx& c) {
            // Filled with -5 so a refused read can be seen to leave the buffer untouched.
            float out[2] = {-5.0f, -5.0f};
            const bool ok = c.api.get_temperature(out);
            // The camera's temperatures drift; compare with what it answered.
            uint32_t sensor = 0, fpga = 0;
            // Read after the call, so the comparison uses the temperatures the camera holds now.
            c.camera.withCamera([&](vantorix_sim::SimulatedCamera& cam) {
              sensor = cam.state().sensorTemperature;
              fpga = cam.state().fpgaTemperature;
            });
            // Equality holds only when the object returned the camera's integer readings converted
            // to float. Otherwise the numbers themselves go into the result, so a failing row
            // shows them.
            if (ok && out[0] == static_cast<float>(sensor) && out[1] == static_cast<float>(fpga)) {
              return join(ok, "sensor,fpga");
            }
            return join(ok, out[0], out[1]);
          },
          MSG_ID_TEMPERATURE, "1 sensor,fpga", "0 -5 -5"),
      local("get_temperature_null", [](Ctx& c) { return text(c.api.get_temperature(nullptr)); },
            {"0", {}}),
      getter(
          "get_operating_time",
          [](Ctx& c) {
            // Answered order is operating minutes, then startups: 12345 and 17 from the seed. A
            // refused read leaves both 7s.
            uint32_t out[2] = {7, 7};
            const bool ok = c.api.get_operating_time(out);
            return join(ok, out[0], out[1]);
          },
          MSG_ID_OPERATING_TIME, "1 12345 17", "0 7 7"),
      getter(
          "get_width", [](Ctx& c) { return text(c.api.get_width()); }, MSG_ID_RESOLUTION, "640",
          "1024"),
      getter(
          "get_height", [](Ctx& c) { return text(c.api.get_height()); }, MSG_ID_RESOLUTION, "480",
          "768"),
      getter(
          "get_gsk",
          [](Ctx& c) {
            // An answered SETTINGS read also writes the configuration, so 2200000 appears twice.
            // Refused, the result falls back to the configuration's seeded 2000000.
            const auto result = c.api.get_gsk();
            return join(result, c.config.GSK);
          },
          MSG_ID_SETTINGS, "2200000 2200000", "2000000 2000000"),
      row("set_gsk",
          [](Ctx& c) {
            // The configuration follows only an accepted set. The refused log names the old value
            // that was kept.
            const auto result = c.api.set_gsk(2170000);
            return join(result, c.config.GSK);
          },
          {req(MSG_ID_SET_GSK, le32(2170000))}, {"1 2170000", {inf("gsk=2170000")}},
          {"0 2000000", {err("Unable to set gsk old value=2000000")}}),
      row("set_gfid",
          [](Ctx& c) {
            const auto result = c.api.set_gfid(1750000);
            return join(result, c.config.GFID);
          },
          {req(MSG_ID_SET_GFID, le32(1750000))}, {"1 1750000", {inf("gfid=1750000")}},
          {"0 1700000", {err("Unable to set gfid old value=1700000")}}),
      row("set_gms",
          [](Ctx& c) {
            const auto result = c.api.set_gms(2600000);
            return join(result, c.config.GMS);
          },
          {req(MSG_ID_SET_GMS, le32(2600000))}, {"1 2600000", {inf("gms=2600000")}},
          {"0 2500000", {err("Unable to set gms old value=2500000")}}),
      getter(
          "get_gfid",
          [](Ctx& c) {
            const auto result = c.api.get_gfid();
            return join(result, c.config.GFID);
          },
          MSG_ID_SETTINGS, "1800000 1800000", "1700000 1700000"),
      getter(
          "get_gms",
          [](Ctx& c) {
            const auto result = c.api.get_gms();
            return join(result, c.config.GMS);
          },
          MSG_ID_SETTINGS, "2700000 2700000", "2500000 2500000"),
      getter(
          "get_integration_time",
          [](Ctx& c) {
            const auto result = c.api.get_integration_time();
            return join(result, c.config.TINT);
          },
          MSG_ID_SETTINGS, "100 100", "90 90"),
      row("set_integration_time",
          [](Ctx& c) {
            const auto result = c.api.set_integration_time(120);
            return join(result, c.config.TINT);
          },
          {req(MSG_ID_SET_INTEGRATION_TIME, le32(120))}, {"1 120", {inf("integration_time=120")}},
          {"0 90", {err("Unable to set integration_time old value=90")}}),
      getter(
          "is_bpr_enabled", [](Ctx& c) { return text(c.api.is_bpr_enabled()); }, MSG_ID_SETTINGS,
          "1", "0"),
      setter(
          "enable_bpr",
          [](Ctx& c) {
            const auto result = c.api.enable_bpr(true);
            return join(result, c.probe.bprOn());
          },
          req(MSG_ID_ENABLE_BPR, {1}), "1 1", "BPR enabled", "0 0", "Unable to enable BPR"),
      setter(
          "enable_bpr_off",
          [](Ctx& c) {
            // The log line still says "BPR enabled"; only the payload byte and the cache follow
            // the argument.
            const auto result = c.api.enable_bpr(false);
            return join(result, c.probe.bprOn());
          },
          req(MSG_ID_ENABLE_BPR, {0}), "1 0", "BPR enabled", "0 0", "Unable to enable BPR"),
      getter(
          "is_offset_enabled", [](Ctx& c) { return text(c.api.is_offset_enabled()); },
          MSG_ID_SETTINGS, "1", "0"),
      setter(
          "enable_offset",
          [](Ctx& c) {
            const auto result = c.api.enable_offset(true);
            return join(result, c.probe.offsetOn());
          },
          req(MSG_ID_ENABLE_OFFSET, {1}), "1 1", "OFFSET correction enabled", "0 0",
          "Unable to enable OFFSET correction"),
      getter(
          "is_gain_enabled", [](Ctx& c) { return text(c.api.is_gain_enabled()); }, MSG_ID_SETTINGS,
          "1", "0"),
      setter(
          "enable_gain",
          [](Ctx& c) {
            const auto result = c.api.enable_gain(true);
            return join(result, c.probe.gainOn());
          },
          req(MSG_ID_ENABLE_GAIN, {1}), "1 1", "Gain correction enabled", "0 0",
          "Unable to enable Gain correction"),
      getter(
          "get_horizontal_flip", [](Ctx& c) { return text(c.api.get_horizontal_flip()); },
          MSG_ID_HORIZONTAL_FLIP, "1", "0"),
      setter(
          "set_horizontal_flip",
          [](Ctx& c) {
            const auto result = c.api.set_horizontal_flip(true);
            return join(result, c.probe.horizontalFlip());
          },
          req(MSG_ID_SET_HORIZONTAL_FLIP, {1}), "1 1", "Horizontal flip status set", "0 0",
          "Unable to set horizontal flip status"),
      getter(
          "get_vertical_flip", [](Ctx& c) { return text(c.api.get_vertical_flip()); },
          MSG_ID_VERTICAL_FLIP, "1", "0"),
      setter(
          "set_vertical_flip",
          [](Ctx& c) {
            const auto result = c.api.set_vertical_flip(true);
            return join(result, c.probe.verticalFlip());
          },
          req(MSG_ID_SET_VERTICAL_FLIP, {1}), "1 1", "Vertical flip status set", "0 0",
          "Unable to set vertical flip status"),
      getter(
          "get_vignetting_correction",
          [](Ctx& c) { return text(c.api.get_vignetting_correction()); },
          MSG_ID_VIGNETTING_CORRECTION, "1", "0"),
      setter(
          "set_vignetting_correction",
          [](Ctx& c) {
            const auto result = c.api.set_vignetting_correction(true);
            return join(result, c.probe.vignettingCorrection());
          },
          req(MSG_ID_SET_VIGNETTING_CORRECTION, {1}), "1 1", "Vignetting correction status set",
          "0 0", "Unable to set vignetting correction status"),
      getter(
          "get_column_correction", [](Ctx& c) { return text(c.api.get_column_correction()); },
          MSG_ID_COLUMN_CORRECTION, "1", "0"),
      setter(
          "set_column_correction",
          [](Ctx& c) {
            const auto result = c.api.set_column_correction(true);
            return join(result, c.probe.columnCorrection());
          },
          req(MSG_ID_SET_COLUMN_CORRECTION, {1}), "1 1", "Column correction status set", "0 0",
          "Unable to set column correction status"),
      setter(
          "set_test_pattern",
          [](Ctx& c) {
            const auto result = c.api.set_test_pattern(true);
            return join(result, c.probe.testPattern());
          },
          req(MSG_ID_SET_TEST_PATTERN, {1}), "1 1", "Test pattern status set", "0 0",
          "Unable to set pattern status"),
      getter(
          "get_test_pattern", [](Ctx& c) { return text(c.api.get_test_pattern()); },
          MSG_ID_TEST_PATTERN, "1", "0"),
      setter(
          "set_sdi_output",
          [](Ctx& c) {
            const auto result = c.api.set_sdi_output(true);
            return join(result, c.probe.sdiOutput());
          },
          req(MSG_ID_SET_SDI_OUTPUT, {1}), "1 1", "SDI output status set", "0 0",
          "Unable to set SDI output status"),
      getter(
          "get_sdi_output", [](Ctx& c) { return text(c.api.get_sdi_output()); }, MSG_ID_SDI_OUTPUT,
          "1", "0"),
      setter(
          "set_parallel_output",
          [](Ctx& c) {
            const auto result = c.api.set_parallel_output(true);
            return join(result, c.probe.parallelOutput());
          },
          req(MSG_ID_SET_PARALLEL_OUTPUT, {1}), "1 1", "Parallel output status set", "0 0",
          "Unable to set parallel output status"),
      getter(
          "get_parallel_output", [](Ctx& c) { return text(c.api.get_parallel_output()); },
          MSG_ID_PARALLEL_OUTPUT, "1", "0"),
      setter(
          "set_mipi_output",
          [](Ctx& c) {
            const auto result = c.api.set_mipi_output(true);
            return join(result, c.probe.mipiOutput());
          },
          req(MSG_ID_SET_MIPI_OUTPUT, {1}), "1 1", "MIPI output status set", "0 0",
          "Unable to set MIPI output status"),
      getter(
          "get_mipi_output", [](Ctx& c) { return text(c.api.get_mipi_output()); },
          MSG_ID_MIPI_OUTPUT, "1", "0"),
      setter(
          "set_frame_rate",
          [](Ctx& c) {
            // The frame rate goes out as a 32-bit field, while the cache reads back as a byte.
            const auto result = c.api.set_frame_rate(30);
            return join(result, c.probe.frameRate());
          },
          req(MSG_ID_SET_FRAME_RATE, le32(30)), "1 30", "Frame rate value set", "0 0",
          "Unable to set frame rate value"),
      getter(
          "get_frame_rate", [](Ctx& c) { return text(c.api.get_frame_rate()); }, MSG_ID_FRAME_RATE,
          "50", "0"),
      setter(
          "set_video_output",
          [](Ctx& c) {
            const auto result = c.api.set_video_output(1);
            return join(result, c.probe.videoOutput());
          },
          req(MSG_ID_SET_VIDEO_OUTPUT, {1}), "1 1", "Video output value set", "0 0",
          "Unable to set video output value"),
      getter(
          "get_video_output", [](Ctx& c) { return text(c.api.get_video_output()); },
          MSG_ID_VIDEO_OUTPUT, "2", "0"),
      setter(
          "set_baudrate",
          [](Ctx& c) {
            // The speed and a flag byte of 1 go in one request; the cache then holds 921600.
            const auto result = c.api.set_baudrate(921600, true);
            return join(result, c.probe.cameraBaudRate());
          },
          req(MSG_ID_SET_BAUDRATE, cat({le32(921600), {1}})), "1 921600",
          "mavlink baudrate value set", "0 0", "Unable to set mavlink baudrate value"),
      setter(
          "set_edge_correction",
          [](Ctx& c) {
            // The call gives type, gain and threshold1. The request carries gain 500, threshold1
            // 60, a threshold2 of 100, then the type byte 3, and the cache holds all four.
            const bool ok = c.api.set_edge_correction(3, 500, 60);
            const EdgeCorrection e = c.probe.edgeCorrection();
            return join(ok, e.type, e.gain, e.threshold1, e.threshold2);
          },
          req(MSG_ID_SET_EDGE_CORRECTION, cat({le32(500), le32(60), le32(100), {3}})),
          "1 3 500 60 100", "Edge correction values set", "0 0 0 0 0",
          "Unable to set edge correction values"),
      getter(
          "get_edge_correction",
          [](Ctx& c) {
            // Returned by value. Refused, all four fields come back 0 from the fresh object's
            // cache.
            const EdgeCorrection e = c.api.get_edge_correction();
            return join(e.type, e.gain, e.threshold1, e.threshold2);
          },
          MSG_ID_EDGE_CORRECTION, "2 300 50 90", "0 0 0 0"),
      local("get_image_frequency", [](Ctx& c) { return text(c.api.get_image_frequency()); },
            {"0", {err("Unable to get image_frequency for this firmware")}}),
      local("set_image_frequency", [](Ctx& c) { return text(c.api.set_image_frequency(25)); },
            {"0", {err("Unable to set image_frequency for this firmware")}}),
      withRefusedSent(row("set_zoom",
                          [](Ctx& c) {
                            // Factor 1.5 goes out as 98304 (1.5 × 65536) in each of the first two
                            // words. The -20 centre goes as its 32-bit two's-complement pattern.
                            ZoomParameters zoom{1.5f, 100, -20, 1};
                            const bool ok = c.api.set_zoom(&zoom);
                            // zoom.factor is read back to show that the caller's record stays 1.5
                            // with either camera.
                            return join(ok, zoom.factor, c.probe.zoomFactor(), c.probe.zoomMethod(),
                                        c.probe.zoomXCenter(), c.probe.zoomYCenter());
                          },
                          {req(MSG_ID_SET_ZOOM_METHOD, {1}),
                           req(MSG_ID_SET_ZOOM, cat({le32(98304), le32(98304), le32(100),
                                                     le32(static_cast<uint32_t>(-20))}))},
                          {"1 1.5 98304 1 100 -20",
                           {inf("Zoom method=1"), inf("Zoom factor=98304.000000"),
                            inf("Zoom x center=100"), inf("Zoom y center=-20")}},
                          {"0 1.5 0 0 0 0", {err("Unable to set zoom method")}}),
                      threeTimes({req(MSG_ID_SET_ZOOM_METHOD, {1})})),
      local("set_zoom_null", [](Ctx& c) { return text(c.api.set_zoom(nullptr)); }, {"0", {}}),
      getter(
          "get_zoom",
          [](Ctx& c) {
            // Prefilled with 9s to show that a refused read writes none of the fields. Answered,
            // the seeded factor 0x28000 comes back as 2.5.
            ZoomParameters zoom{9.0f, 9, 9, 9};
            const bool ok = c.api.get_zoom(&zoom);
            return join(ok, zoom.factor, zoom.xCenter, zoom.yCenter, zoom.method);
          },
          MSG_ID_ZOOM, "1 2.5 100 -20 1", "0 9 9 9 9"),
      local("get_zoom_null", [](Ctx& c) { return text(c.api.get_zoom(nullptr)); }, {"0", {}}),
      getter(
          "get_zoom_resolution",
          [](Ctx& c) {
            // Returns the caller's array either way. Refused, both entries become 0 from the empty
            // cache, unlike get_operating_time, which leaves its 7s.
            uint32_t out[2] = {7, 7};
            const uint32_t* p = c.api.get_zoom_resolution(out);
            return join(p == out ? "out" : "other", out[0], out[1]);
          },
          MSG_ID_ZOOM_RESOLUTION, "out 800 600", "out 0 0"),
      setter(
          "set_zoom_resolution",
          [](Ctx& c) {
            // Both sizes go in one request of two 32-bit words; refused, the caches stay 0.
            const bool ok = c.api.set_zoom_resolution(1024, 768);
            return join(ok, c.probe.zoomResolutionX(), c.probe.zoomResolutionY());
          },
          req(MSG_ID_SET_ZOOM_RESOLUTION, cat({le32(1024), le32(768)})), "1 1024 768",
          "Zoom resolution set", "0 0 0", "Unable to set zoom resolution"),
      getter(
          "get_contrast_type",
          [](Ctx& c) {
            // Answered, the camera's 1 goes into the configuration. Refused, the result is 0 and
            // the configuration also reads 0 rather than the seeded 3.
            const auto result = c.api.get_contrast_type();
            return join(result, c.config.contrastType);
          },
          MSG_ID_CONTRAST_TYPE, "1 1", "0 0"),
      row("set_contrast_type",
          [](Ctx& c) {
            // A refused set keeps the configuration's 3 and names it in the error.
            const auto result = c.api.set_contrast_type(2);
            return join(result, c.config.contrastType);
          },
          {req(MSG_ID_SET_CONTRAST_TYPE, {2})}, {"1 2", {inf("ContrastType=2")}},
          {"0 3", {err("Unable to set contrast type=3")}}),
      row("set_color_lut",
          [](Ctx& c) {
            const auto result = c.api.set_color_lut(3);
            return join(result, c.probe.colorLut());
          },
          {req(MSG_ID_SET_COLOR_LUT, le32(3))}, {"1 3", {inf("Color LUT=3")}},
          {"0 0", {err("Unable to set color LUT")}}),
      getter(
          "get_color_lut", [](Ctx& c) { return text(c.api.get_color_lut()); }, MSG_ID_COLOR_LUT,
          "7", "0"),
      getter(
          "get_ahc_gain_limitation",
          [](Ctx& c) {
            // Two bytes: black limit then white limit, seeded as 10 and 245. Refused, the 1s stay.
            uint8_t out[2] = {1, 1};
            const bool ok = c.api.get_ahc_gain_limitation(out);
            return join(ok, out[0], out[1]);
          },
          MSG_ID_AHC_GAIN_LIMITATION, "1 10 245", "0 1 1"),
      row("set_ahc_gain_limitation",
          [](Ctx& c) {
            // Both limits go in one two-byte request; the willing run logs a line for each.
            const bool ok = c.api.set_ahc_gain_limitation(20, 200);
            return join(ok, c.probe.ahcBlackLimit(), c.probe.ahcWhiteLimit());
          },
          {req(MSG_ID_SET_AHC_GAIN_LIMITATION, {20, 200})},
          {"1 20 200", {inf("AHC black gain limitation=20"), inf("AHC white gain limitation=200")}},
          {"0 0 0", {err("Unable to set AHC gains limitation")}}),
      getter(
          "get_lut_temporal_filter", [](Ctx& c) { return text(c.api.get_lut_temporal_filter()); },
          MSG_ID_LUT_TEMPORAL_FILTER, "3", "0"),
      row("set_lut_temporal_filter",
          [](Ctx& c) {
            const auto result = c.api.set_lut_temporal_filter(5);
            return join(result, c.probe.lutTemporalFilter());
          },
          {req(MSG_ID_SET_LUT_TEMPORAL_FILTER, {5})}, {"1 5", {inf("LUT temporal filter=5")}},
          {"0 0", {err("Unable to set LUT temporal filter")}}),
      getter(
          "get_aux_state", [](Ctx& c) { return text(c.api.get_aux_state()); }, MSG_ID_AUX_STATE,
          "4", "0"),
      getter(
          "check_connection",
          [](Ctx& c) {
            // The state starts at 9 so that a refused check is seen to leave it alone.
            uint8_t state = 9;
            const bool ok = c.api.check_connection(&state);
            return join(ok, state);
          },
          MSG_ID_CAMERA_CHECK, "1 1", "0 9"),
      local("check_connection_null", [](Ctx& c) { return text(c.api.check_connection(nullptr)); },
            {"0", {}}),
      getter(
          "ping", [](Ctx& c) { return text(c.api.ping()); }, MSG_ID_CAMERA_CHECK, "1", "0"),
      getter(
          "get_gamma", [](Ctx& c) { return text(c.api.get_gamma()); }, MSG_ID_STATUS, "98304", "0"),
      row("set_gamma",
          [](Ctx& c) {
            // The expected results show that an accepted set_gamma leaves the cached gamma at 0
            // and logs nothing with either camera.
            const auto result = c.api.set_gamma(98304);
            return join(result, c.probe.gamma());
          },
          {req(MSG_ID_SET_GAMMA, le32(98304))}, {"1 0", {}}, {"0 0", {}}),
      getter(
          "get_clhe", [](Ctx& c) { return text(c.api.get_clhe()); }, MSG_ID_STATUS, "1234", "0"),
      row("set_clhe",
          [](Ctx& c) {
            // Unlike set_gamma, an accepted set_clhe moves the cache to 4321.
            const auto result = c.api.set_clhe(4321);
            return join(result, c.probe.clhe());
          },
          {req(MSG_ID_SET_CLHE, le32(4321))}, {"1 4321", {inf("CLHE value=4321")}},
          {"0 0", {err("Unable to set CLHE value")}}),
      getter(
          "get_polarity", [](Ctx& c) { return text(c.api.get_polarity()); }, MSG_ID_STATUS, "1",
          "0"),
      setter(
          "set_polarity",
          [](Ctx& c) {
            const auto result = c.api.set_polarity(true);
            return join(result, c.probe.polarity());
          },
          req(MSG_ID_SET_POLARITY, {1}), "1 1", "Invert polarity enabled", "0 0",
          "Unable to set invert polarity"),
      setter(
          "set_polarity_off",
          [](Ctx& c) {
            const auto result = c.api.set_polarity(false);
            return join(result, c.probe.polarity());
          },
          req(MSG_ID_SET_POLARITY, {0}), "1 0", "Invert polarity enabled", "0 0",
          "Unable to set invert polarity"),
      // A region setter on a fresh object reads the region first, so that the other three
      // coordinates go as the camera has them; a camera that does not give them gets no set.
      withRefusedSent(
          row("set_roi_x1_type1_switched_off",
              [](Ctx& c) {
                // Types map in order: 0 to ROI0_INCLUSIVE, 1 to ROI0_EXCLUSIVE, 2 to
                // ROI1_INCLUSIVE, 3 to ROI1_EXCLUSIVE. Type 1 with these flags is switched off, so
                // 0 goes in place of 100.
                const bool ok = c.api.set_roi_x1(100, 1, true, false, true);
                return join(ok, region(c.probe.roi0Exclusive()));
              },
              {req(MSG_ID_ROI0_EXCLUSIVE), req(MSG_ID_SET_ROI0_EXCLUSIVE, u16s({0, 20, 30, 40}))},
              {"1 0 20 30 40", {inf("ROI0_EXCLUSIVE X1=0")}},
              {"0 0 0 0 0",
               {err("Unable to set ROI0_EXCLUSIVE X1: the region's other corners could not be "
                    "read")}}),
          threeTimes({req(MSG_ID_ROI0_EXCLUSIVE)})),
      withRefusedSent(
          row("set_roi_x2_type0_has_no_switch",
              [](Ctx& c) {
                // Type 0 has no switch, so 600 goes with all flags false. The other corners 5, 5
                // and 475 come from the region read just before.
                const bool ok = c.api.set_roi_x2(600, 0, false, false, false);
                return join(ok, region(c.probe.roi0Inclusive()));
              },
              {req(MSG_ID_ROI0_INCLUSIVE), req(MSG_ID_SET_ROI0_INCLUSIVE, u16s({5, 600, 5, 475}))},
              {"1 5 600 5 475", {inf("ROI0_INCLUSIVE X2=600")}},
              {"0 0 0 0 0",
               {err("Unable to set ROI0_INCLUSIVE X2: the region's other corners could not be "
                    "read")}}),
          threeTimes({req(MSG_ID_ROI0_INCLUSIVE)})),
      withRefusedSent(
          row("set_roi_y1_type2",
              [](Ctx& c) {
                // Y1 replaces the third value, so the seeded 50 60 70 80 goes back as 50 60 200
                // 80.
                const bool ok = c.api.set_roi_y1(200, 2, true, false, false);
                return join(ok, region(c.probe.roi1Inclusive()));
              },
              {req(MSG_ID_ROI1_INCLUSIVE), req(MSG_ID_SET_ROI1_INCLUSIVE, u16s({50, 60, 200, 80}))},
              {"1 50 60 200 80", {inf("ROI1_INCLUSIVE Y1=200")}},
              {"0 0 0 0 0",
               {err("Unable to set ROI1_INCLUSIVE Y1: the region's other corners could not be "
                    "read")}}),
          threeTimes({req(MSG_ID_ROI1_INCLUSIVE)})),
      withRefusedSent(
          row("set_roi_y2_type3",
              [](Ctx& c) {
                // Y2 replaces the fourth value, so the seeded 90 100 110 120 goes back as 90 100
                // 110 300.
                const bool ok = c.api.set_roi_y2(300, 3, false, false, true);
                return join(ok, region(c.probe.roi1Exclusive()));
              },
              {req(MSG_ID_ROI1_EXCLUSIVE),
               req(MSG_ID_SET_ROI1_EXCLUSIVE, u16s({90, 100, 110, 300}))},
              {"1 90 100 110 300", {inf("ROI1_EXCLUSIVE Y2=300")}},
              {"0 0 0 0 0",
               {err("Unable to set ROI1_EXCLUSIVE Y2: the region's other corners could not be "
                    "read")}}),
          threeTimes({req(MSG_ID_ROI1_EXCLUSIVE)})),
      // Beyond the 16-bit field: refused, where it would arrive wrapped round to 12.
      local("set_roi_x1_beyond_16_bits",
            [](Ctx& c) {
              // The range check stops 65548 before any exchange, so not even the region read is
              // sent, and the cached region stays all zero.
              const bool ok = c.api.set_roi_x1(65536 + 12, 0, false, false, false);
              return join(ok, region(c.probe.roi0Inclusive()));
            },
            {"0 0 0 0 0", {err("Unable to set ROI0_INCLUSIVE X1: 65548 is outside 0 to 65535")}}),
      local("set_roi_y2_type7",
            [](Ctx& c) { return text(c.api.set_roi_y2(10, 7, true, true, true)); }, {"0", {}}),
      setter(
          "request_nuc", [](Ctx& c) { return text(c.api.request_nuc(1)); },
          req(MSG_ID_NUC_REQUEST, {1}), "1", "NUC requested and completed.", "0",
          "Unable to request the nuc."),
      row("set_nuc_mode",
          [](Ctx& c) {
            // A refused set names the requested mode in its error and leaves the cached mode at 0.
            const auto result = c.api.set_nuc_mode(2);
            return join(result, c.probe.nucMode());
          },
          {req(MSG_ID_NUC_MODE, {2})}, {"1 2", {inf("NUC control sent and completed.")}},
          {"0 0", {err("Unable to send the nuc mode: 2")}}),
      getter(
          "get_nuc_mode", [](Ctx& c) { return text(c.api.get_nuc_mode()); }, MSG_ID_STATUS, "1",
          "0"),
      setter(
          "set_shutter",
          [](Ctx& c) {
            const auto result = c.api.set_shutter(1);
            return join(result, c.probe.shutterPosition());
          },
          req(MSG_ID_SET_SHUTTER, {1}), "1 1", "shutter control sent and completed.", "0 0",
          "Unable to pilot shutter."),
      row("get_shutter_position",
          [](Ctx& c) {
            // Built with row rather than getter because a refused read logs an error here. The
            // position stays 9.
            uint8_t position = 9;
            const bool ok = c.api.get_shutter_position(&position);
            return join(ok, position);
          },
          {req(MSG_ID_SHUTTER_POSITION)}, {"1 1", {}},
          {"0 9", {err("Unable to get current shutter position.")}}),
  };
}

// ---- Running a row ----------------------------------------------------------------------------

class CommandSetTest : public ::testing::TestWithParam<Row> {
 protected:
  // One link per test. The pty camera and the port stay open across both runs, and run reseeds the
  // camera between them.
  void SetUp() override { ASSERT_TRUE(link.open()); }

  // What one run leaves: the call's text, its log without port echoes, and the requests the camera
  // decoded.
  struct Run {
    std::string result;
    Lines log;
    std::vector<Request> sent;
  };

  // A fresh command object and configuration against the seeded camera.
  Run run(const Call& call, const vantorix_sim::Faults& faults) {
    vantorix_sim::PtyCamera& camera = *link.camera;
    // The faults are set before the call, so the run's first request already meets the chosen
    // camera.
    camera.setFaults(faults);
    // Reseeded on each run so that the willing run's accepted sets do not carry into the refusing
    // run.
    camera.withCamera([](vantorix_sim::SimulatedCamera& cam) { seed(cam.state()); });
    Configuration config;
    seed(config);
    // A new object on each run, so caches start at their constructor values and every region
    // setter must read before it sets.
    CameraCommand_Uart command(nullptr, link.port.get(), &config, nullptr);
    Ctx ctx{command, CameraCommandUartProbe{command}, config, camera};
    // Counted before the call so that only this run's requests are compared; the log is cleared
    // for the same reason.
    const size_t before = camera.requests().size();
    log.clear();
    Run out;
    out.result = call(ctx);
    // The port's byte echoes are dropped because their number depends on the bytes read before
    // each answer's start byte.
    out.log = withoutByteEchoes(log.lines());
    out.sent = link.requestsSince(before);
    return out;
  }

  // Declared before link, so it is built before the link and destroyed after it.
  SeverityLog log;
  SimulatedLink link;
};

// A failing run shows the row's name, through PrintTo and the instance names, and the camera mode,
// through SCOPED_TRACE.
TEST_P(CommandSetTest, WillingAndRefusingCamera) {
  const Row& r = GetParam();
  {
    SCOPED_TRACE("willing camera");
    // The willing run goes first. The refusing run starts again from the seed and a new object,
    // not from the willing run's changes.
    const Run got = run(r.call, {});
    EXPECT_EQ(got.sent, r.sent);
    EXPECT_EQ(got.result, r.answered.result);
    EXPECT_EQ(got.log, r.answered.log);
  }
  {
    SCOPED_TRACE("refusing camera");
    vantorix_sim::Faults refuse;
    refuse.refuse = true;
    const Run got = run(r.call, refuse);
    // Unless the row gives its own list, a refusing camera receives each willing request three
    // times, in order.
    EXPECT_EQ(got.sent, r.ownRefusedSent ? r.refusedSent : threeTimes(r.sent));
    EXPECT_EQ(got.result, r.refused.result);
    EXPECT_EQ(got.log, r.refused.log);
  }
}

// The name generator uses row.name, so each name must be unique among the rows and be a valid test
// name.
INSTANTIATE_TEST_SUITE_P(Operations, CommandSetTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
