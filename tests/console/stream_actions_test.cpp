// The console's image and calibration actions end to end, on the device road, with a camera
// whose stream opens and publishes synthetic frames: the harness itself runs in a process of
// its own, with its standard streams on files and its answers on a string.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/vantorix_program_options.h"
#include "fresh_process.h"
#include "synthetic_frames.h"
#include "temp_workdir.h"
#include "vantorix_sdk/sdk_root.h"

using namespace vantorix_test;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr std::size_t kOffsetHeaderBytes = 56;

// The harness with the device road's camera replaced by the stand-in, whose acquisitions look
// at the scene levels given in turn.
class StreamingConsole : public vantorix_sdk::VantorixProgramOptions {
 public:
  explicit StreamingConsole(std::vector<double> levels) : _levels(std::move(levels)) {
    _recordingTime = std::chrono::milliseconds(300);
  }

 protected:
  vantorix_sdk::ICamera* createDeviceCamera(vantorix_sdk::IVantorixSdk* root, const std::string&,
                                            const std::string&) override {
    SensorModel model;
    model.width = kWidth;
    model.height = kHeight;
    return new StreamingCamera(root->getConfiguration(), model, _levels);
  }

 private:
  std::vector<double> _levels;
};

struct ConsoleRun {
  int exitCode = -1;
  std::string out;
  std::string unread;  // what the harness left of its standard input
};

class StreamActions : public ::testing::Test {
 protected:
  StreamActions() { useFramesPerStep(4); }

  void useFramesPerStep(int frames) {
    std::string ini = readFile(fs::path(VANTORIX_REPO_ROOT) / "config" / "configuration.ini");
    const std::string key = "nbFramesNuc=16";
    ini.replace(ini.find(key), key.size(), "nbFramesNuc=" + std::to_string(frames));
    writeFile(_dir.path() / "configuration.ini", ini);
  }

  // Runs the harness with the action and its argument on the device road.
  ConsoleRun console(const std::vector<std::string>& action, const std::string& input = "") {
    std::vector<std::string> args = {"vantorix-console"};
    args.insert(args.end(), action.begin(), action.end());
    args.insert(args.end(), {"--mac", "00:00:5E:00:53:01", "--ip", "192.0.2.10"});
    ConsoleRun run;
    run.exitCode = runInFreshProcess(_dir.path(), [&] {
      vantorix_sdk::VantorixSdk::get_instance()->init();
      std::ofstream out("console.out");
      std::istringstream in(input);
      std::cout.rdbuf(out.rdbuf());
      std::cin.rdbuf(in.rdbuf());
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      StreamingConsole options(_sceneLevels);
      const int code = options.run(static_cast<int>(argv.size()), argv.data());
      std::cout.flush();
      writeFile("console.in", std::string(std::istreambuf_iterator<char>(in), {}));
      return code;
    });
    run.out = readFile(_dir.path() / "console.out");
    run.unread = readFile(_dir.path() / "console.in");
    return run;
  }

  bool printed(const ConsoleRun& run, const std::string& line) const {
    return run.out.find(line + "\n") != std::string::npos;
  }

  // What the camera looks at in each acquisition: one scene unless a test changes it.
  std::vector<double> _sceneLevels{4000.0};
  TempWorkdir _dir;
};

TEST_F(StreamActions, SaveImageWithABareNameWritesIntoTheWorkingFolder) {
  const ConsoleRun run = console({"saveImage", "test.png"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(fs::file_size(_dir.path() / "test.raw"), std::size_t(kWidth * kHeight * 2));
  EXPECT_TRUE(fs::exists(_dir.path() / "test.png"));
  EXPECT_TRUE(printed(run, "Exit console application"));
}

TEST_F(StreamActions, RecordingTwiceKeepsTheFirstRecording) {
  const ConsoleRun first = console({"startRecordToFiles", "runs/take"});
  ASSERT_EQ(first.exitCode, 0) << first.out;
  const fs::path firstFile = _dir.path() / "runs" / "take0000.raw";
  ASSERT_TRUE(fs::exists(firstFile));
  writeFile(firstFile, "first");
  const auto files = [&] {
    return std::distance(fs::directory_iterator(_dir.path() / "runs"), fs::directory_iterator());
  };
  const auto recorded = files();

  const ConsoleRun second = console({"startRecordToFiles", "runs/take"});
  ASSERT_EQ(second.exitCode, 0) << second.out;
  EXPECT_EQ(readFile(firstFile), "first");
  EXPECT_GT(files(), recorded);
}

TEST_F(StreamActions, OffsetCalibrationSavesItsFileInTheWorkingFolder) {
  const ConsoleRun run = console({"startNUCOffset", "nucOffset.bin"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(printed(run, "Saving NUC binary to file"));
  EXPECT_EQ(fs::file_size(_dir.path() / "nucOffset.bin"),
            kOffsetHeaderBytes + std::size_t(kWidth * kHeight * 8));
}

TEST_F(StreamActions, RefusedCalibrationFailsAndKeepsTheEarlierFile) {
  useFramesPerStep(0);  // the calibration refuses to start
  writeFile(_dir.path() / "nucOffset.bin", "earlier");
  const ConsoleRun run = console({"startNUCOffset", "nucOffset.bin"});
  EXPECT_EQ(run.exitCode, 3) << run.out;
  EXPECT_TRUE(printed(run, "Error the calibration did not start, see logs for details !"));
  EXPECT_FALSE(printed(run, "Saving NUC binary to file"));
  EXPECT_EQ(readFile(_dir.path() / "nucOffset.bin"), "earlier");
}

TEST_F(StreamActions, GainCalibrationWaitsForALinePerCalibrationObject) {
  _sceneLevels = {3000.0, 3500.0};  // the operator changes the reference between the series
  // Each question takes the operator's whole line, Enter included, and no more.
  const ConsoleRun run =
      console({"startNUCGain", "gain.bin"}, "cold is in place\nhot too\nleft over\n");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.unread, "left over\n");
  const std::string cold =
      "Please set up the cold calibration object in front of the camera and press any key to "
      "continue\n";
  const std::string hot =
      "Please set up the hot calibration object in front of the camera and press any key to "
      "continue\n";
  ASSERT_NE(run.out.find(cold), std::string::npos);
  EXPECT_GT(run.out.find(hot), run.out.find(cold));
  EXPECT_EQ(fs::file_size(_dir.path() / "gain.bin"), std::size_t(kWidth * kHeight * 8));
}

TEST_F(StreamActions, GainOfOneSceneTwiceFailsAndKeepsTheEarlierFile) {
  // The operator did not change the reference: the camera looks at the same scene throughout.
  writeFile(_dir.path() / "gain.bin", "earlier");
  const ConsoleRun run = console({"startNUCGain", "gain.bin"}, "cold\nhot\n");
  EXPECT_EQ(run.exitCode, 3) << run.out;
  EXPECT_TRUE(printed(run, "Error the calibration failed, see logs for details !")) << run.out;
  EXPECT_FALSE(printed(run, "Saving NUC binary to file"));
  EXPECT_EQ(readFile(_dir.path() / "gain.bin"), "earlier");
  std::string log;
  for (const auto& entry : fs::directory_iterator(_dir.path()))
    if (entry.path().extension() == ".log") log += readFile(entry.path());
  EXPECT_NE(log.find("NUC gain refused: the hot scene cannot be told from the cold one"),
            std::string::npos);
}

TEST_F(StreamActions, CommandActionsWithoutTheirChannelFail) {
  const ConsoleRun serialOnly = console({"getresolution"});
  EXPECT_EQ(serialOnly.exitCode, 1);
  EXPECT_TRUE(printed(serialOnly, "Error getresolution is run on the --serialport road only !"));
  // The stand-in has a stream but no command channel.
  const ConsoleRun reading = console({"getgsk"});
  EXPECT_EQ(reading.exitCode, 2);
  EXPECT_TRUE(printed(reading, "Error the camera has no command channel !"));
}

}  // namespace
