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
  // is thrown.
  virtual void saveNUCOffset(const char* path) = 0;
  virtual void saveNUCGain(const char* path) = 0;
  virtual void saveBPRTable(const char* path) = 0;

  // Refused, with an error record, unless the calibration is idle (gain step 2: unless step 1
  // is done) and the camera is not acquiring.
  virtual void startNUCOffset() = 0;
  virtual void startBPR() = 0;
  virtual void startNUCGainStep1() = 0;
  virtual void startNUCGainStep2() = 0;

  virtual eCalibrationInProgress getCalibrationState() = 0;

  // Progress after every frame of a step, published on the thread that delivers the frames.
  virtual void registerCalibrationDataObserver(IObserver<CalibrationData>* observer) = 0;
  virtual void unregisterCalibrationDataObserver(IObserver<CalibrationData>* observer) = 0;
  virtual void unregisterAllObservers() = 0;

  // Stops the camera's acquisition, leaves the camera's frame list and abandons the running
  // step; the calibration is idle afterwards.
  virtual void stopCalibration() = 0;
};

}  // namespace vantorix_sdk
