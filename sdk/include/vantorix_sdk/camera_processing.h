#pragma once

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

// Corrects the camera's frames (offset, gain, bad pixels), records and saves them, and publishes
// the corrected frame and its histogram. One object per camera; the camera owns it.
class VANTORIX_SDK_API ICameraProcessing {
 public:
  ICameraProcessing();
  ICameraProcessing(const ICameraProcessing&);
  virtual ~ICameraProcessing() = 0;
  ICameraProcessing& operator=(const ICameraProcessing&) = default;

  // Unused; null.
  virtual void* getReserved() = 0;
  // Writes the next processed frame as <folder>/<stem>.png (16-bit) and <folder>/<stem>.raw; the
  // path's own extension is ignored. Waits for that frame, a bounded time; false (and a log
  // record) when the camera does not acquire, no frame came in time or a file could not be written.
  virtual bool saveImage(const char* path) = 0;
  virtual bool isRecording() = 0;
  // Records every processed frame as <directory>/<prefix>NNNN.raw, numbered after the files of
  // that prefix already in the folder. Does not start when the folder does not exist.
  virtual void startRecordToFiles(const char* directory, const char* prefix) = 0;
  virtual void stopRecordToFiles() = 0;
  // Observers run on the frame thread with the processing's lock held: they must not call the
  // observer operations below. The processing listens to the camera while it has observers.
  virtual void registerImageDataObserver(IObserver<ImageData>* observer) = 0;
  virtual void unregisterImageDataObserver(IObserver<ImageData>* observer) = 0;
  virtual void registerHistogramDataObserver(IObserver<HistogramData>* observer) = 0;
  virtual void unregisterHistogramDataObserver(IObserver<HistogramData>* observer) = 0;
  virtual void unregisterAllObservers() = 0;
  // Correction files. An empty path loads nothing and succeeds; on any failure the correction
  // in use is kept.
  virtual bool loadNUCOffset(const char* path) = 0;
  virtual bool getOffsetCorrection() = 0;
  virtual void setOffsetCorrection(bool on) = 0;
  virtual bool loadNUCGain(const char* path) = 0;
  virtual bool getGainCorrection() = 0;
  virtual void setGainCorrection(bool on) = 0;
  virtual bool loadBPRTable(const char* path) = 0;
  virtual bool getBPRCorrection() = 0;
  virtual void setBPRCorrection(bool on) = 0;
  virtual void unregisterFromCamera() = 0;
  virtual void registerToCamera() = 0;
};

}  // namespace vantorix_sdk
