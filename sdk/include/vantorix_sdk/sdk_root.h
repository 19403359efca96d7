#pragma once

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

class ICamera;
class IDevicesInfoList;
class Configuration;

// The library's root: one per process, made on first use, never destroyed.
// The application and the console program are compiled against this slot order.
class VANTORIX_SDK_API IVantorixSdk {
 public:
  IVantorixSdk();
  IVantorixSdk(const IVantorixSdk&);
  virtual ~IVantorixSdk() = 0;
  IVantorixSdk& operator=(const IVantorixSdk&) = default;

  // Opens the log file (first call only) and loads and checks configuration.ini. Call it before
  // anything that talks to a camera: until it has run, every configuration value is zero and
  // ICamera::createCameraCommand refuses with an error line. True when the log file is open and
  // configuration.ini was read to its end. Configuration::getLoadError says why the file did not
  // load; why the log file could not be opened goes to standard error, once per process. A
  // configuration that did not load is still usable, with the values it holds.
  virtual bool init() = 0;
  virtual void testLogging() = 0;
  virtual int runConsole(int argc, char** argv) = 0;
  virtual ILogger* createLogger(severity_level level) = 0;
  virtual Configuration* getConfiguration() = 0;
  // Writes the configuration's values into the existing configuration.ini, keeping its comments
  // and layout. Eleven keys are only read, never written: CAMERA.GSK, GFID, GMS, TINT, FLIPH,
  // FLIPV and FREQ, and CONFIGURATION.GSKDefault, GFIDDefault, TINTDefault and GMSDefault keep
  // the file's text whatever their members hold. True when the file holds every value the save
  // writes afterwards; false when it is missing, could not be written, was not read to its end
  // by the last load (its later keys would be overwritten with stale values), or when a camera
  // value out of range had to be reset first.
  virtual bool saveConfiguration() = 0;
  virtual IDevicesInfoList* getDevicesInfoList() = 0;
  virtual int reserved_8() = 0;
  virtual ICamera* createCamera() = 0;
  virtual ICamera* createCameraForDevice(const char* macAddress, const char* ipAddress) = 0;
  // Calls of the camera's command object in flight on other threads fail and return first (see
  // ICameraCommand); nothing the camera handed out may be used afterwards.
  virtual bool deleteCamera(ICamera*& camera) = 0;
};

class VANTORIX_SDK_API VantorixSdk {
 public:
  // The one root of the process, the same pointer from every thread, whichever asks first.
  static IVantorixSdk* get_instance();
  VantorixSdk& operator=(const VantorixSdk&) = default;
  VantorixSdk& operator=(VantorixSdk&&) = default;
};

}  // namespace vantorix_sdk
