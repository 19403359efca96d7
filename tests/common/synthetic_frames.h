#pragma once

// A synthetic 14-bit detector and a frame source that publishes its frames to a camera's frame
// list, for tests and benchmarks: the camera has no frame source of its own.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "core/camera.h"
#include "vantorix_sdk/records.h"

namespace vantorix_test {

constexpr int kSyntheticWidth = 640;
constexpr int kSyntheticHeight = 480;
constexpr double kFourteenBitTop = 16383.0;

// What the detector looks like. Levels are in detector counts.
struct SensorModel {
  int width = kSyntheticWidth;
  int height = kSyntheticHeight;
  double darkLevel = 1000.0;   // mean fixed-pattern offset
  double offsetSpread = 30.0;  // its pixel-to-pixel standard deviation
  double gainSpread = 0.02;    // relative standard deviation of the pixel gains (mean 1)
  double temporalNoise = 8.0;  // standard deviation of a good pixel from frame to frame
  int hotPixels = 0;           // read `hotExcess` above their neighbours
  double hotExcess = 2000.0;
  int deadPixels = 0;          // half read 0, half a constant mid level; neither responds
  double stuckLevel = 6000.0;  // the constant of the second half
  int noisyPixels = 0;         // temporal noise `noisyFactor` times a good pixel's
  double noisyFactor = 6.0;
  uint64_t seed = 0x5EED;
};

class SyntheticSensor {
 public:
  explicit SyntheticSensor(const SensorModel& model = SensorModel())
      : _model(model), _rng(model.seed) {
    const cv::Size size(model.width, model.height);
    _offset.create(size, CV_64FC1);
    _rng.fill(_offset, cv::RNG::NORMAL, model.darkLevel, model.offsetSpread);
    _gain.create(size, CV_64FC1);
    _rng.fill(_gain, cv::RNG::NORMAL, 1.0, model.gainSpread);
    _noiseSigma = cv::Mat(size, CV_64FC1, cv::Scalar(model.temporalNoise));
    _badMask = cv::Mat::zeros(size, CV_8UC1);
    _deadZero = cv::Mat::zeros(size, CV_8UC1);
    _deadStuck = cv::Mat::zeros(size, CV_8UC1);

    for (const cv::Point& p : plant(model.hotPixels, _hot))
      _offset.at<double>(p) += model.hotExcess;
    int dead = 0;
    for (const cv::Point& p : plant(model.deadPixels, _dead))
      (dead++ % 2 == 0 ? _deadZero : _deadStuck).at<uint8_t>(p) = 255;
    for (const cv::Point& p : plant(model.noisyPixels, _noisy))
      _noiseSigma.at<double>(p) *= model.noisyFactor;
  }

  const SensorModel& model() const { return _model; }
  cv::Size size() const { return cv::Size(_model.width, _model.height); }
  const cv::Mat& offset() const { return _offset; }    // double, hot pixels included
  const cv::Mat& gain() const { return _gain; }        // double
  const cv::Mat& badMask() const { return _badMask; }  // 255 on every planted bad pixel
  const std::vector<cv::Point>& hot() const { return _hot; }
  const std::vector<cv::Point>& dead() const { return _dead; }
  const std::vector<cv::Point>& noisy() const { return _noisy; }

  // A uniform scene, as a shutter or a black body gives.
  cv::Mat flatScene(double level) const { return cv::Mat(size(), CV_64FC1, cv::Scalar(level)); }

  // A smooth scene: `level` plus a gentle left-to-right ramp and a broad warm spot.
  cv::Mat smoothScene(double level) const {
    cv::Mat scene(size(), CV_64FC1);
    const double cx = 0.6 * _model.width, cy = 0.4 * _model.height;
    const double radius = 0.15 * std::min(_model.width, _model.height);
    for (int y = 0; y < _model.height; ++y) {
      double* row = scene.ptr<double>(y);
      for (int x = 0; x < _model.width; ++x) {
        const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        row[x] = level + 300.0 * x / _model.width + 500.0 * std::exp(-r2 / (2 * radius * radius));
      }
    }
    return scene;
  }

  // What each pixel reads on average, before 14-bit clipping: offset + gain x scene, and the
  // constant of the dead pixels.
  cv::Mat expected(const cv::Mat& scene) const {
    cv::Mat value = _offset + _gain.mul(scene);
    value.setTo(0.0, _deadZero);
    value.setTo(_model.stuckLevel, _deadStuck);
    return value;
  }

  // One frame: the expected level plus temporal noise, rounded and clipped to 14 bits.
  cv::Mat frame(const cv::Mat& scene) {
    cv::Mat noise(size(), CV_64FC1);
    _rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
    cv::Mat value = _offset + _gain.mul(scene) + noise.mul(_noiseSigma);
    value.setTo(0.0, _deadZero);
    value.setTo(_model.stuckLevel, _deadStuck);
    cv::min(value, kFourteenBitTop, value);
    cv::Mat pixels;
    value.convertTo(pixels, CV_16UC1);  // rounds, negative values become 0
    return pixels;
  }

 private:
  // Distinct positions, kept two pixels apart from each other so that their neighbourhoods do
  // not pile up.
  std::vector<cv::Point> plant(int count, std::vector<cv::Point>& where) {
    while (static_cast<int>(where.size()) < count) {
      const cv::Point p(_rng.uniform(0, _model.width), _rng.uniform(0, _model.height));
      bool clear = true;
      for (int dy = -2; dy <= 2 && clear; ++dy)
        for (int dx = -2; dx <= 2 && clear; ++dx) {
          const cv::Point q(p.x + dx, p.y + dy);
          if (q.x >= 0 && q.y >= 0 && q.x < _model.width && q.y < _model.height &&
              _badMask.at<uint8_t>(q) != 0)
            clear = false;
        }
      if (!clear) continue;
      _badMask.at<uint8_t>(p) = 255;
      where.push_back(p);
    }
    return where;
  }

  SensorModel _model;
  cv::RNG _rng;
  cv::Mat _offset, _gain, _noiseSigma;
  cv::Mat _badMask, _deadZero, _deadStuck;
  std::vector<cv::Point> _hot, _dead, _noisy;
};

// A frame header over `pixels` (CV_8UC1 for format 0, CV_16UC1 otherwise); the matrix keeps
// the pixels.
inline vantorix_sdk::ImageData frameHeader(const cv::Mat& pixels, uint32_t pixelFormat = 1) {
  vantorix_sdk::ImageData frame;
  frame._width = static_cast<uint16_t>(pixels.cols);
  frame._height = static_cast<uint16_t>(pixels.rows);
  frame._data = const_cast<uchar*>(pixels.data);
  frame._pixelFormat = pixelFormat;
  return frame;
}

// Publishes frames as a frame source does: the camera learns the size first, then each frame
// goes to the frame list with NotifyObservers on the calling thread. The frame header lives on
// the stack for the notification only.
class SyntheticFrameSource {
 public:
  SyntheticFrameSource(vantorix_sdk::Camera& camera, cv::Size size) : _camera(camera) {
    camera.setImageSize(size.width, size.height);
  }

  void publish(const cv::Mat& pixels, uint32_t pixelFormat = 1) {
    vantorix_sdk::ImageData frame = frameHeader(pixels, pixelFormat);
    _camera.imageDataObservable().NotifyObservers(&frame);
  }

  void publish(SyntheticSensor& sensor, const cv::Mat& scene, int count) {
    for (int i = 0; i < count; ++i) publish(sensor.frame(scene));
  }

 private:
  vantorix_sdk::Camera& _camera;
};

// A camera whose stream opens: while it acquires, a thread of its own publishes the sensor's
// frames of a smooth scene to the camera's frame list every few milliseconds, as a frame source
// would. Each acquisition looks at the next of `levels` (the last one stays), as when an
// operator changes the reference between two series. Whoever acquires must stop before the
// observers go (stopAcquisition joins the thread).
class StreamingCamera : public vantorix_sdk::Camera {
 public:
  StreamingCamera(vantorix_sdk::Configuration* configuration, const SensorModel& model,
                  const std::vector<double>& levels = {4000.0})
      : Camera(configuration), _sensor(model), _source(*this, _sensor.size()) {
    for (double level : levels) _scenes.push_back(_sensor.smoothScene(level));
  }
  ~StreamingCamera() override { stopAcquisition(); }

  bool openStream() override {
    _open = true;
    return true;
  }
  bool closeStream() override {
    stopAcquisition();
    _open = false;
    return true;
  }
  bool startAcquisition() override {
    std::lock_guard<std::mutex> lock(_control);
    if (!_open) return false;
    if (_thread.joinable()) return true;
    _stop = false;
    setAcquisitionStarted(true);
    const cv::Mat scene = _scenes[std::min(_acquisitions++, _scenes.size() - 1)];
    _thread = std::thread([this, scene] {
      while (!_stop) {
        _source.publish(_sensor.frame(scene));
        ++_published;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    return true;
  }
  void stopAcquisition() override {
    std::lock_guard<std::mutex> lock(_control);
    _stop = true;
    if (_thread.joinable()) _thread.join();
    setAcquisitionStarted(false);
  }

  int published() const { return _published; }

 private:
  SyntheticSensor _sensor;
  std::vector<cv::Mat> _scenes;
  size_t _acquisitions = 0;
  SyntheticFrameSource _source;
  std::mutex _control;
  std::thread _thread;
  std::atomic<bool> _stop{false};
  std::atomic<int> _published{0};
  bool _open = false;
};

}  // namespace vantorix_test
