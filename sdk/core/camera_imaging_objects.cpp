/*
 * Creates the image-algorithms object on first request and returns the same one until it is
 * released; the next request then makes a new one.
 */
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

}  // namespace vantorix_sdk
