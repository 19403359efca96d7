// What a client can learn of the command object's last exchanges: whether the camera gave an
// answer the object took, and how many exchanges in a row went without any answer at all.
#include <gtest/gtest.h>

#include <vector>

#include "camera_channel_fixture.h"
#include "command/camera_dialect.h"
#include "sim_faults.h"

namespace vantorix_test {
namespace {

using vantorix_sdk::lastExchangeAccepted;
using vantorix_sdk::MSG_ID_CAMERA_CHECK;
using vantorix_sdk::unansweredExchangesInARow;

class ExchangeOutcomeTest : public CameraChannelTest {
 protected:
  // One camera-check exchange; a short start-byte budget (200 ms) keeps a silent camera quick and
  // still leaves a loaded, sanitized simulator time to answer.
  void exchange() {
    command->begin_request(MSG_ID_CAMERA_CHECK);
    command->exchange(100);
  }
};

TEST_F(ExchangeOutcomeTest, SilenceCountsInARowAndAnyWholeFrameEndsTheRow) {
  startCamera();
  exchange();
  EXPECT_TRUE(lastExchangeAccepted(command.get()));
  EXPECT_EQ(unansweredExchangesInARow(command.get()), 0);

  struct Step {
    vantorix_sim::Faults faults;
    bool answered;
    int inARow;
  };
  vantorix_sim::Faults signing;
  signing.sign = true;  // whole frames whose signature is never read: a camera that answers
  vantorix_sim::Faults signedGarbled = garbled(3);
  signedGarbled.sign = true;
  const std::vector<Step> steps = {
      {silent(), false, 1},
      {silent(), false, 2},
      {refusing(), false, 0},
      {silent(), false, 1},
      // Bytes that make no whole frame with a good checksum are no answer.
      {garbled(3), false, 2},
      {truncated(10), false, 3},
      {signing, false, 0},
      {silent(), false, 1},
      // A signed answer garbled on the way is no more an answer than an unsigned one.
      {signedGarbled, false, 2},
      {signing, false, 0},
      {vantorix_sim::Faults{}, true, 0},
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    camera->setFaults(step.faults);
    exchange();
    EXPECT_EQ(lastExchangeAccepted(command.get()), step.answered);
    EXPECT_EQ(unansweredExchangesInARow(command.get()), step.inARow);
  }
}

TEST_F(ExchangeOutcomeTest, ALineGoneIsNoAnswer) {
  startCamera(unplugged(1));
  exchange();
  EXPECT_EQ(unansweredExchangesInARow(command.get()), 0);
  exchange();
  exchange();
  EXPECT_FALSE(lastExchangeAccepted(command.get()));
  EXPECT_EQ(unansweredExchangesInARow(command.get()), 2);
}

// A failed createCameraCommand gives null: nothing was accepted, and no exchange was made.
TEST(ExchangeOutcome, NoCommandObjectHasNothingAccepted) {
  EXPECT_FALSE(lastExchangeAccepted(nullptr));
  EXPECT_EQ(unansweredExchangesInARow(nullptr), 0);
}

}  // namespace
}  // namespace vantorix_test
