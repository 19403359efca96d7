#pragma once

// Shared by the command-set tests: what the simulated camera received, the library's log lines
// with their severity, and the settings the camera and the configuration start from.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "command/camera_dialect.h"
#include "command/serial_port_boost.h"
#include "log_capture.h"
#include "pty_camera.h"
#include "reference_frames.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"

namespace command_set_test {

using namespace vantorix_sdk;
using vantorix_test::Bytes;
using vantorix_test::le32;

// ---- What the test compares --------------------------------------------------------------

using Line = vantorix_test::LogLine;
using Lines = vantorix_test::LogLines;

inline Line inf(const std::string& text) {
  return {info, text};
}
inline Line err(const std::string& text) {
  return {error, text};
}

// One request as the camera received it; the payload zero-filled to its row's length.
struct Request {
  uint32_t id;
  Bytes payload;
  bool operator==(const Request& o) const { return id == o.id && payload == o.payload; }
};

inline std::ostream& operator<<(std::ostream& os, const Request& r) {
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(r.id);
  os << (entry != nullptr ? entry->name : "?") << "(" << r.id << ")";
  for (uint8_t b : r.payload) os << " " << std::hex << std::setw(2) << std::setfill('0') << +b;
  return os << std::dec;
}

inline Request req(uint32_t id, Bytes payload = {}) {
  const MavlinkMsgEntry* entry = mavlink_get_msg_entry(id);
  payload.resize(entry != nullptr ? entry->max_msg_len : payload.size(), 0);
  return {id, payload};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes u16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

inline Request decode(const Bytes& frame) {
  const uint32_t id = frame[7] | (frame[8] << 8) | (frame[9] << 16);
  return req(id, Bytes(frame.begin() + 10, frame.begin() + 10 + frame[1]));
}

// The library's log records with their severity.
class SeverityLog : public vantorix_test::LogCapture {
 public:
  Lines lines() const { return entries(); }
};

// Results as text: "1"/"0" for bools, decimal numbers, blanks between parts.
inline std::string text(bool v) {
  return v ? "1" : "0";
}
inline std::string text(const char* v) {
  return v;
}
inline std::string text(const std::string& v) {
  return v;
}
template <typename T>
std::string text(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    std::ostringstream os;
    os << v;
    return os.str();
  } else {
    return std::to_string(+v);
  }
}
template <typename... T>
std::string join(const T&... parts) {
  std::string out;
  ((out += (out.empty() ? "" : " ") + text(parts)), ...);
  return out;
}

// ---- The camera's settings while a row runs, and the configuration ------------------------

inline void seed(vantorix_sim::CameraState& s) {
  s = vantorix_sim::CameraState{};
  s.gsk = 2200000;
  s.gfid = 1800000;
  s.gms = 2700000;
  s.tint = 100;
  s.gainOn = s.offsetOn = s.bprOn = 1;
  s.horizontalFlip = s.verticalFlip = s.vignettingCorrection = s.columnCorrection = 1;
  s.testPattern = s.sdiOutput = s.parallelOutput = s.mipiOutput = 1;
  s.frameRate = 50;
  s.videoOutput = 2;
  s.contrastType = 1;
  s.colorLut = 7;
  s.gamma = 0x18000;  // 1.5
  s.clhe = 1234;
  s.nucMode = 2;
  s.invertedPolarity = 1;
  s.edgeType = 2;
  s.edgeGain = 300;
  s.edgeThreshold1 = 50;
  s.edgeThreshold2 = 90;
  s.zoomFactor = 0x28000;  // 2.5
  s.zoomXCenter = 100;
  s.zoomYCenter = -20;
  s.zoomMethod = 1;
  s.zoomResolutionX = 800;
  s.zoomResolutionY = 600;
  s.regions[0] = {5, 635, 5, 475};
  s.regions[1] = {10, 20, 30, 40};
  s.regions[2] = {50, 60, 70, 80};
  s.regions[3] = {90, 100, 110, 120};
  s.ahcBlackLimit = 10;
  s.ahcWhiteLimit = 245;
  s.lutTemporalFilter = 3;
  s.auxState = 4;
  s.cameraCheck = 1;
  s.serialNumber = 20231;
  s.sensorSerialNumber = 771042;
  s.fpgaVersion = 0x0203;
  s.riscvVersion = 0x0105;
  s.width = 640;
  s.height = 480;
  s.startups = 17;
  s.operatingMinutes = 12345;
  s.shutterPosition = 1;
}

inline void seed(Configuration& c) {
  c.bulkBaudRate = 115200;
  c.GSK = 2000000;
  c.GFID = 1700000;
  c.GMS = 2500000;
  c.TINT = 90;
  c.FLIPH = 1;
  c.contrastType = 3;
}

// The serial port logs every byte of its start-byte search as two upper-case hex digits;
// these are the port's lines, not the operation's.
inline Lines withoutByteEchoes(const Lines& lines) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  Lines out;
  for (const Line& line : lines) {
    const bool echo = line.text.size() == 2 && hex(line.text[0]) && hex(line.text[1]);
    if (!echo) out.push_back(line);
  }
  return out;
}

// The simulated camera on a pty and the library's serial port opened on it.
class SimulatedLink {
 public:
  bool open(const vantorix_sim::Faults& faults = {}) {
    camera = std::make_unique<vantorix_sim::PtyCamera>(faults);
    if (!camera->open()) return false;
    camera->start();
    camera->withCamera([](vantorix_sim::SimulatedCamera& cam) { seed(cam.state()); });
    portConfig.bulkBaudRate = 115200;
    port = std::make_unique<SerialPort_Boost>(nullptr, camera->slavePath(), &portConfig);
    return port->open();
  }

  // The requests received since the camera had received `from`.
  std::vector<Request> requestsSince(size_t from) const {
    std::vector<Request> out;
    const auto frames = camera->requests();
    for (size_t i = from; i < frames.size(); ++i) out.push_back(decode(frames[i]));
    return out;
  }

  Configuration portConfig;
  std::unique_ptr<vantorix_sim::PtyCamera> camera;
  std::unique_ptr<SerialPort_Boost> port;
};

}  // namespace command_set_test
