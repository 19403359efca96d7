#include "core/camera.h"
#include "imaging/camera_calibration.h"

namespace vantorix_sdk {

ICameraCalibration* Camera::createCameraCalibration() {
  if (_cameraCalibration) return _cameraCalibration.get();
  _cameraCalibration = std::make_shared<CameraCalibration>(this, _configuration);
  registerImageDataObserver(_cameraCalibration.get());
  return _cameraCalibration.get();
}

// Like its sister operations: the calibration goes (leaving the frame list as it dies) and the
// next request makes a new one.
void Camera::releaseCameraCalibration() {
  _cameraCalibration.reset();
}

}  // namespace vantorix_sdk
