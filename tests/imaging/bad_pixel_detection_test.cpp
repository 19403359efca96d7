#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration_test_support.h"
#include "core/camera.h"
#include "imaging/camera_calibration.h"
#include "synthetic_frames.h"
#include "temp_workdir.h"

using namespace vantorix_sdk;
using vantorix_test::SyntheticFrameSource;

namespace {

// Bad-pixel series whose averages and temporal noise are known exactly: two frames per
// series, level + spread and level - spread, give the average `level` and the noise `spread`.
class BadPixelDetectionTest : public calib_test::CalibrationFixture {
 protected:
  BadPixelDetectionTest() {
    config.windowSize = 1;
    config.minDDL = -1;
    config.maxDDL = 1;
    config.thresholdOutOfNoise = 10;
  }

  // Runs one series; level and spread are CV_32S.
  CameraCalibration& detect(const cv::Mat& level, const cv::Mat& spread) {
    SyntheticFrameSource source(camera, level.size());
    CameraCalibration& cal = calibration();
    config.nbFramesNuc = 2;
    cal.startBPR();
    for (const cv::Mat& frame : {cv::Mat(level + spread), cv::Mat(level - spread)}) {
      cv::Mat pixels;
      frame.convertTo(pixels, CV_16UC1);
      source.publish(pixels);
    }
    EXPECT_EQ(NothingTodo, cal.getCalibrationState());
    return cal;
  }

  // What computeBPR logged, from its first record on.
  std::vector<std::string> detectionRecords() const {
    std::vector<std::string> out;
    bool started = false;
    for (const auto& line : logs.records()) {
      started = started || line == "<info> computeBPR ";
      if (started) out.push_back(line);
    }
    return out;
  }

  static cv::Mat filled(int rows, int columns, int value) {
    return cv::Mat(rows, columns, CV_32SC1, cv::Scalar(value));
  }

  // Sets the first `count` pixels from `first` on, in scan order.
  static void setRun(cv::Mat& image, int first, int count, int value) {
    for (int i = first; i < first + count; ++i)
      image.at<int>(i / image.cols, i % image.cols) = value;
  }
};

}  // namespace

TEST_F(BadPixelDetectionTest, ThresholdIsLoweredUntilTheCountIsInTheBand) {
  cv::Mat spread = filled(128, 128, 100);
  setRun(spread, 0, 150, 200);   // noisy at any threshold
  setRun(spread, 150, 80, 110);  // 9 % off the mean noise: bad at 8 %, good at 10 %
  CameraCalibration& cal = detect(filled(128, 128, 5000), spread);

  EXPECT_EQ((std::vector<std::string>{
                "<info> computeBPR ", "<info> computeBPR done with ThresholdOutOfNoise : 10",
                "<info> computeBPR done ! bad points count : 150", "<info> 150.000000",
                "<info> computeBPR done with ThresholdOutOfNoise : 8",
                "<info> computeBPR done ! bad points count : 230", "<info> 230.000000"}),
            detectionRecords());
  const cv::Mat map = cal.badPixelMap();
  EXPECT_EQ(230, cv::countNonZero(map));
  EXPECT_EQ(1, map.at<uint8_t>(1, 229 - 128));  // the last of the 9 % group
  EXPECT_EQ(0, map.at<uint8_t>(1, 230 - 128));
  // The noise image is each pixel's temporal standard deviation.
  const cv::Mat noise = cal.noiseImage();
  EXPECT_EQ(200.0, noise.at<double>(0, 0));
  EXPECT_EQ(110.0, noise.at<double>(1, 200 - 128));
  EXPECT_EQ(100.0, noise.at<double>(127, 127));
  EXPECT_EQ("Start BPR_Calibration\nEnd BPR_Calibration\n", output.out());
}

TEST_F(BadPixelDetectionTest, LoweringFromAnyStartReachesTheBand) {
  // Mean noise 101.2: the 150 at 200 are bad below 97.6 %, the 80 at 160 below 58.1 %.
  cv::Mat spread = filled(128, 128, 100);
  setRun(spread, 0, 150, 200);
  setRun(spread, 150, 80, 160);
  struct Case {
    int start;
    std::vector<std::string> thresholds;  // the passes run; the others would repeat a map
  };
  for (const Case& c : std::vector<Case>{{60, {"60", "58"}},
                                         {300, {"300", "96", "58"}},
                                         {2147483647, {"2147483647", "97", "57"}}}) {
    SCOPED_TRACE(c.start);
    logs.clear();
    config.thresholdOutOfNoise = c.start;
    CameraCalibration& cal = detect(filled(128, 128, 5000), spread);
    std::vector<std::string> seen;
    const std::string prefix = "<info> computeBPR done with ThresholdOutOfNoise : ";
    for (const auto& line : detectionRecords())
      if (line.rfind(prefix, 0) == 0) seen.push_back(line.substr(prefix.size()));
    EXPECT_EQ(c.thresholds, seen);
    EXPECT_EQ("<info> 230.000000", detectionRecords().back());
    const cv::Mat map = cal.badPixelMap();
    EXPECT_EQ(230, cv::countNonZero(map));
    EXPECT_EQ(230, cv::countNonZero(map.reshape(1, 1).colRange(0, 230)));
  }
}

TEST_F(BadPixelDetectionTest, ABandJumpedOverKeepsTheMapWithTooFew) {
  cv::Mat spread = filled(128, 128, 100);
  setRun(spread, 0, 150, 200);
  setRun(spread, 150, 4850, 89);  // 8.9 % off the mean noise
  CameraCalibration& cal = detect(filled(128, 128, 5000), spread);

  // 150 at 10 %, 5000 at 8 %: raising again would only come back, so the 150 stay.
  const auto records = detectionRecords();
  ASSERT_EQ(8u, records.size());
  EXPECT_EQ("<info> computeBPR done with ThresholdOutOfNoise : 10", records[1]);
  EXPECT_EQ("<info> computeBPR done with ThresholdOutOfNoise : 8", records[4]);
  EXPECT_EQ("<info> computeBPR done ! bad points count : 5000", records[5]);
  EXPECT_EQ(
      "<warning> computeBPR keeps 150 bad points, outside 200 to 4096, with ThresholdOutOfNoise "
      ": 10",
      records[7]);
  const cv::Mat map = cal.badPixelMap();
  EXPECT_EQ(150, cv::countNonZero(map));
  EXPECT_EQ(150, cv::countNonZero(map.reshape(1, 1).colRange(0, 150)));
}

TEST_F(BadPixelDetectionTest, LevelTestAloneOverTheBandEndsAfterOnePass) {
  config.windowSize = 3;
  config.minDDL = -500;
  config.maxDDL = 100;
  cv::Mat level = filled(256, 256, 5000);
  int raised = 0;
  for (int y = 0; y < level.rows; y += 3)
    for (int x = 0; x < level.cols; x += 3, ++raised) level.at<int>(y, x) = 6000;
  ASSERT_GT(raised, 4096);
  CameraCalibration& cal = detect(level, filled(256, 256, 0));

  const auto records = detectionRecords();
  ASSERT_EQ(5u, records.size());
  EXPECT_EQ("<info> computeBPR done with ThresholdOutOfNoise : 10", records[1]);
  EXPECT_EQ("<warning> computeBPR keeps " + std::to_string(raised) +
                " bad points, outside 200 to 4096, with ThresholdOutOfNoise : 10",
            records[4]);
  EXPECT_EQ(raised, cv::countNonZero(cal.badPixelMap()));
}

TEST_F(BadPixelDetectionTest, ThresholdNeverGoesBelowOne) {
  struct Case {
    int start;
    std::vector<std::string> thresholds;
  };
  for (const Case& c : std::vector<Case>{
           {3, {"3", "1"}}, {2, {"2"}}, {0, {"1"}}, {-5, {"1"}}, {300, {"300", "2"}}}) {
    SCOPED_TRACE(c.start);
    logs.clear();
    config.thresholdOutOfNoise = c.start;
    detect(filled(32, 32, 5000), filled(32, 32, 4));
    std::vector<std::string> seen;
    const std::string prefix = "<info> computeBPR done with ThresholdOutOfNoise : ";
    for (const auto& line : detectionRecords())
      if (line.rfind(prefix, 0) == 0) seen.push_back(line.substr(prefix.size()));
    EXPECT_EQ(c.thresholds, seen);
    EXPECT_EQ(
        "<warning> computeBPR keeps 0 bad points, outside 200 to 4096, with "
        "ThresholdOutOfNoise : " +
            c.thresholds.back(),
        detectionRecords().back());
  }
}

TEST_F(BadPixelDetectionTest, LevelTestLimitsAndMirroredEdges) {
  // Window 4: the neighbourhood is rows y-2 .. y+1 and columns x-2 .. x+1, so a pixel F + 16
  // in a flat field F averages F + 1 around it, exactly maxDDL = 15 below itself.
  config.windowSize = 4;
  config.minDDL = -15;
  config.maxDDL = 15;
  cv::Mat level = filled(64, 64, 1000);
  level.at<int>(10, 10) = 1016;
  level.at<int>(10, 30) = 1017;
  level.at<int>(30, 10) = 984;
  level.at<int>(30, 30) = 983;
  config.nbFramesNuc = 1;
  {
    SyntheticFrameSource source(camera, level.size());
    CameraCalibration& cal = calibration();
    cal.startBPR();
    cv::Mat pixels;
    level.convertTo(pixels, CV_16UC1);
    source.publish(pixels);
    ASSERT_EQ(NothingTodo, cal.getCalibrationState());
    // One frame: no temporal noise anywhere, so only the level test marks.
    EXPECT_EQ(0, cv::countNonZero(cal.noiseImage()));
    const cv::Mat map = cal.badPixelMap();
    EXPECT_EQ(0, map.at<uint8_t>(10, 10));
    EXPECT_EQ(1, map.at<uint8_t>(10, 30));
    EXPECT_EQ(0, map.at<uint8_t>(30, 10));
    EXPECT_EQ(1, map.at<uint8_t>(30, 30));
    EXPECT_EQ(2, cv::countNonZero(map));
  }

  // Window 3 at a corner: mirrored with the edge repeated, the corner fills four of the nine
  // places, so 900 above a flat field it stands 500 above its average (good at maxDDL 600);
  // inside the image it stands 800 above (bad).
  config.windowSize = 3;
  config.minDDL = -600;
  config.maxDDL = 600;
  cv::Mat corner = filled(16, 16, 1000);
  corner.at<int>(0, 0) = 1900;
  corner.at<int>(8, 8) = 1900;
  CameraCalibration& cal = detect(corner, filled(16, 16, 0));
  const cv::Mat map = cal.badPixelMap();
  EXPECT_EQ(0, map.at<uint8_t>(0, 0));
  EXPECT_EQ(1, map.at<uint8_t>(8, 8));
  EXPECT_EQ(1, cv::countNonZero(map));
}

TEST_F(BadPixelDetectionTest, LevelTestBoundaryHoldsForEveryWindow) {
  // With a k x k window over a flat field F, a pixel F + j x k x k stands exactly
  // j x (k x k - 1) above its neighbourhood's average: good at that maxDDL, bad one count
  // higher; the same below the field for minDDL.
  const cv::Point atUpper(12, 12), overUpper(36, 12), atLower(12, 36), underLower(36, 36);
  for (int k : {3, 5, 7, 9}) {
    for (int j : {1, 2}) {
      for (int field : {1000, 7000, 12000}) {
        const int limit = j * (k * k - 1);
        const int step = j * k * k;
        SCOPED_TRACE("window " + std::to_string(k) + ", field " + std::to_string(field) +
                     ", limit " + std::to_string(limit));
        config.windowSize = k;
        config.minDDL = -limit;
        config.maxDDL = limit;
        cv::Mat level = filled(48, 48, field);
        level.at<int>(atUpper) = field + step;
        level.at<int>(overUpper) = field + step + 1;
        level.at<int>(atLower) = field - step;
        level.at<int>(underLower) = field - step - 1;
        const cv::Mat map = detect(level, filled(48, 48, 0)).badPixelMap();
        EXPECT_EQ(0, map.at<uint8_t>(atUpper));
        EXPECT_EQ(1, map.at<uint8_t>(overUpper));
        EXPECT_EQ(0, map.at<uint8_t>(atLower));
        EXPECT_EQ(1, map.at<uint8_t>(underLower));
        EXPECT_EQ(2, cv::countNonZero(map));
      }
    }
  }
}
