#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "connection_fixture.h"
#include "pty_camera.h"

namespace steward_test {

// One request as the camera received it; the payload is zero-extended past its trimmed end.
struct Request {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> payload;

  std::uint8_t u8(std::size_t at) const { return payload.at(at); }
  std::uint32_t u32(std::size_t at) const {
    return payload.at(at) | payload.at(at + 1) << 8 | payload.at(at + 2) << 16 |
           std::uint32_t(payload.at(at + 3)) << 24;
  }
};

// The requests that change something in the camera (as opposed to asking for a value).
inline bool changesTheCamera(std::uint32_t id) {
  using namespace vantorix_sdk;
  static const std::uint32_t kChanging[] = {MSG_ID_SET_GFID,
                                            MSG_ID_SET_GMS,
                                            MSG_ID_SET_INTEGRATION_TIME,
                                            MSG_ID_SET_GSK,
                                            MSG_ID_SET_SHUTTER,
                                            MSG_ID_SET_TEST_PATTERN,
                                            MSG_ID_SET_BAUDRATE,
                                            MSG_ID_SET_GAMMA,
                                            MSG_ID_SET_CLHE,
                                            MSG_ID_SET_POLARITY,
                                            MSG_ID_NUC_MODE,
                                            MSG_ID_NUC_REQUEST,
                                            MSG_ID_SET_ROI0_INCLUSIVE,
                                            MSG_ID_SET_CONTRAST_TYPE,
                                            MSG_ID_SET_ZOOM,
                                            MSG_ID_SET_ZOOM_METHOD,
                                            MSG_ID_ENABLE_GAIN,
                                            MSG_ID_ENABLE_OFFSET,
                                            MSG_ID_ENABLE_BPR,
                                            MSG_ID_SET_HORIZONTAL_FLIP,
                                            MSG_ID_SET_VERTICAL_FLIP,
                                            MSG_ID_SET_COLUMN_CORRECTION,
                                            MSG_ID_SET_VIGNETTING_CORRECTION,
                                            MSG_ID_SET_FRAME_RATE,
                                            MSG_ID_SET_VIDEO_OUTPUT,
                                            MSG_ID_SET_EDGE_CORRECTION,
                                            MSG_ID_SET_ZOOM_RESOLUTION,
                                            MSG_ID_SET_COLOR_LUT,
                                            MSG_ID_SET_SDI_OUTPUT,
                                            MSG_ID_SET_PARALLEL_OUTPUT,
                                            MSG_ID_SET_MIPI_OUTPUT,
                                            MSG_ID_SET_ROI1_INCLUSIVE,
                                            MSG_ID_SET_ROI0_EXCLUSIVE,
                                            MSG_ID_SET_ROI1_EXCLUSIVE,
                                            MSG_ID_SET_AHC_GAIN_LIMITATION,
                                            MSG_ID_SET_LUT_TEMPORAL_FILTER,
                                            MSG_ID_WRITE_REQUEST,
                                            MSG_ID_WRITE_CHUNK};
  return std::find(std::begin(kChanging), std::end(kChanging), id) != std::end(kChanging);
}

// The simulated camera served in this process behind a link in the test's folder, offered as
// the only port: the window reaches it through Scan and Connect like any port, and the test
// reads what the camera holds and every request it received.
class LinkedCameraTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_sim.open());
    _link = (_folder.path() / "camera").string();
    ASSERT_TRUE(_sim.link(_link));
    _sim.start();
    offer(_link);
  }
  void TearDown() override { _sim.stop(); }

  // Scan, choose the camera and Connect, as the user does.
  void connect(MainWindowProbe& probe) {
    scanAndChoose(probe, _link);
    probe.ui().connectDeviceButton->click();
    ASSERT_NE(probe.command(), nullptr) << "not connected";
  }

  vantorix_sim::CameraState camera() {
    vantorix_sim::CameraState state;
    _sim.withCamera([&](vantorix_sim::SimulatedCamera& c) { state = c.state(); });
    return state;
  }
  template <typename Change>
  void changeCamera(Change change) {
    _sim.withCamera([&](vantorix_sim::SimulatedCamera& c) { change(c.state()); });
  }

  // Requests received from number `from` on (see requestTotal).
  std::vector<Request> requestsSince(std::size_t from) const {
    std::vector<Request> out;
    const auto raw = _sim.requests();
    for (std::size_t i = from; i < raw.size(); ++i) {
      const std::vector<std::uint8_t>& frame = raw[i];
      if (frame.size() < 10) continue;
      Request request;
      request.id = frame[7] | frame[8] << 8 | frame[9] << 16;
      const std::size_t length = std::min<std::size_t>(frame[1], frame.size() - 10);
      request.payload.assign(frame.begin() + 10, frame.begin() + 10 + length);
      request.payload.resize(256, 0);
      out.push_back(request);
    }
    return out;
  }
  std::size_t requestTotal() const { return _sim.requests().size(); }

  // Of the requests from number `from` on, those that change the camera.
  std::vector<Request> changesSince(std::size_t from) const {
    std::vector<Request> out;
    for (const Request& r : requestsSince(from))
      if (changesTheCamera(r.id)) out.push_back(r);
    return out;
  }
  static std::vector<std::uint32_t> ids(const std::vector<Request>& requests) {
    std::vector<std::uint32_t> out;
    for (const Request& r : requests) out.push_back(r.id);
    return out;
  }

  vantorix_sim::PtyCamera _sim;
  std::string _link;
};

}  // namespace steward_test
