#pragma once

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

// Non-uniformity calibration (offset, two-step gain) and bad-pixel detection from the camera's
// frames. One object per camera; the camera owns it. A start arms one step, the frames that
// follow are accumulated and the last one computes the result, which stays in memory until it
// is saved.
class VANTORIX_SDK_API ICameraCalibration {
 public:
  ICameraCalibration();
  ICameraCalibration(const ICameraCalibration&);
  virtual ~ICameraCalibration() = 0;
  ICameraCalibration& operator=(const ICameraCalibration&) = default;

  // Raw little-endian files. The offset file has a 56-byte header; gain and bad-pixel map have
  // none. A missing folder is created one level deep; when it cannot be, the filesystem error
  // is thrown. With no result in memory (no step run yet, or the offset or bad-pixel step
  // failed) nothing is written and an error record says so: an earlier file stays as it is.
  virtual void saveNUCOffset(const char* path) = 0;
  virtual void saveNUCGain(const char* path) = 0;
  virtual void saveBPRTable(const char* path) = 0;

  // Refused, with an error record, unless the calibration is idle (gain step 2: unless step 1
  // is done) and the camera is not acquiring; startBPR also unless windowSize fits in the
  // frame. A series takes 16-bit frames: 8-bit ones are ignored, with one error record per step.
  virtual void startNUCOffset() = 0;
  virtual void startBPR() = 0;
  virtual void startNUCGainStep1() = 0;
  virtual void startNUCGainStep2() = 0;

  virtual eCalibrationInProgress getCalibrationState() = 0;

  // Progress after every frame of a step, published on the thread that delivers the frames.
  // The frame that ends a step publishes 0 frames remaining when the step succeeded and -1
  // when it failed, leaving the calibration idle (an error record says why). Gain step 2 fails,
  // keeping the previous gain, unless the hot series' mean differs from the cold series' by more
  // than twice the standard deviation of the pixels' differences (never so for one scene twice).
  virtual void registerCalibrationDataObserver(IObserver<CalibrationData>* observer) = 0;
  virtual void unregisterCalibrationDataObserver(IObserver<CalibrationData>* observer) = 0;
  virtual void unregisterAllObservers() = 0;

  // Stops the camera's acquisition, leaves the camera's frame list and abandons the running
  // step; the calibration is idle afterwards.
  virtual void stopCalibration() = 0;
};

}  // namespace vantorix_sdk
