#pragma once

#include <opencv2/core.hpp>

#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

// A frame that owns its pixels: _data, _width and _height describe _image.
class ImageDataSDK : public ImageData {
 public:
  ImageDataSDK();
  ~ImageDataSDK() override;

  // Deep copies. They add new entries to the frame's table; the header-only versions of
  // ImageData stay reachable through an ImageData reference. The clone hides the base's on
  // purpose, so that a frame that owns its pixels always clones them.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
#endif
  virtual ImageDataSDK clone() const;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  virtual void copyTo(ImageDataSDK& destination) const;
  using ImageData::copyTo;

  // Points the header at _image (data, columns, rows).
  void updateHeaderFromImage();

  cv::Mat _image;
};

}  // namespace vantorix_sdk
