#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "captured_streams.h"
#include "core/camera.h"
#include "imaging/camera_calibration.h"
#include "log_capture.h"
#include "temp_workdir.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace calib_test {

using vantorix_test::CapturedStreams;
using vantorix_test::LogCapture;

// Keeps a copy of every progress record published to it.
class ProgressLog : public vantorix_sdk::IObserver<vantorix_sdk::CalibrationData> {
 public:
  void UpdateData(vantorix_sdk::CalibrationData* data) override { seen.push_back(data->clone()); }
  std::vector<vantorix_sdk::CalibrationData> seen;
};

// A camera over a configuration of the test's own in a fresh working folder, with the library's
// log and the standard streams captured; the derived fixture sets the calibration's settings.
class CalibrationFixture : public ::testing::Test {
 protected:
  // The settings most calibration tests run with: a 5-pixel window, deviations within 800 and
  // noise 60 % above the mean counted as bad.
  void useCommonSettings(int framesPerStep) {
    config.nbFramesNuc = framesPerStep;
    config.windowSize = 5;
    config.minDDL = -800;
    config.maxDDL = 800;
    config.thresholdOutOfNoise = 60;
  }

  vantorix_sdk::CameraCalibration& calibration() {
    return *dynamic_cast<vantorix_sdk::CameraCalibration*>(camera.createCameraCalibration());
  }

  vantorix_test::TempWorkdir folder;
  LogCapture logs;
  CapturedStreams output;
  vantorix_sdk::Configuration config;
  vantorix_sdk::Camera camera{&config};
};

}  // namespace calib_test
