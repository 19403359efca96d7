#include "core/camera.h"
#include "imaging/image_algorithms.h"

namespace vantorix_sdk {

IImageAlgorithms* Camera::createImageAlgorithms() {
  if (!_imageAlgorithms) _imageAlgorithms = std::make_shared<ImageAlgorithms>();
  return _imageAlgorithms.get();
}

void Camera::releaseImageAlgorithms() {
  _imageAlgorithms.reset();
}

// The processing and the calibration join with the imaging code.
ICameraProcessing* Camera::createCameraProcessing() {
  return nullptr;
}
void Camera::releaseCameraProcessing() {
  _cameraProcessing.reset();
}
ICameraCalibration* Camera::createCameraCalibration() {
  return nullptr;
}
void Camera::releaseCameraCalibration() {}

}  // namespace vantorix_sdk
