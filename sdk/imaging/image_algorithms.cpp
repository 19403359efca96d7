#include "imaging/image_algorithms.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

IImageAlgorithms::IImageAlgorithms() {}
IImageAlgorithms::IImageAlgorithms(const IImageAlgorithms&) {}
IImageAlgorithms::~IImageAlgorithms() {}

namespace {

const int kLevels14Bit = 16384;

// src x 255 / max. A flat image has no contrast to stretch and comes out black instead of
// dividing by zero.
void scaleTo8Bit(const cv::Mat& src, cv::Mat& dst) {
  double low = 0, high = 0;
  cv::minMaxLoc(src, &low, &high);
  if (high == low) {
    dst = cv::Mat::zeros(src.size(), CV_8UC1);
    return;
  }
  src.convertTo(dst, CV_8U, 255.0 / (high - low), 0.0);
}

// (src - min) x 255 / (max - min), rounded half to even. Worked out in integers through a table
// over the frame's range: in floating point, src x s - min x s lands beside an exact half and
// rounds it away from the even level. A flat image comes out black.
void stretchTo8Bit(const cv::Mat& src, cv::Mat& dst) {
  double low = 0, high = 0;
  cv::minMaxLoc(src, &low, &high);
  if (high == low) {
    dst = cv::Mat::zeros(src.size(), CV_8UC1);
    return;
  }
  const int base = static_cast<int>(low);
  const int range = static_cast<int>(high) - base;
  std::vector<uint8_t> lut(static_cast<size_t>(range) + 1);
  for (int d = 0; d <= range; ++d) {
    const int scaled = d * 255;
    int level = scaled / range;
    const int twice = 2 * (scaled % range);
    if (twice > range || (twice == range && level % 2 != 0)) ++level;
    lut[static_cast<size_t>(d)] = static_cast<uint8_t>(level);
  }
  dst.create(src.size(), CV_8UC1);
  for (int row = 0; row < src.rows; ++row) {
    const uint16_t* in = src.ptr<uint16_t>(row);
    uint8_t* out = dst.ptr<uint8_t>(row);
    for (int column = 0; column < src.cols; ++column) out[column] = lut[in[column] - base];
  }
}

uint16_t truncated(double value) {
  return static_cast<uint16_t>(value);
}

}  // namespace

ImageAlgorithms::ImageAlgorithms() {}

ImageAlgorithms::~ImageAlgorithms() {
  _lastResult.reset();
  _image8.release();
}

void ImageAlgorithms::equalizeHistogram(int bins, const cv::Mat& src, cv::Mat& dst) {
  src.copyTo(dst);
  const int total = static_cast<int>(src.total());
  if (bins < 1 || total == 0) return;

  // Values at or above the last level share its bin.
  cv::Mat clamped;
  cv::min(src, cv::Scalar(bins - 1), clamped);
  cv::Mat counts;
  const int channels[] = {0};
  const int histSize[] = {bins};
  const float range[] = {0.0f, static_cast<float>(bins)};
  const float* ranges[] = {range};
  cv::calcHist(&clamped, 1, channels, cv::Mat(), counts, 1, histSize, ranges, true, false);
  std::vector<uint32_t> count(bins);
  for (int j = 0; j < bins; ++j)
    count[j] = static_cast<uint32_t>(cv::saturate_cast<int>(counts.at<float>(j)));

  int lowest = 0;
  while (lowest < bins && count[lowest] == 0) ++lowest;
  if (lowest == bins) return;
  if (count[lowest] == static_cast<uint32_t>(total)) {
    dst.setTo(cv::Scalar(lowest));
    return;
  }

  std::vector<uint16_t> lut(bins, 0);
  const float scale = static_cast<float>(bins - 1) / static_cast<float>(total - count[lowest]);
  uint32_t sum = 0;
  for (int j = lowest + 1; j < bins; ++j) {
    sum += count[j];
    lut[j] = cv::saturate_cast<uint16_t>(static_cast<float>(sum) * scale);
  }

  // OpenCV's LUT takes 8-bit sources only, so the 16-bit table is applied row by row.
  for (int row = 0; row < clamped.rows; ++row) {
    const uint16_t* in = clamped.ptr<uint16_t>(row);
    uint16_t* out = dst.ptr<uint16_t>(row);
    for (int column = 0; column < clamped.cols; ++column) out[column] = lut[in[column]];
  }
}

ImageDataSDK* ImageAlgorithms::convert16to8(const ImageData& image, int mode) {
  // Every conversion gets a buffer of its own: a client that still shares the previous one
  // keeps its pixels.
  cv::Mat output;
  if (image._width != 0 && image._height != 0 && image._data != nullptr) {
    // An 8-bit frame (a conversion's result fed back) holds half the bytes of a 16-bit one. Its
    // levels already fit: the contrast modes work on them as on any others, and every other
    // mode keeps them as they are.
    const bool eightBit = image._pixelFormat == 0;
    const cv::Mat pixels(image._height, image._width, eightBit ? CV_8UC1 : CV_16UC1, image._data);
    cv::Mat src = pixels;
    if (eightBit) pixels.convertTo(src, CV_16U);
    switch (mode) {
      case 1: {
        cv::Mat equalized;
        equalizeHistogram(kLevels14Bit, src, equalized);
        scaleTo8Bit(equalized, output);
        break;
      }
      case 2:
        stretchTo8Bit(src, output);
        cv::equalizeHist(output, output);
        break;
      case 3:
        stretchTo8Bit(src, output);
        break;
      default:
        if (eightBit)
          pixels.copyTo(output);
        else
          src.convertTo(output, CV_8U, 1.0 / 257.0);
        break;
    }
  }

  auto result = std::make_unique<ImageDataSDK>();
  if (!output.empty()) {
    double low = 0, high = 0;
    cv::minMaxLoc(output, &low, &high);
    cv::Scalar mean, stdDev;
    cv::meanStdDev(output, mean, stdDev);
    result->_max = truncated(high);
    result->_min = truncated(low);
    result->_stdDev = truncated(stdDev[0]);
    result->_mean = truncated(mean[0]);
  }

  _lastResult.reset();
  _image8 = output;
  result->_image = _image8;
  result->updateHeaderFromImage();
  result->_frameNumber = 0;
  result->_pixelFormat = 0;
  result->unlock();
  _lastResult = std::move(result);
  return _lastResult.get();
}

bool ImageAlgorithms::saveImage(const ImageData* image, const char* path) {
  if (image == nullptr) return false;
  if (path == nullptr || *path == '\0') {
    SDKLogger(error).GetILogger() << "Unable to save image: no file name";
    return false;
  }
  if (image->_data == nullptr || image->_width == 0 || image->_height == 0) {
    SDKLogger(error).GetILogger() << "Unable to save image " << path << ": the image is empty";
    return false;
  }

  const int type = image->_pixelFormat == 0 ? CV_8UC1 : CV_16UC1;
  const cv::Mat pixels(image->_height, image->_width, type, image->_data);
  try {
    if (cv::imwrite(path, pixels)) return true;
    SDKLogger(error).GetILogger() << "Unable to save image " << path;
  } catch (const cv::Exception& e) {
    // An extension without a writer: the caller gets the failure, not the exception.
    SDKLogger(error).GetILogger() << "Unable to save image " << path << ": " << e.what();
  }
  return false;
}

}  // namespace vantorix_sdk
