#pragma once

#include "vantorix_sdk/sdk_root.h"

namespace vantorix_sdk {

class ConfigurationManager;
class IDevicesInfoList;

class VantorixSdkImpl : public IVantorixSdk {
 public:
  VantorixSdkImpl();
  ~VantorixSdkImpl() override;
  VantorixSdkImpl(const VantorixSdkImpl&) = delete;
  VantorixSdkImpl& operator=(const VantorixSdkImpl&) = delete;

  bool init() override;
  void testLogging() override;
  int runConsole(int argc, char** argv) override;
  ILogger* createLogger(severity_level level) override;
  Configuration* getConfiguration() override;
  bool saveConfiguration() override;
  IDevicesInfoList* getDevicesInfoList() override;
  int reserved_8() override;
  ICamera* createCamera() override;
  ICamera* createCameraForDevice(const char* macAddress, const char* ipAddress) override;
  bool deleteCamera(ICamera*& camera) override;

  // get_instance fills these in the order the root's parts are made.
  ConfigurationManager* _configurationManager = nullptr;
  IDevicesInfoList* _devicesInfoList = nullptr;
};

// Whether init has run once in this process, so that the configuration holds loaded values.
bool libraryInitialised();

}  // namespace vantorix_sdk
