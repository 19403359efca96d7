#pragma once

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/image_data_sdk.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

// 16-bit to 8-bit conversion for display, and image files. One object per camera; the camera
// owns it.
class VANTORIX_SDK_API IImageAlgorithms {
 public:
  IImageAlgorithms();
  IImageAlgorithms(const IImageAlgorithms&);
  virtual ~IImageAlgorithms() = 0;
  IImageAlgorithms& operator=(const IImageAlgorithms&) = default;

  // Modes: 1 own 14-bit histogram equalisation, 2 min-max stretch then 8-bit equalisation,
  // 3 min-max stretch, anything else value / 257. An 8-bit frame (_pixelFormat 0) is read as
  // 8-bit: modes 1 to 3 work on its levels, any other mode keeps them. The result belongs to
  // this object and stays valid until the next conversion.
  virtual ImageDataSDK* convert16to8(const ImageData& image, int mode) = 0;
  // The format follows the path's extension; false (and a log record) when nothing was written.
  virtual bool saveImage(const ImageData* image, const char* path) = 0;
};

}  // namespace vantorix_sdk
