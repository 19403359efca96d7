#pragma once

#include "vantorix_sdk/export.h"

namespace vantorix_sdk {

// One discovered network device. Nothing in the system discovers devices yet.
class VANTORIX_SDK_API IDeviceInfo {
 public:
  IDeviceInfo();
  IDeviceInfo(const IDeviceInfo&);
  virtual ~IDeviceInfo() = 0;
  IDeviceInfo& operator=(const IDeviceInfo&) = default;

  virtual const char* getMacAddress() = 0;
  virtual const char* getIpAddress() = 0;
};

class VANTORIX_SDK_API IDevicesInfoList {
 public:
  IDevicesInfoList();
  IDevicesInfoList(const IDevicesInfoList&);
  virtual ~IDevicesInfoList() = 0;
  IDevicesInfoList& operator=(const IDevicesInfoList&) = default;

  virtual int size() = 0;
  // Null when the index is out of range.
  virtual IDeviceInfo* at(int index) = 0;
};

}  // namespace vantorix_sdk
