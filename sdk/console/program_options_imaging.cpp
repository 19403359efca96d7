#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "console/vantorix_program_options.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_calibration.h"
#include "vantorix_sdk/camera_processing.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/sdk_root.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

namespace {

constexpr std::chrono::milliseconds kRecordingTime(20000);
constexpr std::chrono::milliseconds kCalibrationPoll(100);

// A step needs nbFramesNuc frames from the camera; when they stop coming the wait must end.
std::chrono::milliseconds calibrationStepLimit() {
  const Configuration* configuration = VantorixSdk::get_instance()->getConfiguration();
  const int frames = configuration != nullptr ? configuration->nbFramesNuc : 0;
  return std::max(std::chrono::milliseconds(30000), std::chrono::milliseconds(200) * frames);
}

// False when the step was still running at the limit.
bool waitForStep(ICameraCalibration* calibration, eCalibrationInProgress step) {
  const auto deadline = std::chrono::steady_clock::now() + calibrationStepLimit();
  while (calibration->getCalibrationState() == step) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kCalibrationPoll);
  }
  return true;
}

void logStreamNotOpened() {
  SDKLogger(error).GetILogger() << "Unable to open the camera stream!";
}

}  // namespace

int VantorixProgramOptions::runProcessingAction(const std::string& action, ICamera* camera,
                                                const po::parsed_options& parsed,
                                                po::variables_map& values) {
  const std::string path = parseActionPath(action, parsed, values);
  if (!camera->openStream()) {
    logStreamNotOpened();
    return kConsoleCameraFailed;
  }
  int code = kConsoleDone;
  ICameraProcessing* processing = camera->createCameraProcessing();
  processing->registerToCamera();
  SDKLogger(info).GetILogger() << "Save current image to file " << path;
  if (camera->startAcquisition()) {
    if (action == "saveimage") {
      if (!processing->saveImage(path.c_str())) code = kConsoleCameraFailed;
    } else {
      processing->startRecordToFiles("./", path.c_str());
      std::this_thread::sleep_for(kRecordingTime);
      processing->stopRecordToFiles();
    }
  } else {
    code = kConsoleCameraFailed;
  }
  camera->stopAcquisition();
  camera->closeStream();
  return code;
}

int VantorixProgramOptions::runCalibrationAction(const std::string& action, ICamera* camera,
                                                 const po::parsed_options& parsed,
                                                 po::variables_map& values) {
  const std::string path = parseActionPath(action, parsed, values);
  if (!camera->openStream()) {
    logStreamNotOpened();
    return kConsoleCameraFailed;
  }
  ICameraCalibration* calibration = camera->createCameraCalibration();
  SDKLogger(info).GetILogger() << "Save computed NUC to file " << path;
  camera->stopAcquisition();

  bool finished = false;
  if (action == "startnucoffset") {
    calibration->startNUCOffset();
    finished = waitForStep(calibration, NUC_Offset_Calibration);
    camera->stopAcquisition();
  } else {
    std::cout << "Please set up the cold calibration object in front of the camera and press any "
                 "key to continue"
              << std::endl;
    std::cin.get();
    calibration->startNUCGainStep1();
    finished = waitForStep(calibration, NUC_Gain_Calibration_Step1);
    camera->stopAcquisition();
    if (finished) {
      std::cout << "Please set up the hot calibration object in front of the camera and press "
                   "any key to continue"
                << std::endl;
      std::cin.get();
      calibration->startNUCGainStep2();
      finished = waitForStep(calibration, NUC_Gain_Calibration_Step2);
      camera->stopAcquisition();
    }
  }

  int code = kConsoleDone;
  if (finished) {
    std::cout << "Saving NUC binary to file" << std::endl;
    if (action == "startnucoffset") {
      calibration->saveNUCOffset(path.c_str());
    } else {
      calibration->saveNUCGain(path.c_str());
    }
  } else {
    // No frames came: nothing to save, and the calibration must not keep waiting for them.
    calibration->stopCalibration();
    std::cout << "Error calibration did not finish !" << std::endl;
    SDKLogger(error).GetILogger() << "Calibration stopped: no frames from the camera";
    code = kConsoleCameraFailed;
  }
  std::cout << "Camera close stream" << std::endl;
  camera->closeStream();
  return code;
}

}  // namespace vantorix_sdk
