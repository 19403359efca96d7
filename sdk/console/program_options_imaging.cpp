#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <limits>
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

constexpr std::chrono::milliseconds kCalibrationPoll(100);

// A bare file name is one in the working folder: the writers take an empty folder for a missing
// one.
std::string inWorkingFolder(const std::string& path) {
  return std::filesystem::path(path).has_parent_path() ? path : "./" + path;
}

// Follows a calibration step through its progress records, which come with the frames: a start
// that was refused publishes none, a step that failed ends with -1 frames remaining.
class StepWatch : public IObserver<CalibrationData> {
 public:
  explicit StepWatch(eCalibrationInProgress after) : _after(after) {}
  void UpdateData(CalibrationData* progress) override {
    if (progress->_framesRemaining == 0 && progress->_calibrationInProgress == _after)
      _completed = true;
    if (progress->_framesRemaining < 0) _failed = true;
  }
  bool completed() const { return _completed; }
  bool failed() const { return _failed; }

 private:
  const eCalibrationInProgress _after;
  std::atomic<bool> _completed{false};
  std::atomic<bool> _failed{false};
};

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

// False, and logged, when the camera's stream does not open.
bool openStream(ICamera* camera) {
  if (camera->openStream()) return true;
  SDKLogger(error).GetILogger() << "Unable to open the camera stream!";
  return false;
}

enum class StepOutcome { Completed, Refused, Failed, Unfinished };

// Runs one calibration step to its end or to the limit, then stops the acquisition.
StepOutcome runStep(ICamera* camera, ICameraCalibration* calibration,
                    void (ICameraCalibration::*start)(), eCalibrationInProgress step,
                    eCalibrationInProgress after) {
  StepWatch watch(after);
  calibration->registerCalibrationDataObserver(&watch);
  (calibration->*start)();
  const bool ended = waitForStep(calibration, step);
  camera->stopAcquisition();
  calibration->unregisterCalibrationDataObserver(&watch);
  if (!ended) return StepOutcome::Unfinished;
  if (watch.failed()) return StepOutcome::Failed;
  return watch.completed() ? StepOutcome::Completed : StepOutcome::Refused;
}

// The operator puts the named calibration object in front of the camera. The whole line is
// read: the Enter that ends it must not answer the next question.
void askForObject(const char* object) {
  std::cout << "Please set up the " << object
            << " calibration object in front of the camera and press any key to continue"
            << std::endl;
  std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

}  // namespace

int VantorixProgramOptions::runProcessingAction(const std::string& action, ICamera* camera,
                                                const po::parsed_options& parsed,
                                                po::variables_map& values) {
  const std::string path = parseActionPath(action, parsed, values);
  if (!openStream(camera)) return kConsoleCameraFailed;
  int code = kConsoleDone;
  ICameraProcessing* processing = camera->createCameraProcessing();
  processing->registerToCamera();
  SDKLogger(info).GetILogger() << "Save current image to file " << path;
  if (camera->startAcquisition()) {
    if (action == "saveimage") {
      if (!processing->saveImage(inWorkingFolder(path).c_str())) code = kConsoleCameraFailed;
    } else {
      processing->startRecordToFiles("./", path.c_str());
      std::this_thread::sleep_for(_recordingTime);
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
  if (!openStream(camera)) return kConsoleCameraFailed;
  ICameraCalibration* calibration = camera->createCameraCalibration();
  SDKLogger(info).GetILogger() << "Save computed NUC to file " << path;
  camera->stopAcquisition();

  StepOutcome outcome = StepOutcome::Refused;
  if (action == "startnucoffset") {
    outcome = runStep(camera, calibration, &ICameraCalibration::startNUCOffset,
                      NUC_Offset_Calibration, NothingTodo);
  } else {
    askForObject("cold");
    outcome = runStep(camera, calibration, &ICameraCalibration::startNUCGainStep1,
                      NUC_Gain_Calibration_Step1, NUC_Gain_Calibration_Step1_Done);
    if (outcome == StepOutcome::Completed) {
      askForObject("hot");
      outcome = runStep(camera, calibration, &ICameraCalibration::startNUCGainStep2,
                        NUC_Gain_Calibration_Step2, NothingTodo);
    }
  }

  int code = kConsoleDone;
  if (outcome == StepOutcome::Completed) {
    std::cout << "Saving NUC binary to file" << std::endl;
    if (action == "startnucoffset") {
      calibration->saveNUCOffset(inWorkingFolder(path).c_str());
    } else {
      calibration->saveNUCGain(inWorkingFolder(path).c_str());
    }
  } else if (outcome == StepOutcome::Refused) {
    // Nothing was computed: an earlier file of that name stays as it is.
    std::cout << "Error the calibration did not start, see logs for details !" << std::endl;
    code = kConsoleCameraFailed;
  } else if (outcome == StepOutcome::Failed) {
    // Its result was refused or could not be computed: nothing to save either.
    std::cout << "Error the calibration failed, see logs for details !" << std::endl;
    code = kConsoleCameraFailed;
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
