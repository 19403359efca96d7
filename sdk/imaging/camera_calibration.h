#pragma once

#include <atomic>
#include <mutex>
#include <opencv2/core.hpp>

#include "vantorix_sdk/camera.h"
#include "vantorix_sdk/camera_calibration.h"
#include "vantorix_sdk/configuration.h"

namespace vantorix_sdk {

// The calibration's state machine, driven by the frames the camera publishes to it.
//
// Threads: the frame handler runs on the thread that publishes frames; everything else on the
// caller's. One recursive mutex of the object's own keeps the handler, the starts, the stop, the
// saves and the observer-list changes apart (recursive so that a progress observer may call back
// into the object from the frame thread). The state is also atomic so polling never waits for a
// completion.
class CameraCalibration : public ICameraCalibration, public IObserver<ImageData> {
 public:
  CameraCalibration(ICamera* camera, Configuration* configuration);
  ~CameraCalibration() override;
  CameraCalibration(const CameraCalibration&) = delete;
  CameraCalibration& operator=(const CameraCalibration&) = delete;

  void saveNUCOffset(const char* path) override;
  void saveNUCGain(const char* path) override;
  void saveBPRTable(const char* path) override;
  void startNUCOffset() override;
  void startBPR() override;
  void startNUCGainStep1() override;
  void startNUCGainStep2() override;
  eCalibrationInProgress getCalibrationState() override;
  void registerCalibrationDataObserver(IObserver<CalibrationData>* observer) override;
  void unregisterCalibrationDataObserver(IObserver<CalibrationData>* observer) override;
  void unregisterAllObservers() override;
  void stopCalibration() override;

  // The frame handler.
  void UpdateData(ImageData* frame) override;

  // Marks _badPixelMap from the averaged _offset and the sum of squares in _noise (which becomes
  // the temporal noise image); returns the number of bad pixels.
  int computeBPR(int windowSize, int minDDL, int maxDDL, int thresholdOutOfNoise);
  // Every value farther than `tolerance` from the image's mean becomes the mean.
  static void replaceOutliers(cv::Mat& image, double tolerance);

  // The results in memory (shared, not copied); empty until a step has produced them.
  cv::Mat offsetImage();
  cv::Mat gainImage();
  cv::Mat noiseImage();
  cv::Mat badPixelMap();

 private:
  struct Step;
  void startStep(const Step& step);
  void reRegister();
  void setState(eCalibrationInProgress state);
  // Adds the frame to the running step's accumulators; true when the step is then complete.
  bool accumulate(eCalibrationInProgress state, const cv::Mat& pixels);
  // False when the step's result was refused (an error record says why); a failure that
  // throws leaves the step unfinished too.
  bool complete(eCalibrationInProgress state);
  void completeOffset();
  void completeGainStep1();
  bool completeGainStep2();
  void completeBPR();
  // Whether the averaged hot scene stands out from the cold one; logs why not.
  bool scenesDiffer(const cv::Mat& difference) const;
  cv::Mat computeGain(const cv::Mat& difference) const;
  // Drops what the running step has accumulated or half computed and returns to idle.
  void abandonRunningStep();
  // `remainingFrames` is -1 for a step whose completion failed.
  void publishProgress(int remainingFrames);

  std::atomic<eCalibrationInProgress> CalibrationState{NothingTodo};
  eCalibrationLastAction _lastAction = No_Action;
  Configuration* _configuration;
  ICamera* _camera;
  Observable<CalibrationData> _calibrationDataObservable;
  int _nbFrames = 0;
  int _remainingFrames = 0;
  cv::Mat _offset;       // sum of the offset or bad-pixel series, then its average
  cv::Mat _cold;         // sum, then average, of the gain's cold series
  cv::Mat _hot;          // sum, then average, of the gain's hot series
  cv::Mat _gain;         // double
  cv::Mat _noise;        // sum of squared frames, then the temporal noise image
  cv::Mat _badPixelMap;  // 8-bit, 1 for a bad pixel

  std::recursive_mutex _mutex;
  // A frame that finds nothing to do is reported once per state, not once per frame.
  bool _stateReported = false;
  // An 8-bit frame in a series is reported once per step.
  bool _eightBitReported = false;
};

}  // namespace vantorix_sdk
