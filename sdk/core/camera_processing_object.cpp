#include "core/camera.h"

namespace vantorix_sdk {

// Joins with the frame processing.
ICameraProcessing* Camera::createCameraProcessing() { return nullptr; }
void Camera::releaseCameraProcessing() { _cameraProcessing.reset(); }

}  // namespace vantorix_sdk
