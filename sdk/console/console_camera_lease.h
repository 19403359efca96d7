#pragma once

#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/sdk_root.h"

namespace vantorix_sdk {

// Holds a camera made by the root for one console run and gives it back however the run ends:
// its observers are dropped, then the root deletes it (closing its serial port).
class ConsoleCameraLease {
 public:
  ConsoleCameraLease(IVantorixSdk* root, ICamera* camera) : _root(root), _camera(camera) {}
  ~ConsoleCameraLease() {
    if (_camera == nullptr) return;
    _camera->unregisterAllObservers();
    _root->deleteCamera(_camera);
  }
  ConsoleCameraLease(const ConsoleCameraLease&) = delete;
  ConsoleCameraLease& operator=(const ConsoleCameraLease&) = delete;

  explicit operator bool() const { return _camera != nullptr; }
  ICamera* operator->() const { return _camera; }
  ICamera* get() const { return _camera; }

 private:
  IVantorixSdk* _root;
  ICamera* _camera;
};

}  // namespace vantorix_sdk
