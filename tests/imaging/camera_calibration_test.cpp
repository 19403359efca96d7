/*
 * Drives CameraCalibration with synthetic frames and checks what it produces. Each test starts a
 * step, publishes frames through a SyntheticFrameSource into the camera's frame observable, and
 * then checks several things: the state machine, the progress records, the computed offset, gain
 * and bad-pixel images, the PNG and save files, the captured log records and the standard output.
 * Offset and bad-pixel steps go from NothingTodo to their running state and back. Gain goes
 * through Step1, Step1_Done, Step2 and back to NothingTodo. Frames that arrive while nothing is
 * running are logged but never counted.
 */
#include "imaging/camera_calibration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "calibration_test_support.h"
#include "core/camera.h"
#include "synthetic_frames.h"
#include "temp_workdir.h"
#include "vantorix_sdk/vantorix_sdk.h"

using namespace vantorix_sdk;
using calib_test::LogCapture;
using calib_test::ProgressLog;
using vantorix_test::SensorModel;
using vantorix_test::SyntheticFrameSource;
using vantorix_test::SyntheticSensor;

namespace {

// A camera whose frame source reports that it is acquiring.
class AcquiringCamera : public Camera {
 public:
  using Camera::Camera;
  // Always true, so every start request sees a running acquisition and has to be refused.
  bool isAcquisitionStarted() override { return true; }
};

// The four CalibrationData fields that expectProgress compares, record by record.
struct Progress {
  eCalibrationInProgress state;
  eCalibrationLastAction action;
  int remaining;
  int total;
};

std::vector<Progress> progressOf(const ProgressLog& log) {
  std::vector<Progress> out;
  for (const CalibrationData& d : log.seen)
    out.push_back(
        {d._calibrationInProgress, d._calibrationLastAction, d._framesRemaining, d._framesTotal});
  return out;
}

// The size check is an ASSERT, so the index loop never reads past the records seen. Each mismatch
// names its record index.
void expectProgress(const std::vector<Progress>& expected, const ProgressLog& log) {
  const auto seen = progressOf(log);
  ASSERT_EQ(expected.size(), seen.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].state, seen[i].state) << "record " << i;
    EXPECT_EQ(expected[i].action, seen[i].action) << "record " << i;
    EXPECT_EQ(expected[i].remaining, seen[i].remaining) << "record " << i;
    EXPECT_EQ(expected[i].total, seen[i].total) << "record " << i;
  }
}

cv::Mat uniform(cv::Size size, double value) {
  return cv::Mat(size, CV_16UC1, cv::Scalar(value));
}

// Largest absolute value: with a minimum of -3 and a maximum of 2 it returns 3.
double maxAbs(const cv::Mat& m) {
  double low = 0, high = 0;
  cv::minMaxLoc(m, &low, &high);
  return std::max(-low, high);
}

class CalibrationTest : public calib_test::CalibrationFixture {
 protected:
  CalibrationTest() { useCommonSettings(3); }
};

}  // namespace

TEST_F(CalibrationTest, OffsetRecoversThePlantedFixedPattern) {
  SyntheticSensor sensor;
  SyntheticFrameSource source(camera, sensor.size());
  config.nbFramesNuc = 16;
  CameraCalibration& cal = calibration();
  cal.startNUCOffset();
  EXPECT_EQ(NUC_Offset_Calibration, cal.getCalibrationState());

  const cv::Mat scene = sensor.flatScene(4000.0);
  source.publish(sensor, scene, 16);
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());

  // The average is off by the temporal noise over 16 frames (8 / 4 counts), while the planted
  // pattern spreads over some 85 counts.
  const cv::Mat truth = sensor.expected(scene);
  cv::Scalar errorMean, errorSpread, truthMean, truthSpread;
  cv::meanStdDev(cal.offsetImage() - truth, errorMean, errorSpread);
  cv::meanStdDev(truth, truthMean, truthSpread);
  EXPECT_NEAR(0.0, errorMean[0], 0.05);
  EXPECT_NEAR(2.0, errorSpread[0], 0.1);
  EXPECT_LT(maxAbs(cal.offsetImage() - truth), 12.0);
  // The planted pattern's spread (about 85) must be more than 40 times the averaging error (about
  // 2). This shows the offset holds the pattern and not the noise.
  EXPECT_GT(truthSpread[0], 40 * errorSpread[0]);

  EXPECT_EQ("Start NUC_Offset_Calibration\nEnd NUC_Offset_Calibration\n", output.out());

  // Both images stretch the average over their whole range, the brightest pixel brightest.
  cv::Point brightest;
  // The location of the brightest offset pixel. Both PNGs must peak at that same spot, with 0 as
  // their minimum and the type's top value as their maximum.
  cv::minMaxLoc(cal.offsetImage(), nullptr, nullptr, nullptr, &brightest);
  for (const auto& [name, depth, top] : {std::make_tuple("offset.png", CV_8U, 255.0),
                                         std::make_tuple("offset16b.png", CV_16U, 65535.0)}) {
    const cv::Mat png = cv::imread(name, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(png.empty()) << name;
    EXPECT_EQ(CV_MAKETYPE(depth, 1), png.type()) << name;
    EXPECT_EQ(sensor.size(), png.size()) << name;
    double low = 0, high = 0;
    cv::Point top_at;
    cv::minMaxLoc(png, &low, &high, nullptr, &top_at);
    EXPECT_EQ(0.0, low) << name;
    EXPECT_EQ(top, high) << name;
    EXPECT_EQ(brightest, top_at) << name;
  }
}

TEST_F(CalibrationTest, TwoPointGainRecoversThePlantedGain) {
  SensorModel model;
  model.deadPixels = 20;  // 10 read 0, 10 a constant: neither moves between the scenes
  model.stuckLevel = 7000.0;
  SyntheticSensor sensor(model);
  SyntheticFrameSource source(camera, sensor.size());
  config.nbFramesNuc = 16;
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);

  // The cold series fills step 1. The calibration then waits in Step1_Done for step 2 to be
  // started.
  cal.startNUCGainStep1();
  source.publish(sensor, sensor.flatScene(3000.0), 16);
  EXPECT_EQ(NUC_Gain_Calibration_Step1_Done, cal.getCalibrationState());
  // The number of records before the waiting frames, so it can be shown that those frames publish
  // nothing.
  const size_t published = progress.seen.size();

  // Waiting for the hot scene: frames are reported once and publish nothing.
  source.publish(sensor, sensor.flatScene(3000.0), 3);
  EXPECT_EQ(published, progress.seen.size());
  EXPECT_EQ(1u,
            logs.countRecords("<error> UpdateData receives an ImageData but the CalibrationState "
                              "is unknown"));

  cal.startNUCGainStep2();
  source.publish(sensor, sensor.flatScene(9000.0), 16);
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());

  const cv::Mat gain = cal.gainImage();
  ASSERT_EQ(sensor.size(), gain.size());
  // checkRange rejects NaN and infinities, so stuck and dead pixels must still give finite gains.
  EXPECT_TRUE(cv::checkRange(gain));
  double low = 0, high = 0;
  cv::minMaxLoc(gain, &low, &high);
  EXPECT_LE(high, 5.0);

  // gain x planted gain gives the mean planted gain on every good pixel.
  const double meanGain = cv::mean(sensor.gain())[0];
  // A gain that is right cancels the planted gain up to a constant. For every good pixel, gain ×
  // planted / mean planted − 1 should be close to 0. Bad pixels are set to 0 so they do not take
  // part.
  cv::Mat relative = gain.mul(sensor.gain()) / meanGain - 1.0;
  relative.setTo(0.0, sensor.badMask());
  EXPECT_LT(maxAbs(relative), 0.005);

  int stuck = 0;
  // The dead pixels whose expected level is nonzero are the stuck ones at 7000. They do not move
  // between scenes and must get the gain limit 5.0.
  for (const cv::Point& p : sensor.dead())
    if (sensor.expected(sensor.flatScene(0)).at<double>(p) != 0.0) {
      EXPECT_EQ(5.0, gain.at<double>(p)) << p;
      ++stuck;
    }
  EXPECT_EQ(10, stuck);

  for (const char* name : {"gain_tmp1.png", "gain_tmp2.png", "gain.png"}) {
    const cv::Mat png = cv::imread(name, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(png.empty()) << name;
    EXPECT_EQ(CV_8UC1, png.type()) << name;
    EXPECT_EQ(sensor.size(), png.size()) << name;
  }
  // The gain steps print nothing, while the offset and bad-pixel steps print Start and End lines.
  EXPECT_EQ("", output.out());
}

TEST_F(CalibrationTest, PlantedBadPixelsAreFoundAndFewGoodOnes) {
  SensorModel model;
  model.hotPixels = 100;
  model.deadPixels = 100;
  model.noisyPixels = 100;
  SyntheticSensor sensor(model);
  SyntheticFrameSource source(camera, sensor.size());
  config.nbFramesNuc = 32;
  CameraCalibration& cal = calibration();

  cal.startBPR();
  source.publish(sensor, sensor.smoothScene(4000.0), 32);
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());

  const cv::Mat map = cal.badPixelMap();
  ASSERT_EQ(CV_8UC1, map.type());
  ASSERT_EQ(sensor.size(), map.size());
  cv::Mat planted;
  cv::bitwise_and(map, sensor.badMask(), planted);
  // All 300 planted hot, dead and noisy pixels must be marked.
  EXPECT_EQ(300, cv::countNonZero(planted));
  const int good = sensor.size().area() - 300;
  // False marks must stay under 0.1 % of the good pixels.
  EXPECT_LT(cv::countNonZero(map) - 300, good / 1000);
  double low = 0, high = 0;
  cv::minMaxLoc(map, &low, &high);
  EXPECT_EQ(1.0, high);

  EXPECT_EQ("Start BPR_Calibration\nEnd BPR_Calibration\n", output.out());
  EXPECT_EQ(1u, logs.countRecords("<info> computeBPR "));
  // The log shows a single pass, at threshold 60, so the first threshold already gave a count
  // inside the band.
  EXPECT_EQ(1u, logs.countRecords("<info> computeBPR done with ThresholdOutOfNoise : 60"));

  const cv::Mat png = cv::imread("bpr_table.png", cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(png.empty());
  // bpr_table.png is the map scaled by 255. An infinity norm of 0 means they agree at every pixel.
  EXPECT_EQ(0.0, cv::norm(png, map * 255, cv::NORM_INF));
}

TEST_F(CalibrationTest, ProgressIsPublishedAfterEveryFrameOfAStep) {
  const cv::Size size(8, 6);
  SyntheticFrameSource source(camera, size);
  config.windowSize = 3;
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);
  // Each frame is one count brighter than the one before, so the frames of a series differ.
  const auto frames = [&](int count, int level = 100) {
    for (int i = 0; i < count; ++i) source.publish(uniform(size, level + i));
  };

  cal.startNUCOffset();
  frames(3);
  frames(1);  // idle: nothing published
  cal.startNUCGainStep1();
  frames(3);
  frames(2);  // between the gain steps: nothing published
  cal.startNUCGainStep2();
  frames(3, 300);  // the hot scene
  cal.startBPR();
  frames(3);
  // Each 3-frame step publishes remaining 2, 1 and 0. The record for the last frame already
  // carries the state the step ended in. The frames published while idle or between the gain steps
  // add no records.
  expectProgress({{NUC_Offset_Calibration, NUC_Offset_Action, 2, 3},
                  {NUC_Offset_Calibration, NUC_Offset_Action, 1, 3},
                  {NothingTodo, NUC_Offset_Action, 0, 3},
                  {NUC_Gain_Calibration_Step1, NUC_Gain_Action, 2, 3},
                  {NUC_Gain_Calibration_Step1, NUC_Gain_Action, 1, 3},
                  {NUC_Gain_Calibration_Step1_Done, NUC_Gain_Action, 0, 3},
                  {NUC_Gain_Calibration_Step2, NUC_Gain_Action, 2, 3},
                  {NUC_Gain_Calibration_Step2, NUC_Gain_Action, 1, 3},
                  {NothingTodo, NUC_Gain_Action, 0, 3},
                  {BPR_Calibration, BPR_Action, 2, 3},
                  {BPR_Calibration, BPR_Action, 1, 3},
                  {NothingTodo, BPR_Action, 0, 3}},
                 progress);

  // Without observers a step runs unseen; a new registration sees the next one.
  cal.unregisterAllObservers();
  // Nothing is registered now. The offset step below still finishes, but it leaves no records.
  progress.seen.clear();
  cal.startNUCOffset();
  frames(3);
  EXPECT_TRUE(progress.seen.empty());
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  cal.registerCalibrationDataObserver(&progress);
  // The same observer is registered twice, yet only one record per frame is expected.
  cal.registerCalibrationDataObserver(&progress);
  cal.startNUCOffset();
  frames(1);
  expectProgress({{NUC_Offset_Calibration, NUC_Offset_Action, 2, 3}}, progress);
  // Unregistering in the middle of the step stops the records even though the step goes on.
  cal.unregisterCalibrationDataObserver(&progress);
  frames(1);
  EXPECT_EQ(1u, progress.seen.size());
}

// Each case sets up a state, then makes a start that must be refused. The refusal must leave the
// state unchanged and log exactly one error record.
TEST(CalibrationStart, RefusedStartsChangeNothing) {
  using Start = void (ICameraCalibration::*)();
  struct Case {
    const char* what;
    std::function<void(Configuration&, ICameraCalibration&)> before;
    bool acquiring;
    Start start;
    eCalibrationInProgress state;
    const char* record;
  };
  const auto nothing = [](Configuration&, ICameraCalibration&) {};
  const char* notIdle = "<error> CalibrationState must be in state NothingTodo";
  const std::vector<Case> cases = {
      {"offset while offset runs",
       [](Configuration&, ICameraCalibration& c) { c.startNUCOffset(); }, false,
       &ICameraCalibration::startNUCOffset, NUC_Offset_Calibration, notIdle},
      {"bad pixels while offset runs",
       [](Configuration&, ICameraCalibration& c) { c.startNUCOffset(); }, false,
       &ICameraCalibration::startBPR, NUC_Offset_Calibration, notIdle},
      {"gain while bad pixels run", [](Configuration&, ICameraCalibration& c) { c.startBPR(); },
       false, &ICameraCalibration::startNUCGainStep1, BPR_Calibration, notIdle},
      {"gain step 2 while idle", nothing, false, &ICameraCalibration::startNUCGainStep2,
       NothingTodo, "<error> CalibrationState must be in state NUC_Gain_Calibration_Step1_Done"},
      {"gain step 2 while step 1 runs",
       [](Configuration&, ICameraCalibration& c) { c.startNUCGainStep1(); }, false,
       &ICameraCalibration::startNUCGainStep2, NUC_Gain_Calibration_Step1,
       "<error> CalibrationState must be in state NUC_Gain_Calibration_Step1_Done"},
      {"offset while acquiring", nothing, true, &ICameraCalibration::startNUCOffset, NothingTodo,
       "<error> Acquisition must be stopped to start calibration"},
      {"gain while acquiring", nothing, true, &ICameraCalibration::startNUCGainStep1, NothingTodo,
       "<error> Acquisition must be stopped to start calibration"},
      {"no frames per step", [](Configuration& c, ICameraCalibration&) { c.nbFramesNuc = 0; },
       false, &ICameraCalibration::startNUCOffset, NothingTodo,
       "<error> nbFramesNuc must be at least 1 to start calibration, it is 0"},
      {"negative frames per step",
       [](Configuration& c, ICameraCalibration&) { c.nbFramesNuc = -2; }, false,
       &ICameraCalibration::startBPR, NothingTodo,
       "<error> nbFramesNuc must be at least 1 to start calibration, it is -2"},
      {"empty window", [](Configuration& c, ICameraCalibration&) { c.windowSize = 0; }, false,
       &ICameraCalibration::startBPR, NothingTodo,
       "<error> windowSize must be at least 1 to start BPR_Calibration, it is 0"},
      {"window larger than the frame",
       [](Configuration& c, ICameraCalibration&) { c.windowSize = 5; }, false,
       &ICameraCalibration::startBPR, NothingTodo,
       "<error> windowSize must fit in the 4 x 4 frame to start BPR_Calibration, it is 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Configuration config;
    config.nbFramesNuc = 3;
    config.windowSize = 3;
    std::unique_ptr<Camera> camera = c.acquiring ? std::make_unique<AcquiringCamera>(&config)
                                                 : std::make_unique<Camera>(&config);
    // A 4 × 4 frame, so a window of 5 is too large for it.
    camera->setImageSize(4, 4);
    ICameraCalibration& cal = *camera->createCameraCalibration();
    c.before(config, cal);
    ProgressLog progress;
    cal.registerCalibrationDataObserver(&progress);
    // The capture is created after before() has run, so only the refused start's record is
    // collected.
    LogCapture logs;
    (cal.*c.start)();
    EXPECT_EQ(c.state, cal.getCalibrationState());
    EXPECT_EQ(std::vector<std::string>{c.record}, logs.records());

    // A step already running goes on counting from where it was.
    if (c.state != NothingTodo) {
      cv::Mat frame = uniform(cv::Size(4, 4), 7);
      ImageData header = vantorix_test::frameHeader(frame);
      camera->imageDataObservable().NotifyObservers(&header);
      ASSERT_EQ(1u, progress.seen.size());
      // before() started the step with nbFramesNuc 3. One frame leaves 2, which shows the refused
      // start did not reset it.
      EXPECT_EQ(2, progress.seen[0]._framesRemaining);
    }
  }
}

TEST(CalibrationReplaceOutliers, OnlyValuesStrictlyBeyondTheToleranceBecomeTheMean) {
  struct Case {
    std::vector<double> values;
    double tolerance;
    std::vector<double> expected;
  };
  // In the third case the tolerance is 0 and the mean is 20. 10 and 30 lie beyond it and 20 does
  // not, so all three become 20. In the fourth, every value equals the mean and nothing changes.
  const std::vector<Case> cases = {
      // Mean 5000: the bounds 2000 and 8000 themselves stay.
      {{1999, 8001, 2000, 8000, 5000, 5000}, 3000.0, {5000, 5000, 2000, 8000, 5000, 5000}},
      // The mean is taken once, before any replacement.
      {{0, 0, 0, 400}, 50.0, {100, 100, 100, 100}},
      {{10, 20, 30}, 0.0, {20, 20, 20}},
      {{7, 7, 7}, 0.0, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    // Copies the values into a one-row matrix of doubles for replaceOutliers to work on in place.
    cv::Mat image = cv::Mat(c.values, true).reshape(1, 1);
    CameraCalibration::replaceOutliers(image, c.tolerance);
    EXPECT_EQ(c.expected, std::vector<double>(image.begin<double>(), image.end<double>()));
  }
  cv::Mat empty;
  // An empty image comes back empty.
  CameraCalibration::replaceOutliers(empty, 1.0);
  EXPECT_TRUE(empty.empty());
}

TEST_F(CalibrationTest, BothSixteenBitFormatsAreRead) {
  const cv::Size size(4, 3);
  SyntheticFrameSource source(camera, size);
  config.nbFramesNuc = 2;
  CameraCalibration& cal = calibration();
  cv::Mat frame(size, CV_16UC1);
  // The pixels run 0, 200, … 2200, so a wrong byte order or format would show.
  for (int i = 0; i < 12; ++i) frame.at<uint16_t>(i / 4, i % 4) = static_cast<uint16_t>(200 * i);

  for (uint32_t format : {1u, 2u}) {
    SCOPED_TRACE(format);
    cal.startNUCOffset();
    // Two identical frames average to themselves, so for either format the offset must equal the
    // frame exactly.
    source.publish(frame, format);
    source.publish(frame, format);
    ASSERT_EQ(NothingTodo, cal.getCalibrationState());
    cv::Mat expected;
    frame.convertTo(expected, CV_64F);
    EXPECT_EQ(0.0, cv::norm(cal.offsetImage(), expected, cv::NORM_INF));
  }
}

TEST_F(CalibrationTest, MalformedFramesAreLoggedAndNotCounted) {
  const cv::Size size(4, 3);
  SyntheticFrameSource source(camera, size);
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);
  cal.startNUCOffset();

  ImageData noPixels;
  noPixels._width = 4;
  noPixels._height = 3;
  camera.imageDataObservable().NotifyObservers(&noPixels);
  camera.imageDataObservable().NotifyObservers(nullptr);
  // A 5 × 3 frame while the source is 4 × 3. Only the prefix of its error record is checked.
  source.publish(uniform(cv::Size(5, 3), 10));
  EXPECT_TRUE(progress.seen.empty());
  const auto records = logs.records();
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ("<error> error: frame without pixels\n", records[0]);
  EXPECT_EQ("<error> error: no frame\n", records[1]);
  EXPECT_EQ(0u, records[2].rfind("<error> error: ", 0));

  // An 8-bit frame in the series is refused, once said: averaged in, three frames of 1000 and
  // one of 200 would give 800.
  logs.clear();
  const cv::Mat eightBit(size, CV_8UC1, cv::Scalar(200));
  // Formats 1, 0, 2, 0, 1. The three 16-bit frames complete the 3-frame step. The two 8-bit frames
  // produce only one error record between them.
  source.publish(uniform(size, 1000), 1);
  source.publish(eightBit, 0);
  source.publish(uniform(size, 1000), 2);
  source.publish(eightBit, 0);
  source.publish(uniform(size, 1000), 1);
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  EXPECT_EQ(3u, progress.seen.size());
  EXPECT_EQ(0, progress.seen.back()._framesRemaining);
  EXPECT_EQ(std::vector<std::string>{"<error> 8-bit frames cannot be calibrated: they are ignored"},
            logs.records());
  // The offset is exactly 1000, so neither 8-bit frame was averaged in.
  EXPECT_EQ(0.0,
            cv::norm(cal.offsetImage(), cv::Mat(size, CV_64F, cv::Scalar(1000)), cv::NORM_INF));
}

TEST_F(CalibrationTest, FlatAverageGivesBlackImages) {
  const cv::Size size(6, 4);
  SyntheticFrameSource source(camera, size);
  config.nbFramesNuc = 2;
  CameraCalibration& cal = calibration();
  cal.startNUCOffset();
  source.publish(uniform(size, 1234));
  source.publish(uniform(size, 1234));
  ASSERT_EQ(NothingTodo, cal.getCalibrationState());
  // All pixels are equal, so the stretch has no range to use and both PNGs must be entirely zero.
  EXPECT_EQ(0.0,
            cv::norm(cal.offsetImage(), cv::Mat(size, CV_64F, cv::Scalar(1234)), cv::NORM_INF));
  for (const char* name : {"offset.png", "offset16b.png"}) {
    const cv::Mat png = cv::imread(name, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(size, png.size()) << name;
    EXPECT_EQ(0, cv::countNonZero(png)) << name;
  }
}

// The gain has an upper limit of 5 and no lower limit. Infinite gains from pixels that do not move
// become the limit as well.
TEST_F(CalibrationTest, GainIsLimitedAndAlwaysANumber) {
  // Four pixels of interest among 60 that follow the scene, so that the scenes are told apart.
  const cv::Size size(8, 8);
  SyntheticFrameSource source(camera, size);
  config.nbFramesNuc = 1;
  CameraCalibration& cal = calibration();
  struct Series {
    std::vector<uint16_t> first;
    uint16_t rest;
  };
  struct Case {
    const char* what;
    Series cold, hot;
    std::vector<double> gain;  // of the first four, then of the rest
  };
  const auto frame = [&](const Series& series) {
    cv::Mat pixels(size, CV_16UC1, cv::Scalar(series.rest));
    for (int i = 0; i < 4; ++i) pixels.at<uint16_t>(0, i) = series.first[i];
    return pixels;
  };
  // 63 pixels step by 200 and one by 0, so the mean step is 196.875. A moving pixel's gain is then
  // 196.875 / 200 in either direction.
  const double still = 63 * 200.0 / 64;  // the mean step when one pixel does not move
  // Check of the "limits" case: 60 × 36 + 5 + 120 − 18 + 37 = 2304, and 2304 / 64 = 36.
  const std::vector<Case> cases = {
      // Mean step 36: gains 7.2 (limited), 0.3, -2 and 36 / 37; no lower limit.
      {"limits",
       {{1000, 1000, 1000, 1000}, 1000},
       {{1005, 1120, 982, 1037}, 1036},
       {5.0, 0.3, -2.0, 36.0 / 37, 1.0}},
      // The fourth pixel does not move: +inf and -inf become the limit.
      {"still, scene warmer",
       {{100, 100, 100, 500}, 100},
       {{300, 300, 300, 500}, 300},
       {still / 200, still / 200, still / 200, 5.0, still / 200}},
      {"still, scene cooler",
       {{300, 300, 300, 500}, 300},
       {{100, 100, 100, 500}, 100},
       {still / 200, still / 200, still / 200, 5.0, still / 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cal.startNUCGainStep1();
    source.publish(frame(c.cold));
    cal.startNUCGainStep2();
    source.publish(frame(c.hot));
    ASSERT_EQ(NothingTodo, cal.getCalibrationState());
    const cv::Mat gain = cal.gainImage();
    ASSERT_EQ(size, gain.size());
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(c.gain[i], gain.at<double>(0, i)) << i;
    EXPECT_DOUBLE_EQ(c.gain[4], gain.at<double>(7, 7));
    // gain.png is written again for each case, at the frame's size.
    EXPECT_TRUE(cv::imread("gain.png", cv::IMREAD_UNCHANGED).size() == size);
  }
}

TEST_F(CalibrationTest, StopEndsTheRunningStepAndLaterStartsWork) {
  const cv::Size size(4, 3);
  SyntheticFrameSource source(camera, size);
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);

  cal.startNUCOffset();
  source.publish(uniform(size, 50));
  cal.stopCalibration();
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  // Half a sum is no offset: nothing of it is kept to be saved.
  EXPECT_TRUE(cal.offsetImage().empty());
  // Saving with no result must write nothing. The error record it logs is checked at the end of
  // the test.
  cal.saveNUCOffset("./offset.bin");
  EXPECT_FALSE(std::filesystem::exists("offset.bin"));
  // Stopped means off the frame list too.
  source.publish(uniform(size, 50));
  EXPECT_EQ(1u, progress.seen.size());

  cal.startNUCGainStep1();
  // Format 1 frames. The three frames fill step 1 under the fixture's frame count, which leaves it
  // in Step1_Done.
  source.publish(uniform(size, 50), 1);
  source.publish(uniform(size, 50), 1);
  source.publish(uniform(size, 50), 1);
  ASSERT_EQ(NUC_Gain_Calibration_Step1_Done, cal.getCalibrationState());
  // A stop also works from Step1_Done, the wait between the gain steps.
  cal.stopCalibration();
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());

  cal.startNUCOffset();
  for (int i = 0; i < 3; ++i) source.publish(uniform(size, 60));
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  // Exactly 60: the 50-count frame from the stopped run did not carry over into the new sum.
  EXPECT_EQ(60.0, cal.offsetImage().at<double>(0, 0));
  EXPECT_EQ(
      std::vector<std::string>{"<error> No NUC offset computed: ./offset.bin is left as it is"},
      logs.records());
}

TEST_F(CalibrationTest, AFailedCompletionEndsItsStepOnce) {
  const cv::Size size(8, 6);
  SyntheticFrameSource source(camera, size);
  config.nbFramesNuc = 2;
  config.windowSize = 3;
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);

  cal.startBPR();
  source.publish(uniform(size, 100));
  // The window is checked again when the step completes, so changing it here makes that completion
  // fail.
  config.windowSize = 0;  // changed behind the running step
  source.publish(uniform(size, 100));
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  EXPECT_EQ(
      std::vector<std::string>{
          "<error> error: computeBPR: windowSize must be at least 1, it is 0\n"},
      logs.records());
  // A failed completion publishes one final record with remaining −1, which tells it apart from a
  // success (0).
  expectProgress({{BPR_Calibration, BPR_Action, 1, 2}, {NothingTodo, BPR_Action, -1, 2}}, progress);
  // Nothing half computed survives to be saved, and the next frame finds the calibration idle.
  EXPECT_TRUE(cal.offsetImage().empty());
  EXPECT_TRUE(cal.noiseImage().empty());
  EXPECT_TRUE(cal.badPixelMap().empty());
  EXPECT_FALSE(std::filesystem::exists("bpr_table.png"));
  logs.clear();
  // The next frame finds the calibration idle and logs the usual pair of idle records.
  source.publish(uniform(size, 100));
  EXPECT_EQ((std::vector<std::string>{"<error> NothingTodo",
                                      "<error> Unregister Calibration from Camera !"}),
            logs.records());

  // With the window restored, a new bad-pixel run succeeds at the frame's size.
  config.windowSize = 3;
  cal.startBPR();
  source.publish(uniform(size, 100));
  source.publish(uniform(size, 100));
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  EXPECT_EQ(size, cal.badPixelMap().size());
}

// Each failure must end idle, with a last record of remaining −1 and total 2, and with exactly one
// error record starting with the expected text. It must also leave the earlier result unchanged
// or, where there was none, leave an existing file untouched by save.
TEST_F(CalibrationTest, AStepWithoutAResultIsToldFromOneThatSucceeded) {
  SensorModel model;
  model.width = 64;
  model.height = 48;
  model.temporalNoise = 40.0;
  SyntheticSensor sensor(model);
  SyntheticFrameSource source(camera, sensor.size());
  config.nbFramesNuc = 2;
  CameraCalibration& cal = calibration();
  const auto series = [&](double level) {
    return std::vector<cv::Mat>{sensor.frame(sensor.flatScene(level)),
                                sensor.frame(sensor.flatScene(level))};
  };
  const auto publish = [&](const std::vector<cv::Mat>& frames) {
    for (const cv::Mat& frame : frames) source.publish(frame);
  };
  const auto gain = [&](const std::vector<cv::Mat>& cold, const std::vector<cv::Mat>& hot) {
    cal.startNUCGainStep1();
    publish(cold);
    cal.startNUCGainStep2();
    publish(hot);
  };
  const std::string refusedGain =
      "<error> NUC gain refused: the hot scene cannot be told from the cold one (their means "
      "differ by ";

  struct Case {
    const char* what;
    std::function<void()> run;
    std::string record;  // the error record, from its start
    eCalibrationLastAction action;
    // Pointer to the result getter for each case. 1109 is the matching save method.
    cv::Mat (CameraCalibration::*result)();
    void (ICameraCalibration::*save)(const char*);
  };
  const std::vector<Case> cases = {
      {"window grown past the frame during the series",
       [&] {
         cal.startBPR();
         source.publish(sensor.frame(sensor.flatScene(3000.0)));
         // 49 is larger than the frame's 48 rows, so the check at completion fails.
         config.windowSize = 49;
         source.publish(sensor.frame(sensor.flatScene(3000.0)));
         // Restored so that the later starts in this test are not refused.
         config.windowSize = 5;
       },
       "<error> error: computeBPR: windowSize must fit in the 64 x 48 frame, it is 49\n",
       BPR_Action, &CameraCalibration::badPixelMap, &ICameraCalibration::saveBPRTable},
      {"the hot series is the cold series",
       [&] {
         const auto frames = series(3000.0);
         // Identical series differ by exactly 0.00 counts, so this case checks the whole message.
         gain(frames, frames);
       },
       refusedGain + "0.00 counts, not over twice the pixels' spread of 0.00 counts); the "
                     "previous gain is kept",
       NUC_Gain_Action, &CameraCalibration::gainImage, &ICameraCalibration::saveNUCGain},
      {"the hot scene is the cold scene, with fresh noise",
       [&] { gain(series(3000.0), series(3000.0)); }, refusedGain, NUC_Gain_Action,
       &CameraCalibration::gainImage, &ICameraCalibration::saveNUCGain},
  };
  // A good gain first: a refused one must leave it as it was.
  gain(series(3000.0), series(3500.0));
  // The gain cases compare against this result. No bad-pixel run has happened yet, so the window
  // case goes to the save branch instead.
  ASSERT_FALSE(cal.gainImage().empty());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A clone keeps the values as they are now, for the comparison after the run.
    const cv::Mat before = (cal.*c.result)().clone();
    ProgressLog progress;
    cal.registerCalibrationDataObserver(&progress);
    logs.clear();
    c.run();
    cal.unregisterCalibrationDataObserver(&progress);

    EXPECT_EQ(NothingTodo, cal.getCalibrationState());
    ASSERT_FALSE(progress.seen.empty());
    const CalibrationData& last = progress.seen.back();
    EXPECT_EQ(NothingTodo, last._calibrationInProgress);
    EXPECT_EQ(c.action, last._calibrationLastAction);
    EXPECT_EQ(-1, last._framesRemaining);
    EXPECT_EQ(2, last._framesTotal);
    std::vector<std::string> errors;
    for (const std::string& record : logs.records())
      if (record.rfind("<error> ", 0) == 0) errors.push_back(record);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].rfind(c.record, 0)) << errors[0];

    const cv::Mat after = (cal.*c.result)();
    ASSERT_EQ(before.empty(), after.empty());
    if (!before.empty()) {
      EXPECT_EQ(0.0, cv::norm(before, after, cv::NORM_INF));
    } else {
      // A marker file that the failed step's save call must leave as it is.
      vantorix_test::writeFile("earlier.bin", "earlier");
      (cal.*c.save)("./earlier.bin");
      EXPECT_EQ("earlier", vantorix_test::readFile("earlier.bin"));
    }
  }
}

TEST_F(CalibrationTest, TheGainTakesTwoRealScenes) {
  // 500 counts apart under a temporal noise of 40, warmer or cooler, with a few dead pixels.
  SensorModel model;
  model.temporalNoise = 40.0;
  model.deadPixels = 20;
  SyntheticSensor sensor(model);
  SyntheticFrameSource source(camera, sensor.size());
  CameraCalibration& cal = calibration();
  ProgressLog progress;
  cal.registerCalibrationDataObserver(&progress);
  struct Case {
    double cold, hot;
    int frames;
  };
  for (const Case& c : std::vector<Case>{{3000, 3500, 1}, {3500, 3000, 1}, {3000, 3500, 16}}) {
    SCOPED_TRACE(std::to_string(c.cold) + " to " + std::to_string(c.hot) + ", " +
                 std::to_string(c.frames) + " frames");
    config.nbFramesNuc = c.frames;
    logs.clear();
    cal.startNUCGainStep1();
    source.publish(sensor, sensor.flatScene(c.cold), c.frames);
    cal.startNUCGainStep2();
    source.publish(sensor, sensor.flatScene(c.hot), c.frames);
    EXPECT_EQ(NothingTodo, cal.getCalibrationState());
    EXPECT_EQ(0, progress.seen.back()._framesRemaining);
    // Neither direction nor either frame count may log an error.
    for (const std::string& record : logs.records())
      EXPECT_NE(0u, record.rfind("<error> ", 0)) << record;

    // Every good pixel's gain is positive and under the limit, and on average right (the mean
    // of a ratio over noisy steps runs high by about (noise / step) squared: 1.3 % here).
    const cv::Mat gain = cal.gainImage();
    ASSERT_EQ(sensor.size(), gain.size());
    const cv::Mat good = sensor.badMask() == 0;
    double low = 0, high = 0;
    cv::minMaxLoc(gain, &low, &high, nullptr, nullptr, good);
    EXPECT_GT(low, 0.0);
    EXPECT_LT(high, 5.0);
    const cv::Mat relative = gain.mul(sensor.gain()) / cv::mean(sensor.gain(), good)[0] - 1.0;
    EXPECT_NEAR(0.0, cv::mean(relative, good)[0], 0.03);
  }
}

// Idle frames are reported once for each time the calibration enters a state. The five idle frames
// give one pair of records. The three frames after the offset completes give a second pair. The
// frames waiting in Step1_Done give one record. The three frames after step 2 give a third pair.
// That makes 7 in all.
TEST_F(CalibrationTest, FramesWithNothingToDoAreReportedOncePerState) {
  const cv::Size size(4, 3);
  SyntheticFrameSource source(camera, size);
  config.nbFramesNuc = 1;
  CameraCalibration& cal = calibration();
  const auto frames = [&](int count, int level = 9) {
    for (int i = 0; i < count; ++i) source.publish(uniform(size, level));
  };
  const std::string idle1 = "<error> NothingTodo";
  const std::string idle2 = "<error> Unregister Calibration from Camera !";
  const std::string waiting =
      "<error> UpdateData receives an ImageData but the CalibrationState is unknown";

  frames(5);
  EXPECT_EQ((std::vector<std::string>{idle1, idle2}), logs.records());
  cal.startNUCOffset();
  frames(4);  // one completes the step, three find it idle again
  EXPECT_EQ(2u, logs.countRecords(idle1));
  EXPECT_EQ(2u, logs.countRecords(idle2));
  cal.startNUCGainStep1();
  frames(4);
  EXPECT_EQ(1u, logs.countRecords(waiting));
  cal.startNUCGainStep2();
  // One hot frame at 90, different from 9, so step 2 completes and is not refused.
  frames(1, 90);
  frames(3);
  EXPECT_EQ(1u, logs.countRecords(waiting));
  EXPECT_EQ(3u, logs.countRecords(idle1));
  EXPECT_EQ(3u, logs.countRecords(idle2));
  EXPECT_EQ(7u, logs.records().size());
}

TEST_F(CalibrationTest, TheCameraMakesOneCalibrationAndRegistersItOnce) {
  const cv::Size size(4, 3);
  SyntheticFrameSource source(camera, size);
  ICameraCalibration* first = camera.createCameraCalibration();
  ASSERT_NE(nullptr, first);
  // A second request returns the same calibration and does not make a new one.
  EXPECT_EQ(first, camera.createCameraCalibration());
  ProgressLog progress;
  first->registerCalibrationDataObserver(&progress);
  first->startNUCOffset();
  source.publish(uniform(size, 1));
  ASSERT_EQ(1u, progress.seen.size());
  EXPECT_EQ(2, progress.seen[0]._framesRemaining);

  // Released, it leaves the frame list; the next request makes a new one, registered again.
  camera.releaseCameraCalibration();
  source.publish(uniform(size, 1));
  EXPECT_EQ(1u, progress.seen.size());
  ICameraCalibration* second = camera.createCameraCalibration();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(NothingTodo, second->getCalibrationState());
  source.publish(uniform(size, 1));
  // A single idle record shows that the new calibration is registered and receives frames.
  EXPECT_EQ(1u, logs.countRecords("<error> NothingTodo"));

  // The same holds for a camera created and deleted through the SDK root.
  IVantorixSdk* root = VantorixSdk::get_instance();
  ICamera* owned = root->createCamera();
  ASSERT_NE(nullptr, owned->createCameraCalibration());
  EXPECT_TRUE(root->deleteCamera(owned));
}

TEST_F(CalibrationTest, PollingWhileFramesArriveOnAnotherThread) {
  const cv::Size size(64, 48);
  SyntheticFrameSource source(camera, size);
  // 40 frames at one every 200 µs, published from another thread. The main thread polls the state
  // for up to 5 s.
  config.nbFramesNuc = 40;
  CameraCalibration& cal = calibration();
  cal.startNUCOffset();

  std::atomic<bool> done{false};
  std::thread frameSource([&] {
    const cv::Mat frame = uniform(size, 321);
    while (!done.load()) {
      source.publish(frame);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (cal.getCalibrationState() != NothingTodo && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Read while frames are still arriving. Frames that come after completion must not alter the
  // offset, which has to be 321 everywhere.
  const cv::Mat offset = cal.offsetImage();
  done = true;
  frameSource.join();
  EXPECT_EQ(NothingTodo, cal.getCalibrationState());
  EXPECT_EQ(0.0, cv::norm(offset, cv::Mat(size, CV_64F, cv::Scalar(321)), cv::NORM_INF));
}
