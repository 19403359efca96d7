#include "core/camera.h"
#include "imaging/camera_processing.h"
#include "vantorix_sdk/configuration.h"

namespace vantorix_sdk {

ICameraProcessing* Camera::createCameraProcessing() {
  if (_cameraProcessing) return _cameraProcessing.get();
  _cameraProcessing = std::make_shared<CameraProcessing>(this);
  // A missing or unusable file is logged by its loader and leaves that correction unset.
  if (_configuration != nullptr) {
    _cameraProcessing->loadBPRTable(_configuration->getBPRTable());
    _cameraProcessing->loadNUCOffset(_configuration->getNUCOffset());
    _cameraProcessing->loadNUCGain(_configuration->getNUCgain());
  }
  return _cameraProcessing.get();
}

void Camera::releaseCameraProcessing() {
  _cameraProcessing.reset();
}

}  // namespace vantorix_sdk
