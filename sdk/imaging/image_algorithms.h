#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "vantorix_sdk/image_algorithms.h"

namespace vantorix_sdk {

class ImageAlgorithms : public IImageAlgorithms {
 public:
  ImageAlgorithms();
  ~ImageAlgorithms() override;
  ImageAlgorithms(const ImageAlgorithms&) = delete;
  ImageAlgorithms& operator=(const ImageAlgorithms&) = delete;

  ImageDataSDK* convert16to8(const ImageData& image, int mode) override;
  bool saveImage(const ImageData* image, const char* path) override;

  // Cumulative-histogram equalisation of a 16-bit image onto the levels 0 .. bins - 1; values at
  // or above bins count as bins - 1.
  void equalizeHistogram(int bins, const cv::Mat& src, cv::Mat& dst);

 private:
  std::unique_ptr<ImageDataSDK> _lastResult;
  cv::Mat _image8;
};

}  // namespace vantorix_sdk
