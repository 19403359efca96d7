#include <cstring>

#include "core/vantorix_sdk_impl.h"
#include "vantorix_sdk/devices_info.h"

namespace vantorix_sdk {

// The camera hub replaces these bodies; until then no camera can be made.
ICamera* VantorixSdkImpl::createCamera() {
  return nullptr;
}

ICamera* VantorixSdkImpl::createCameraForDevice(const char* macAddress, const char*) {
  for (int i = 0; i < _devicesInfoList->size(); ++i) {
    IDeviceInfo* device = _devicesInfoList->at(i);
    if (macAddress != nullptr && std::strcmp(device->getMacAddress(), macAddress) == 0) break;
  }
  SDKLogger(error).GetILogger() << "Cannot create a device.";
  return nullptr;
}

bool VantorixSdkImpl::deleteCamera(ICamera*& camera) {
  if (camera == nullptr) {
    SDKLogger(error).GetILogger() << "Cannot disconnect the camera.";
    return false;
  }
  return false;
}

}  // namespace vantorix_sdk
