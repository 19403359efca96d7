#include "console/vantorix_program_options.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/logging.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

// TEMPORARY until the processing and calibration interfaces land.
int VantorixProgramOptions::runProcessingAction(const std::string& action, ICamera* camera,
                                                const po::parsed_options& parsed,
                                                po::variables_map& values) {
  const std::string path = parseActionPath(action, parsed, values);
  if (!camera->openStream()) {
    SDKLogger(error).GetILogger() << "Unable to open the camera stream!";
    return kConsoleCameraFailed;
  }
  camera->closeStream();
  return kConsoleCameraFailed;
}

int VantorixProgramOptions::runCalibrationAction(const std::string& action, ICamera* camera,
                                                 const po::parsed_options& parsed,
                                                 po::variables_map& values) {
  const std::string path = parseActionPath(action, parsed, values);
  if (!camera->openStream()) {
    SDKLogger(error).GetILogger() << "Unable to open the camera stream!";
    return kConsoleCameraFailed;
  }
  camera->closeStream();
  return kConsoleCameraFailed;
}

}  // namespace vantorix_sdk
