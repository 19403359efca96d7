#include "core/camera.h"

namespace vantorix_sdk {

// Joins with the calibration.
ICameraCalibration* Camera::createCameraCalibration() { return nullptr; }
void Camera::releaseCameraCalibration() {}

}  // namespace vantorix_sdk
