// A camera that answers one request late: the answer arrives while a later request waits, is
// turned away there, and changes nothing, neither the command object's caches nor the
// configuration.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "camera_channel_fixture.h"
#include "command/camera_dialect.h"
#include "sim_faults.h"

namespace vantorix_test {
namespace {

using namespace vantorix_sdk;
using vantorix_sim::CameraState;

constexpr int kHoldMs = 1500;

struct LateCase {
  const char* name;
  uint32_t held;  // the message whose first answer comes late
  std::function<void(ICameraCommand&)> ask;
  // Setters sent before the late answer arrives, and from the one that meets it on.
  std::vector<std::function<bool(ICameraCommand&)>> before;
  std::vector<std::function<bool(ICameraCommand&)>> after;
  std::function<void(const CameraState&, const Configuration&)> check;
};

void PrintTo(const LateCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<LateCase>& cases() {
  static const std::vector<LateCase> table = {
      {"region",
       MSG_ID_ROI0_INCLUSIVE,
       [](ICameraCommand& c) { c.get_roi_x1(0); },
       {[](ICameraCommand& c) { return c.set_roi_x1(100, 0, false, false, false); }},
       {[](ICameraCommand& c) { return c.set_roi_x2(600, 0, false, false, false); },
        [](ICameraCommand& c) { return c.set_roi_y1(50, 0, false, false, false); }},
       [](const CameraState& camera, const Configuration&) {
         const auto& r = camera.regions[0];
         EXPECT_EQ((std::array<int, 4>{r.x1, r.x2, r.y1, r.y2}),
                   (std::array<int, 4>{100, 600, 50, 479}));
       }},
      {"settings",
       MSG_ID_SETTINGS,
       [](ICameraCommand& c) { c.get_gsk(); },
       {[](ICameraCommand& c) { return c.set_gsk(2170000); },
        [](ICameraCommand& c) { return c.set_gms(2600000); },
        [](ICameraCommand& c) { return c.set_integration_time(200); }},
       {[](ICameraCommand& c) { return c.set_gfid(1900000); }},
       [](const CameraState& camera, const Configuration& config) {
         EXPECT_EQ((std::array<int, 4>{config.GSK, config.GFID, config.GMS, config.TINT}),
                   (std::array<int, 4>{2170000, 1900000, 2600000, 200}));
         EXPECT_EQ((std::array<uint32_t, 4>{camera.gsk, camera.gfid, camera.gms, camera.tint}),
                   (std::array<uint32_t, 4>{2170000, 1900000, 2600000, 200}));
       }},
  };
  return table;
}

class LateAnswerTest : public CameraChannelTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateAnswerTest, ChangesNothingWhereItIsTurnedAway) {
  const LateCase& c = GetParam();
  startCamera(holdingOnce(c.held, kHoldMs));
  const auto asked = std::chrono::steady_clock::now();
  c.ask(*command);  // the first attempt's answer is held; a second attempt gets its own
  for (const auto& set : c.before) EXPECT_TRUE(set(*command));

  std::this_thread::sleep_until(asked + std::chrono::milliseconds(kHoldMs + 100));
  log.clear();
  const int sentBefore = camera->requestCount();
  for (const auto& set : c.after) EXPECT_TRUE(set(*command));
  // The late answer met the first request after it, and was turned away there.
  ASSERT_EQ(camera->heldAnswerSentWith(), sentBefore + 1);
  EXPECT_EQ(log.count("answer to another request : " + std::to_string(c.held)), 1);

  c.check(camera->state(), config);
}

INSTANTIATE_TEST_SUITE_P(Answers, LateAnswerTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantorix_test
