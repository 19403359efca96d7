#include "vantorix_sdk/image_data_sdk.h"

namespace vantorix_sdk {

ImageDataSDK::ImageDataSDK() {}

ImageDataSDK::~ImageDataSDK() {
  _image.release();
}

ImageDataSDK ImageDataSDK::clone() const {
  ImageDataSDK copy;
  copyTo(copy);
  return copy;
}

void ImageDataSDK::copyTo(ImageDataSDK& destination) const {
  ImageData::copyTo(destination);
  // A fresh buffer even when the destination's matrix has the right size: its buffer may be
  // shared with another frame.
  destination._image = _image.clone();
  destination.updateHeaderFromImage();
  destination._locked = false;
}

void ImageDataSDK::updateHeaderFromImage() {
  _width = static_cast<uint16_t>(_image.cols);
  _height = static_cast<uint16_t>(_image.rows);
  _data = _image.data;
}

}  // namespace vantorix_sdk
