/*
 * Declares the concrete camera. It keeps the frame size and acquisition flag a frame source sets,
 * and observer lists for camera and image data whose registration goes through one mutex. It also
 * owns helper objects (serial port, UART command, processing, image algorithms, calibration): each
 * is made on first request and the same one is returned until it is released. The destructor
 * resets these helpers in a fixed order, calibration first and serial port last.
 */
#pragma once

#include <boost/thread/mutex.hpp>
#include <cstdint>
#include <memory>

#include "vantorix_sdk/camera.h"

namespace vantorix_sdk {

class Configuration;
class SerialPort_Boost;
class CameraCommand_Uart;
class CameraProcessing;
class ImageAlgorithms;
class CameraCalibration;

// Filled by nothing in this system; the command object keeps its address.
struct CameraIdentity {
  // Starts zeroed; the command object receives this member's address, so the camera must outlive
  // it.
  uint8_t bytes[24] = {};
};

class Camera : public ICamera {
 public:
  explicit Camera(Configuration* configuration);
  ~Camera() override;
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  bool openStream() override;
  bool closeStream() override;
  bool startAcquisition() override;
  void stopAcquisition() override;
  bool isAcquisitionStarted() override;
  int get_width() override;
  int get_height() override;
  ImageData* getLastImageData() override;
  CameraData* getLastCameraData() override;
  void registerCameraDataObserver(IObserver<CameraData>* observer) override;
  void registerImageDataObserver(IObserver<ImageData>* observer) override;
  void unregisterCameraDataObserver(IObserver<CameraData>* observer) override;
  void unregisterImageDataObserver(IObserver<ImageData>* observer) override;
  void unregisterAllObservers() override;
  // Returns the existing command whatever the port name. Otherwise it returns null for a null
  // name, before init, for a baud rate of zero or less, or when the port fails to open.
  ICameraCommand* createCameraCommand(const char* portName) override;
  void releaseCameraCommand(ICameraCommand* command) override;
  // On first creation it loads the BPR table, NUC offset and NUC gain files named in the
  // configuration.
  ICameraProcessing* createCameraProcessing() override;
  void releaseCameraProcessing() override;
  IImageAlgorithms* createImageAlgorithms() override;
  void releaseImageAlgorithms() override;
  // The new calibration is registered as an image-data observer.
  ICameraCalibration* createCameraCalibration() override;
  void releaseCameraCalibration() override;

  bool create(const char* macAddress, const char* ipAddress);
  // Abandons the port, closes the command channel, then closes and drops the port; the command
  // object itself is kept.
  bool deleteSerialPort();

  // For a frame source: the frame size it delivers (set before frames flow), whether it
  // acquires, and the list it publishes frames to with NotifyObservers, on its own thread.
  void setImageSize(int width, int height);
  void setAcquisitionStarted(bool started) { _acquisitionStarted = started; }
  Observable<ImageData>& imageDataObservable() { return _imageDataObservable; }

 private:
  bool _acquisitionStarted = false;
  int _width = 0;
  int _height = 0;
  Observable<CameraData> _cameraDataObservable;
  Observable<ImageData> _imageDataObservable;
  Observable<HistogramData> _histogramDataObservable;
  boost::mutex _mutex;  // guards the observer lists while they change
  CameraIdentity _cameraIdentity;
  // Not owned and never deleted here. It may be null: the command path then sees baud rate 0, and
  // processing loads no files.
  Configuration* _configuration;
  std::shared_ptr<SerialPort_Boost> _serialPort;
  std::shared_ptr<CameraCommand_Uart> _cameraCommand;
  std::shared_ptr<CameraProcessing> _cameraProcessing;
  std::shared_ptr<ImageAlgorithms> _imageAlgorithms;
  std::shared_ptr<CameraCalibration> _cameraCalibration;
};

}  // namespace vantorix_sdk
