#include <cstdint>
#include <iostream>
#include <string>

#include "console/console_camera_lease.h"
#include "console/vantorix_program_options.h"
#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_command.h"
#include "vantorix_sdk/devices_info.h"
#include "vantorix_sdk/logging.h"
#include "vantorix_sdk/sdk_root.h"

namespace po = boost::program_options;

namespace vantorix_sdk {

namespace {

bool isOneOf(const std::string& action, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (action == name) return true;
  }
  return false;
}

}  // namespace

bool printCameraReading(const std::string& action, ICameraCommand* command) {
  if (action == "getfirmwareversion") {
    uint32_t word = 0;
    command->get_firmware_version(&word);
    std::cout << "RISC-V version = " << (word & 0xFFFFu) << std::endl;
    std::cout << "FPGA version = " << (word >> 16) << std::endl;
  } else if (action == "getresolution") {
    std::cout << "WIDTH = " << command->get_width() << std::endl;
    std::cout << "HEIGHT = " << command->get_height() << std::endl;
  } else if (action == "ping") {
    std::cout << "ping camera serial port " << (command->ping() ? "OK" : "KO") << std::endl;
  } else if (action == "getgsk") {
    std::cout << "Current GSK = " << command->get_gsk() << std::endl;
  } else if (action == "getgfid") {
    std::cout << "Current GFID = " << command->get_gfid() << std::endl;
  } else if (action == "gettint") {
    std::cout << "Current TINT = " << command->get_integration_time() << std::endl;
  } else if (action == "getgms") {
    std::cout << "Current GMS = " << command->get_gms() << std::endl;
  } else {
    return false;
  }
  return true;
}

int VantorixProgramOptions::runSerialPort(const Request& request,
                                          const po::options_description& options) {
  SDKLogger(info).GetILogger() << "ALTERNATIVE SERIAL PORT : " << request.serialPort;
  IVantorixSdk* root = VantorixSdk::get_instance();
  // The camera goes when the run ends, which closes the port for the next program.
  ConsoleCameraLease camera(root, root->createCamera());
  ICameraCommand* command =
      camera ? camera->createCameraCommand(request.serialPort.c_str()) : nullptr;
  if (command == nullptr) {
    std::cout << "Error serial port " << request.serialPort << " cannot be opened !" << std::endl;
    return kConsoleNoCamera;
  }
  logOptionsDescription(options, false);

  int code = kConsoleDone;
  // Only a value the user gave is written: the detector bias is never changed behind their back.
  if (request.gskGiven && request.gsk != 0) {
    const bool acknowledged = command->set_gsk(static_cast<uint32_t>(request.gsk));
    std::cout << "Set GSK :" << request.gsk << " ACK : " << (acknowledged ? 1 : 0) << std::endl;
    if (!acknowledged) code = kConsoleCameraFailed;
  }
  printCameraReading(request.action, command);
  return code;
}

int VantorixProgramOptions::runDevice(const Request& request,
                                      const po::options_description& options,
                                      const po::parsed_options& parsed, po::variables_map& values) {
  SDKLogger(info).GetILogger() << "MAC ADDRESS : " << request.mac;
  SDKLogger(info).GetILogger() << "IP ADDRESS : " << request.ip;
  IVantorixSdk* root = VantorixSdk::get_instance();
  root->getDevicesInfoList();
  ConsoleCameraLease camera(root,
                            root->createCameraForDevice(request.mac.c_str(), request.ip.c_str()));
  if (!camera) {
    std::cout << "Error camera not found !" << std::endl;
    SDKLogger(error).GetILogger() << "Camera not found !";
    return kConsoleNoCamera;
  }

  const std::string& action = request.action;
  if (isOneOf(action, {"setdefaultparam", "gettemperature", "getgsk", "getgfid", "gettint", "ping",
                       "getfirmwareversion"})) {
    return runCommandAction(request, camera->createCameraCommand(nullptr), options);
  }
  if (isOneOf(action, {"saveimage", "startrecordtofiles"})) {
    return runProcessingAction(action, camera.get(), parsed, values);
  }
  if (isOneOf(action, {"startnucoffset", "startnucgain"})) {
    return runCalibrationAction(action, camera.get(), parsed, values);
  }
  return kConsoleDone;
}

int VantorixProgramOptions::runCommandAction(const Request& request, ICameraCommand* command,
                                             const po::options_description& options) {
  // A device camera holds a command object only once its channel is open.
  if (command == nullptr) return kConsoleDone;
  logOptionsDescription(options, false);
  if (request.action == "setdefaultparam") {
    const bool applied = command->set_camera_parameters();
    std::cout << "Set camera parameters from Configuration.ini : done" << std::endl;
    return applied ? kConsoleDone : kConsoleCameraFailed;
  }
  if (!printCameraReading(request.action, command)) {
    std::cout << "Error unknown action " << request.action << std::endl;
  }
  return kConsoleDone;
}

}  // namespace vantorix_sdk
