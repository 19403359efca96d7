#pragma once

#include <vector>

#include "vantorix_sdk/devices_info.h"

namespace vantorix_sdk {

// Owns its entries. Nothing discovers devices, so the list stays empty.
class DevicesInfoList : public IDevicesInfoList {
 public:
  DevicesInfoList() = default;
  ~DevicesInfoList() override;
  DevicesInfoList(const DevicesInfoList&) = delete;
  DevicesInfoList& operator=(const DevicesInfoList&) = delete;

  int size() override;
  IDeviceInfo* at(int index) override;

 private:
  std::vector<IDeviceInfo*> _devices;
};

}  // namespace vantorix_sdk
