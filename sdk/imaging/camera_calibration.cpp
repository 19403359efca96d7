#include "imaging/camera_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>

#include "imaging/correction_file_writer.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

ICameraCalibration::ICameraCalibration() {}
ICameraCalibration::ICameraCalibration(const ICameraCalibration&) {}
ICameraCalibration::~ICameraCalibration() {}

namespace {

const double kOffsetTolerance = 3000.0;
const double kGainTolerance = 4000.0;
const double kGainLimit = 5.0;
// The hot scene must move the mean level by more than this many times the spread of the
// pixels' own moves: the same scene twice moves it by a fraction of that spread (the noise),
// two real scenes by many times it.
const double kLeastStepOverSpread = 2.0;
// Published as the frames remaining by a step whose completion failed: a step that succeeded
// publishes 0.
const int kStepFailed = -1;

// Runs `body`, logging what it throws the way every guarded step of the library does; false when
// something was thrown.
template <typename Body>
bool guarded(Body body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    SDKLogger(error).GetILogger() << "error: " << e.what() << "\n";
  } catch (...) {
    SDKLogger(error).GetILogger() << "Exception of unknown type!\n";
  }
  return false;
}

// The frame's 16-bit pixels in place; they stay valid for the notification only.
cv::Mat framePixels(const ImageData* header) {
  if (header == nullptr) throw std::invalid_argument("no frame");
  const ImageData& frame = *header;
  if (frame._data == nullptr && frame._width != 0 && frame._height != 0)
    throw std::invalid_argument("frame without pixels");
  return cv::Mat(frame._height, frame._width, CV_16UC1, frame._data);
}

std::string withTwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Nothing computed is nothing to save: the user's earlier file stays as it is.
bool somethingToSave(const cv::Mat& values, const char* what, const char* path) {
  if (!values.empty()) return true;
  SDKLogger(error).GetILogger() << "No " << what << " computed: " << (path == nullptr ? "" : path)
                                << " is left as it is";
  return false;
}

// (v - min) x top / (max - min), rounded and saturated. A flat image has no contrast to stretch
// and is written black.
void writeStretched(const char* name, const cv::Mat& image, int depth) {
  if (image.empty()) return;
  double low = 0, high = 0;
  cv::minMaxLoc(image, &low, &high);
  cv::Mat out;
  if (high > low) {
    const double scale = (depth == CV_8U ? 255.0 : 65535.0) / (high - low);
    image.convertTo(out, depth, scale, -low * scale);
  } else {
    out = cv::Mat::zeros(image.size(), CV_MAKETYPE(depth, 1));
  }
  cv::imwrite(name, out);
}

}  // namespace

// What a start operation arms.
struct CameraCalibration::Step {
  eCalibrationInProgress required;
  const char* refusal;
  eCalibrationInProgress state;
  eCalibrationLastAction action;
  cv::Mat CameraCalibration::*accumulator;
  cv::Mat CameraCalibration::*squares;  // null unless the step also sums squares
  bool registerFirst;
};

CameraCalibration::CameraCalibration(ICamera* camera, Configuration* configuration)
    : _configuration(configuration), _camera(camera) {}

CameraCalibration::~CameraCalibration() {
  _camera->stopAcquisition();
  _camera->unregisterImageDataObserver(this);
  // Let a frame already being handled on another thread finish before the matrices go.
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _offset.release();
  _cold.release();
  _hot.release();
  _gain.release();
  _noise.release();
  _badPixelMap.release();
}

void CameraCalibration::saveNUCOffset(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!somethingToSave(_offset, "NUC offset", path)) return;
  const NucOffsetHeader header = makeNucOffsetHeader(static_cast<uint32_t>(_camera->get_width()),
                                                     static_cast<uint32_t>(_camera->get_height()));
  writeCorrectionFile(path, _offset, &header);
}

void CameraCalibration::saveNUCGain(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!somethingToSave(_gain, "NUC gain", path)) return;
  writeCorrectionFile(path, _gain);
}

void CameraCalibration::saveBPRTable(const char* path) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!somethingToSave(_badPixelMap, "BPR table", path)) return;
  writeCorrectionFile(path, _badPixelMap);
}

void CameraCalibration::startNUCOffset() {
  startStep({NothingTodo, "CalibrationState must be in state NothingTodo", NUC_Offset_Calibration,
             NUC_Offset_Action, &CameraCalibration::_offset, nullptr, true});
}

void CameraCalibration::startBPR() {
  startStep({NothingTodo, "CalibrationState must be in state NothingTodo", BPR_Calibration,
             BPR_Action, &CameraCalibration::_offset, &CameraCalibration::_noise, true});
}

void CameraCalibration::startNUCGainStep1() {
  startStep({NothingTodo, "CalibrationState must be in state NothingTodo",
             NUC_Gain_Calibration_Step1, NUC_Gain_Action, &CameraCalibration::_cold, nullptr,
             false});
}

void CameraCalibration::startNUCGainStep2() {
  startStep({NUC_Gain_Calibration_Step1_Done,
             "CalibrationState must be in state NUC_Gain_Calibration_Step1_Done",
             NUC_Gain_Calibration_Step2, NUC_Gain_Action, &CameraCalibration::_hot, nullptr,
             false});
}

void CameraCalibration::startStep(const Step& step) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (CalibrationState.load() != step.required) {
    SDKLogger(error).GetILogger() << step.refusal;
    return;
  }
  if (_camera->isAcquisitionStarted()) {
    SDKLogger(error).GetILogger() << "Acquisition must be stopped to start calibration";
    return;
  }
  // With no frame to average the step would divide by zero, or never end.
  const int frames = _configuration->nbFramesNuc;
  if (frames < 1) {
    SDKLogger(error).GetILogger() << "nbFramesNuc must be at least 1 to start calibration, it is "
                                  << std::to_string(frames);
    return;
  }
  // Refused now rather than after the whole series.
  if (step.state == BPR_Calibration && _configuration->windowSize < 1) {
    SDKLogger(error).GetILogger()
        << "windowSize must be at least 1 to start BPR_Calibration, it is "
        << std::to_string(_configuration->windowSize);
    return;
  }
  if (step.state == BPR_Calibration &&
      _configuration->windowSize > std::min(_camera->get_width(), _camera->get_height())) {
    SDKLogger(error).GetILogger() << "windowSize must fit in the "
                                  << std::to_string(_camera->get_width()) << " x "
                                  << std::to_string(_camera->get_height())
                                  << " frame to start BPR_Calibration, it is "
                                  << std::to_string(_configuration->windowSize);
    return;
  }

  const bool armed = guarded([&] {
    const int rows = _camera->get_height();
    const int columns = _camera->get_width();
    cv::Mat accumulator = cv::Mat::zeros(rows, columns, CV_64FC1);
    cv::Mat squares;
    if (step.squares != nullptr) squares = cv::Mat::zeros(rows, columns, CV_64FC1);
    this->*step.accumulator = accumulator;
    if (step.squares != nullptr) this->*step.squares = squares;
  });
  if (!armed) return;
  _nbFrames = frames;
  _remainingFrames = frames;
  _eightBitReported = false;

  if (step.registerFirst) reRegister();
  setState(step.state);
  _lastAction = step.action;
  if (!step.registerFirst) reRegister();
  _camera->startAcquisition();
}

void CameraCalibration::reRegister() {
  _camera->unregisterImageDataObserver(this);
  _camera->registerImageDataObserver(this);
}

void CameraCalibration::setState(eCalibrationInProgress state) {
  CalibrationState.store(state);
  _stateReported = false;
}

eCalibrationInProgress CameraCalibration::getCalibrationState() {
  return CalibrationState.load();
}

void CameraCalibration::registerCalibrationDataObserver(IObserver<CalibrationData>* observer) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _calibrationDataObservable.AttachObserver(observer);
}

void CameraCalibration::unregisterCalibrationDataObserver(IObserver<CalibrationData>* observer) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _calibrationDataObservable.DetachObserver(observer);
}

void CameraCalibration::unregisterAllObservers() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _calibrationDataObservable.ClearObservers();
}

void CameraCalibration::stopCalibration() {
  _camera->stopAcquisition();
  _camera->unregisterImageDataObserver(this);
  // A stopped step is over: leaving its state set would refuse every later start.
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  abandonRunningStep();
}

void CameraCalibration::abandonRunningStep() {
  switch (CalibrationState.load()) {
    case NUC_Offset_Calibration:
      _offset.release();
      break;
    case NUC_Gain_Calibration_Step1:
      _cold.release();
      break;
    case NUC_Gain_Calibration_Step2:
      // The gain is replaced only by a completed step: the previous one stays.
      _hot.release();
      break;
    case BPR_Calibration:
      _offset.release();
      _noise.release();
      _badPixelMap.release();
      break;
    default:
      break;
  }
  _remainingFrames = 0;
  setState(NothingTodo);
}

void CameraCalibration::UpdateData(ImageData* frame) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  // True from the frame that completes the step until its completion has succeeded.
  bool completionFailed = false;
  guarded([&] {
    const eCalibrationInProgress state = CalibrationState.load();
    switch (state) {
      case NUC_Offset_Calibration:
      case NUC_Gain_Calibration_Step1:
      case NUC_Gain_Calibration_Step2:
      case BPR_Calibration:
        break;
      case NothingTodo:
        // A frame source keeps delivering while the calibration idles: say it once.
        if (!_stateReported) {
          SDKLogger(error).GetILogger() << "NothingTodo";
          SDKLogger(error).GetILogger() << "Unregister Calibration from Camera !";
          _stateReported = true;
        }
        return;
      default:
        if (!_stateReported) {
          SDKLogger(error).GetILogger()
              << "UpdateData receives an ImageData but the CalibrationState is unknown";
          _stateReported = true;
        }
        return;
    }

    // Half the bytes of a 16-bit frame: averaged in, it would pull the 14-bit result down.
    if (frame != nullptr && frame->_data != nullptr && frame->_pixelFormat == 0) {
      if (!_eightBitReported) {
        SDKLogger(error).GetILogger() << "8-bit frames cannot be calibrated: they are ignored";
        _eightBitReported = true;
      }
      return;
    }

    if (accumulate(state, framePixels(frame))) {
      completionFailed = true;
      completionFailed = !complete(state);
    }
    if (!completionFailed) publishProgress(_remainingFrames);
  });
  if (!completionFailed) return;

  // A completion that failed ends its step: running it again on the next frame would work on
  // half-computed matrices. Its observers learn that it ended without a result.
  abandonRunningStep();
  guarded([&] { publishProgress(kStepFailed); });
}

bool CameraCalibration::accumulate(eCalibrationInProgress state, const cv::Mat& pixels) {
  if (_remainingFrames >= 1) {
    switch (state) {
      case NUC_Offset_Calibration:
        cv::accumulate(pixels, _offset);
        break;
      case NUC_Gain_Calibration_Step1:
        cv::accumulate(pixels, _cold);
        break;
      case NUC_Gain_Calibration_Step2:
        cv::accumulate(pixels, _hot);
        break;
      case BPR_Calibration:
        cv::accumulate(pixels, _offset);
        cv::accumulateSquare(pixels, _noise);
        break;
      default:
        return false;
    }
    --_remainingFrames;
  }
  return _remainingFrames == 0;
}

bool CameraCalibration::complete(eCalibrationInProgress state) {
  switch (state) {
    case NUC_Offset_Calibration:
      completeOffset();
      return true;
    case NUC_Gain_Calibration_Step1:
      completeGainStep1();
      return true;
    case NUC_Gain_Calibration_Step2:
      return completeGainStep2();
    case BPR_Calibration:
      completeBPR();
      return true;
    default:
      return true;
  }
}

void CameraCalibration::completeOffset() {
  std::cout << "Start NUC_Offset_Calibration" << std::endl;
  cv::divide(_offset, cv::Scalar(_nbFrames), _offset);
  replaceOutliers(_offset, kOffsetTolerance);
  writeStretched("offset.png", _offset, CV_8U);
  writeStretched("offset16b.png", _offset, CV_16U);
  setState(NothingTodo);
  std::cout << "End NUC_Offset_Calibration" << std::endl;
}

void CameraCalibration::completeGainStep1() {
  cv::divide(_cold, cv::Scalar(_nbFrames), _cold);
  replaceOutliers(_cold, kGainTolerance);
  setState(NUC_Gain_Calibration_Step1_Done);
}

bool CameraCalibration::completeGainStep2() {
  cv::divide(_hot, cv::Scalar(_nbFrames), _hot);
  replaceOutliers(_hot, kGainTolerance);
  // Each pixel's move between the scenes, for the check and for the gain.
  const cv::Mat difference = _hot - _cold;
  if (!scenesDiffer(difference)) return false;
  writeStretched("gain_tmp1.png", _cold, CV_8U);
  writeStretched("gain_tmp2.png", _hot, CV_8U);
  const cv::Mat gain = computeGain(difference);
  writeStretched("gain.png", gain, CV_8U);
  _gain = gain;
  setState(NothingTodo);
  return true;
}

bool CameraCalibration::scenesDiffer(const cv::Mat& difference) const {
  // The same reference twice (the operator did not change it) gives gains of noise: all at
  // the limit, or half of them negative.
  cv::Scalar step, spread;
  cv::meanStdDev(difference, step, spread);
  if (std::abs(step[0]) > kLeastStepOverSpread * spread[0]) return true;
  SDKLogger(error).GetILogger()
      << "NUC gain refused: the hot scene cannot be told from the cold one (their means differ "
         "by "
      << withTwoDecimals(step[0]) << " counts, not over twice the pixels' spread of "
      << withTwoDecimals(spread[0]) << " counts); the previous gain is kept";
  return false;
}

cv::Mat CameraCalibration::computeGain(const cv::Mat& difference) const {
  const double spread = cv::mean(_hot)[0] - cv::mean(_cold)[0];
  cv::Mat gain;
  cv::divide(spread, difference, gain);
  // A pixel whose level did not move between the two scenes has no finite gain (+inf, -inf or
  // NaN): it gets the limit, as +inf always did, so the file holds numbers only.
  gain.setTo(kGainLimit, difference == 0);
  cv::min(gain, kGainLimit, gain);
  return gain;
}

void CameraCalibration::completeBPR() {
  std::cout << "Start BPR_Calibration" << std::endl;
  cv::divide(_offset, cv::Scalar(_nbFrames), _offset);
  replaceOutliers(_offset, kOffsetTolerance);
  computeBPR(_configuration->windowSize, _configuration->minDDL, _configuration->maxDDL,
             _configuration->thresholdOutOfNoise);
  if (!_badPixelMap.empty()) cv::imwrite("bpr_table.png", _badPixelMap * 255);
  setState(NothingTodo);
  std::cout << "End BPR_Calibration" << std::endl;
}

void CameraCalibration::publishProgress(int remainingFrames) {
  // Nobody to tell: the list would only keep a pointer to this stack frame's record.
  if (_calibrationDataObservable.size() == 0) return;
  CalibrationData progress(CalibrationState.load(), _lastAction, remainingFrames, _nbFrames);
  _calibrationDataObservable.NotifyObservers(&progress);
}

void CameraCalibration::replaceOutliers(cv::Mat& image, double tolerance) {
  if (image.empty()) return;
  const double mean = cv::mean(image)[0];
  cv::Mat inside;
  cv::inRange(image, cv::Scalar(mean - tolerance), cv::Scalar(mean + tolerance), inside);
  image.setTo(cv::Scalar(mean), inside == 0);
}

cv::Mat CameraCalibration::offsetImage() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _offset;
}

cv::Mat CameraCalibration::gainImage() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _gain;
}

cv::Mat CameraCalibration::noiseImage() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _noise;
}

cv::Mat CameraCalibration::badPixelMap() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _badPixelMap;
}

}  // namespace vantorix_sdk
