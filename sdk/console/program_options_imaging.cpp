#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "console/vantorix_program_options.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_processing.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/sdk_root.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

namespace {

constexpr std::chrono::milliseconds kRecordingTime(20000);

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
  // The calibration object is not part of this build yet.
  std::cout << "Error calibration not available !" << std::endl;
  SDKLogger(error).GetILogger() << "Calibration not available in this build: " << path;
  camera->closeStream();
  return kConsoleCameraFailed;
}

}  // namespace vantorix_sdk
