// A camera switched off at the end of a noisy cable: the noise must not hold a command longer
// than silence does, nor be taken for an answer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "camera_channel_fixture.h"
#include "log_capture.h"
#include "sim_faults.h"

namespace vantorix_test {
namespace {

using std::chrono::milliseconds;
using vantorix_sdk::CameraCommand_Uart;
using vantorix_sdk::ICameraCommand;

class NoisyLineTest : public CameraChannelTest {
 protected:
  // What the attempts may take on a clean line: each its whole start-byte budget, the length
  // byte's 100 ms and the rest's 500 ms; and a second more for a loaded machine.
  static milliseconds cleanLineBound() {
    const int budgetMs = CameraCommand_Uart::kBudget * 2;  // 2 ms a start-byte time-out
    return milliseconds(CameraCommand_Uart::kAttempts * (budgetMs + 100 + 500) + 1000);
  }

  static milliseconds timed(const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  }
};

TEST_F(NoisyLineTest, ASilentCameraFailsAsSoonAsOnACleanLine) {
  struct Case {
    int bytesPerSecond;
    const char* operation;
    std::function<void(ICameraCommand&)> call;
  };
  const std::vector<Case> cases = {
      {300, "get_gsk", [](ICameraCommand& c) { c.get_gsk(); }},
      {700, "get_gsk", [](ICameraCommand& c) { c.get_gsk(); }},
      {700, "set_gsk", [](ICameraCommand& c) { EXPECT_FALSE(c.set_gsk(2170000)); }},
      {1500, "get_temperature",
       [](ICameraCommand& c) {
         float out[2] = {};
         EXPECT_FALSE(c.get_temperature(out));
       }},
  };
  const int attempts = CameraCommand_Uart::kAttempts;
  const int budgetMs = CameraCommand_Uart::kBudget * 2;  // 2 ms a start-byte time-out
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytesPerSecond) + " bytes/s, " + c.operation);
    startCamera(noisyLine(c.bytesPerSecond, silent()));
    log.clear();
    const milliseconds took = timed([&] { c.call(*command); });
    EXPECT_LE(took.count(), cleanLineBound().count());
    EXPECT_GE(took.count(), attempts * budgetMs);  // each attempt waited out its budget
    EXPECT_EQ(camera->requestCount(), attempts);
    EXPECT_EQ(log.count("Timeout"), attempts);
    EXPECT_GT(log.count("6E"), 0) << "no noise reached the port";  // the 'n' of "noise"
  }
}

// Real noise carries the start byte too: each stray one starts a "frame" of noise, short or with
// a checksum that fails, and none is an answer. Each command counts as unanswered, as on a quiet
// line, and fails within the same bound.
TEST_F(NoisyLineTest, NoiseThatCarriesStartBytesIsNoAnswer) {
  const int attempts = CameraCommand_Uart::kAttempts;
  for (const int bytesPerSecond : {300, 1500}) {
    SCOPED_TRACE(std::to_string(bytesPerSecond) + " bytes/s");
    startCamera(noisyLineOfAnyByte(bytesPerSecond, silent()));
    log.clear();
    for (int commands = 1; commands <= 3; ++commands) {
      const milliseconds took = timed([&] { command->get_gsk(); });
      EXPECT_LE(took.count(), cleanLineBound().count());
      EXPECT_FALSE(vantorix_sdk::lastExchangeAccepted(command.get()));
      EXPECT_EQ(vantorix_sdk::unansweredExchangesInARow(command.get()), commands);
    }
    EXPECT_EQ(camera->requestCount(), 3 * attempts);
    EXPECT_GT(log.count("FD"), 0) << "no start byte in the noise reached the port";
  }
}

// Each byte skipped on the way to a start byte writes a log record. Where records are slow to
// write, a line that never pauses still ends the search at its deadline: the command fails
// within the clean line's bound.
TEST_F(NoisyLineTest, ASlowLogDoesNotHoldTheSearchPastItsDeadline) {
  const SlowLog slowLog(milliseconds(3));  // slower than the noise's bytes come
  startCamera(noisyLine(2000, silent()));
  log.clear();
  const milliseconds took = timed([&] { EXPECT_FALSE(command->set_gsk(2170000)); });
  EXPECT_LE(took.count(), cleanLineBound().count());
  EXPECT_EQ(camera->requestCount(), CameraCommand_Uart::kAttempts);
  EXPECT_EQ(log.count("Timeout"), CameraCommand_Uart::kAttempts);
  EXPECT_GT(log.count("6E"), 0) << "no noise reached the port";  // the 'n' of "noise"
}

}  // namespace
}  // namespace vantorix_test
