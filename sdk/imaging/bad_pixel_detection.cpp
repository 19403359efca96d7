// Bad-pixel detection: the last step of the bad-pixel calibration.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>

#include "imaging/camera_calibration.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

namespace {

// The camera's replacement table wants a map in this band.
const int kFewestBadPixels = 200;
const int kMostBadPixels = 4096;
const int kLowerStep = 2;
const int kRaiseStep = 10;
// Below 1 % of the mean noise nearly every pixel would be marked.
const int kLowestThreshold = 1;
// Raising could go on as long as some pixel is noisier than the threshold: 100 raises cover
// thresholds up to 1000 % above the start. Lowering ends by itself, at the band or the lowest
// threshold.
const int kMostRaises = 100;

std::string asFixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// The next threshold when lowering from `threshold` by steps of kLowerStep: the highest one at
// which the noise test marks a pixel that `unmarked` still leaves good. Thresholds above it
// would give the same map again, so they are not tried; when no threshold down to the lowest
// marks one, the lowest. Below kLowestThreshold when `threshold` is the lowest already.
int nextLowered(int threshold, double meanNoise, const cv::Mat& deviation,
                const cv::Mat& unmarked) {
  const int lowest = kLowestThreshold + (threshold - kLowestThreshold) % kLowerStep;
  const int next = threshold - kLowerStep;
  if (next < lowest) return next;
  double widest = 0;
  if (cv::countNonZero(unmarked) > 0)
    cv::minMaxLoc(deviation, nullptr, &widest, nullptr, nullptr, unmarked);
  // The noise test's own comparison, so that no pass is skipped that would have marked a pixel.
  const auto marks = [&](int t) { return widest > t * meanNoise / 100.0; };
  if (marks(next)) return next;
  if (!marks(lowest)) return lowest;
  // marks() holds at `lowest` and not at `next`: find the highest step where it holds.
  int low = 0;                              // steps above `lowest` where it holds
  int high = (next - lowest) / kLowerStep;  // ... and where it does not
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    (marks(lowest + middle * kLowerStep) ? low : high) = middle;
  }
  return lowest + low * kLowerStep;
}

}  // namespace

int CameraCalibration::computeBPR(int windowSize, int minDDL, int maxDDL, int thresholdOutOfNoise) {
  // Checked before anything changes: a refused call leaves the sums as they were.
  if (windowSize < 1)
    throw std::invalid_argument("computeBPR: windowSize must be at least 1, it is " +
                                std::to_string(windowSize));
  // A window past the frame's edges would only average mirrored copies, at a cost growing with
  // its area.
  if (windowSize > std::min(_offset.rows, _offset.cols))
    throw std::invalid_argument(
        "computeBPR: windowSize must fit in the " + std::to_string(_offset.cols) + " x " +
        std::to_string(_offset.rows) + " frame, it is " + std::to_string(windowSize));
  if (_nbFrames < 1) throw std::invalid_argument("computeBPR: no frame accumulated");

  SDKLogger(info).GetILogger() << "computeBPR ";
  _badPixelMap = cv::Mat::zeros(_offset.size(), CV_8UC1);

  // Temporal standard deviation of each pixel over the series.
  cv::Mat variance;
  cv::divide(_noise, cv::Scalar(_nbFrames), variance);
  variance -= _offset.mul(_offset);
  cv::sqrt(cv::abs(variance), _noise);
  const double meanNoise = cv::mean(_noise)[0];

  // The level test does not depend on the threshold, so it runs once. Rows and columns are
  // mirrored past the edges, the edge pixel repeated. It compares window sums, which are exact
  // for whole counts, with the pixel and the limits times the window's area: an average would
  // round, and a pixel exactly at average + maxDDL could land over the limit.
  cv::Mat sums;
  cv::boxFilter(_offset, sums, CV_64F, cv::Size(windowSize, windowSize),
                cv::Point(windowSize / 2, windowSize / 2), false, cv::BORDER_REFLECT);
  const double area = static_cast<double>(windowSize) * windowSize;
  const cv::Mat scaled = _offset * area;
  const cv::Mat levelMarks = (scaled < sums + area * minDDL) | (scaled > sums + area * maxDDL);
  const int levelCount = cv::countNonZero(levelMarks);

  cv::Mat deviation;
  cv::absdiff(_noise, cv::Scalar(meanNoise), deviation);

  int threshold = std::max(thresholdOutOfNoise, kLowestThreshold);
  int count = 0;
  int keptThreshold = threshold;
  cv::Mat previousMap;
  int previousCount = 0;
  int previousThreshold = threshold;
  bool lowered = false;
  int raises = 0;
  for (;;) {
    SDKLogger(info).GetILogger() << "computeBPR done with ThresholdOutOfNoise : "
                                 << std::to_string(threshold);
    const cv::Mat noiseMarks = deviation > threshold * meanNoise / 100.0;
    cv::bitwise_and(noiseMarks | levelMarks, cv::Scalar(1), _badPixelMap);
    count = cv::countNonZero(_badPixelMap);
    keptThreshold = threshold;
    SDKLogger(info).GetILogger() << "computeBPR done ! bad points count : "
                                 << std::to_string(count);
    SDKLogger(info).GetILogger() << asFixed(cv::sum(_badPixelMap)[0]);

    if (count >= kFewestBadPixels && count <= kMostBadPixels) return count;
    if (count < kFewestBadPixels) {
      const int next = nextLowered(threshold, meanNoise, deviation, _badPixelMap == 0);
      if (next < kLowestThreshold) break;
      previousMap = _badPixelMap.clone();
      previousCount = count;
      previousThreshold = threshold;
      threshold = next;
      lowered = true;
    } else {
      // Lowering by one step jumped over the band: raising again would only cycle. The map
      // with too few pixels is the one the camera's table can take.
      if (lowered) {
        _badPixelMap = previousMap;
        count = previousCount;
        keptThreshold = previousThreshold;
        break;
      }
      // The level test alone is over the band: no threshold can help.
      if (levelCount > kMostBadPixels) break;
      if (++raises > kMostRaises || threshold > INT_MAX - kRaiseStep) break;
      threshold += kRaiseStep;
    }
  }
  SDKLogger(warning).GetILogger() << "computeBPR keeps " << std::to_string(count)
                                  << " bad points, outside 200 to 4096, with ThresholdOutOfNoise : "
                                  << std::to_string(keptThreshold);
  return count;
}

}  // namespace vantorix_sdk
