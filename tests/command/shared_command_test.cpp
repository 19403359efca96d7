// One command object in the hands of several threads: each call gets its own answer, and the
// camera can be deleted while a call is in flight.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera_channel_fixture.h"
#include "command/camera_dialect.h"
#include "command_probe.h"
#include "fresh_process.h"
#include "sim_faults.h"
#include "temp_workdir.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/sdk_root.h"

namespace vantorix_test {
namespace {

using namespace vantorix_sdk;
using std::chrono::milliseconds;

// A program that polls temperatures in one thread while others set values: the camera refuses
// SET_GSK and takes the rest, and every call must come back with its own answer.
class SharedCommandTest : public CameraChannelTest {};

TEST_F(SharedCommandTest, CallsFromSeveralThreadsEachGetTheirOwnAnswer) {
  startCamera(refusing({MSG_ID_SET_GSK}));
  config.GSK = 2200000;
  constexpr int kCalls = 20;
  std::mutex mutex;
  std::vector<std::string> wrong;
  auto expect = [&](bool right, const std::string& call) {
    if (right) return;
    std::lock_guard<std::mutex> lock(mutex);
    wrong.push_back(call);
  };
  const std::vector<std::function<void(int)>> callers = {
      [&](int i) { expect(!command->set_gsk(1000 + i), "set_gsk true"); },
      [&](int i) { expect(command->set_gfid(1800000 + i), "set_gfid false"); },
      [&](int i) { expect(command->set_roi_x1(i, 0, false, false, false), "set_roi_x1 false"); },
      [&](int i) {
        expect(command->set_roi_y2(400 + i, 0, false, false, false), "set_roi_y2 false");
      },
      [&](int) {
        float out[2] = {};
        expect(command->get_temperature(out) && out[0] > 0 && out[1] > 0, "get_temperature");
      },
  };
  std::vector<std::thread> threads;
  for (const auto& call : callers) {
    threads.emplace_back([&call] {
      for (int i = 0; i < kCalls; ++i) call(i);
    });
  }
  for (auto& thread : threads) thread.join();

  std::string failures;
  for (const auto& w : wrong) failures += w + "\n";
  EXPECT_TRUE(wrong.empty()) << failures;
  EXPECT_EQ(config.GSK, 2200000);  // the refused value never stored
  EXPECT_EQ(config.GFID, 1800000 + kCalls - 1);
  const vantorix_sim::CameraState held = camera->state();
  EXPECT_EQ(held.gsk, 2200000u);
  EXPECT_EQ(held.gfid, 1800000u + kCalls - 1);
  // Each region setter built its frame from the other's latest coordinate; X2 and Y1 stay as the
  // first of them read them from the camera.
  const CameraCommandUartProbe::Region region{kCalls - 1, 639, 0, 400 + kCalls - 1};
  const auto& r = held.regions[0];
  EXPECT_EQ((CameraCommandUartProbe::Region{r.x1, r.x2, r.y1, r.y2}), region);
  EXPECT_EQ(CameraCommandUartProbe{*command}.roi0Inclusive(), region);
}

// Waits until done() or the limit; whether done() came true.
bool waitFor(const std::function<bool()>& done, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Two callers inside commands of a switched-off camera, one waiting for its answer and one for
// its turn, when another thread deletes the camera: both calls come back failed, and nothing
// touches the camera's memory after it is gone (the sanitizer builds check that). In a process of
// its own: the root is initialised there, and a call that never came back cannot hold up the tests.
TEST(DeleteCameraTest, CallsInFlightEndBeforeTheCameraGoes) {
  TempWorkdir folder;
  const int code = runInFreshProcess(folder.path(), [] {
    vantorix_sim::PtyCamera sim(silent());
    if (!sim.open()) return 10;
    sim.start();
    IVantorixSdk* root = VantorixSdk::get_instance();
    root->init();
    root->getConfiguration()->setBulkBaudRate(115200);
    ICamera* camera = root->createCamera();
    ICameraCommand* command = camera->createCameraCommand(sim.slavePath().c_str());
    auto* uart = dynamic_cast<CameraCommand_Uart*>(command);
    if (uart == nullptr) return 11;
    const CameraCommandUartProbe probe{*uart};

    // The callers' results outlive this function should a call never come back.
    auto waiting = std::make_shared<std::promise<bool>>();
    auto queued = std::make_shared<std::promise<bool>>();
    std::future<bool> waited = waiting->get_future();
    std::future<bool> followed = queued->get_future();
    std::thread([waiting, command] { waiting->set_value(command->set_gsk(1)); }).detach();
    if (!waitFor([&] { return sim.requestCount() >= 1; }, milliseconds(5000))) return 12;
    const int stepsOfOne = probe.steps();
    std::thread([queued, command] {
      float out[2] = {};
      queued->set_value(command->get_temperature(out));
    }).detach();
    if (!waitFor([&] { return probe.steps() > stepsOfOne; }, milliseconds(5000))) return 13;

    // The longest one call may take on its own: three attempts, each its start-byte budget, the
    // length byte's 100 ms and the rest's 500 ms; and a second more for a loaded machine.
    const milliseconds bound(3 * (CameraCommand_Uart::kBudget * 2 + 100 + 500) + 1000);
    const auto start = std::chrono::steady_clock::now();
    if (!root->deleteCamera(camera) || camera != nullptr) return 14;
    const auto took = std::chrono::steady_clock::now() - start;
    if (waited.wait_for(bound) != std::future_status::ready) return 15;
    if (followed.wait_for(bound) != std::future_status::ready) return 16;
    if (waited.get() || followed.get()) return 17;
    if (took > bound) return 18;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace vantorix_test
