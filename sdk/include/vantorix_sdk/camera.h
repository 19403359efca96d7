#pragma once

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/observer.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

class ICameraCommand;
class ICameraProcessing;
class IImageAlgorithms;
class ICameraCalibration;

// One camera: its command channel, its imaging objects and its observer lists. Made and deleted
// by the root; the objects it hands out belong to it and are never deleted by callers.
class VANTORIX_SDK_API ICamera {
 public:
  ICamera();
  ICamera(const ICamera&);
  virtual ~ICamera() = 0;
  ICamera& operator=(const ICamera&) = default;

  virtual bool openStream() = 0;
  virtual bool closeStream() = 0;
  virtual bool startAcquisition() = 0;
  virtual void stopAcquisition() = 0;
  virtual bool isAcquisitionStarted() = 0;
  virtual int get_width() = 0;
  virtual int get_height() = 0;
  virtual ImageData* getLastImageData() = 0;
  virtual CameraData* getLastCameraData() = 0;
  virtual void registerCameraDataObserver(IObserver<CameraData>* observer) = 0;
  virtual void registerImageDataObserver(IObserver<ImageData>* observer) = 0;
  virtual void unregisterCameraDataObserver(IObserver<CameraData>* observer) = 0;
  virtual void unregisterImageDataObserver(IObserver<ImageData>* observer) = 0;
  virtual void unregisterAllObservers() = 0;
  // The command channel on a serial port; null when the port cannot be opened, and null with an
  // error line before IVantorixSdk::init has run or while the configuration's baud rate
  // (PORT.bulkBaudRate, 0 when configuration.ini did not load that far) is not positive: the
  // port's speed comes from the configuration, and nothing is opened then.
  virtual ICameraCommand* createCameraCommand(const char* portName) = 0;
  virtual void releaseCameraCommand(ICameraCommand* command) = 0;
  virtual ICameraProcessing* createCameraProcessing() = 0;
  virtual void releaseCameraProcessing() = 0;
  virtual IImageAlgorithms* createImageAlgorithms() = 0;
  virtual void releaseImageAlgorithms() = 0;
  virtual ICameraCalibration* createCameraCalibration() = 0;
  virtual void releaseCameraCalibration() = 0;
};

}  // namespace vantorix_sdk
