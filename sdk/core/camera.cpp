#include "core/camera.h"

#include <exception>
#include <string>

#include "command/camera_command_uart.h"
#include "command/serial_port_boost.h"
#include "core/vantorix_sdk_impl.h"
#include "vantorix_sdk/configuration.h"
#include "vantorix_sdk/logging.h"

namespace vantorix_sdk {

ICamera::ICamera() = default;
ICamera::ICamera(const ICamera&) = default;
ICamera::~ICamera() {}

Camera::Camera(Configuration* configuration) : _configuration(configuration) {}

Camera::~Camera() {
  // The imaging objects unregister themselves from this camera while they die, so they go
  // before the mutex and the lists.
  _cameraCalibration.reset();
  _imageAlgorithms.reset();
  _cameraProcessing.reset();
  _cameraCommand.reset();
  _serialPort.reset();
}

bool Camera::openStream() {
  SDKLogger(error).GetILogger() << "Cannot streaming camera because it is not created";
  return false;
}

bool Camera::closeStream() {
  return false;
}

bool Camera::startAcquisition() {
  return false;
}

void Camera::stopAcquisition() {
  try {
    // No frame source in this system: nothing to stop.
  } catch (const std::exception& e) {
    SDKLogger(error).GetILogger() << "error: " << e.what() << "\n";
  } catch (...) {
    SDKLogger(error).GetILogger() << "Exception of unknown type!\n";
  }
}

bool Camera::isAcquisitionStarted() {
  return _acquisitionStarted;
}
int Camera::get_width() {
  return _width;
}
int Camera::get_height() {
  return _height;
}
ImageData* Camera::getLastImageData() {
  return _imageDataObservable.GetLastData();
}
CameraData* Camera::getLastCameraData() {
  return _cameraDataObservable.GetLastData();
}

void Camera::registerCameraDataObserver(IObserver<CameraData>* observer) {
  boost::mutex::scoped_lock lock(_mutex);
  _cameraDataObservable.AttachObserver(observer);
}

void Camera::registerImageDataObserver(IObserver<ImageData>* observer) {
  boost::mutex::scoped_lock lock(_mutex);
  _imageDataObservable.AttachObserver(observer);
}

void Camera::unregisterCameraDataObserver(IObserver<CameraData>* observer) {
  boost::mutex::scoped_lock lock(_mutex);
  _cameraDataObservable.DetachObserver(observer);
}

void Camera::unregisterImageDataObserver(IObserver<ImageData>* observer) {
  boost::mutex::scoped_lock lock(_mutex);
  _imageDataObservable.DetachObserver(observer);
}

void Camera::unregisterAllObservers() {
  boost::mutex::scoped_lock lock(_mutex);
  _imageDataObservable.ClearObservers();
  _cameraDataObservable.ClearObservers();
}

ICameraCommand* Camera::createCameraCommand(const char* portName) {
  if (_cameraCommand) return _cameraCommand.get();
  if (portName == nullptr) return nullptr;
  // Before init the configuration is all zero: the port would open at speed 0 and
  // set_camera_parameters would send zeros to the camera.
  if (!libraryInitialised()) {
    SDKLogger(error).GetILogger()
        << "Cannot open the command channel before init: configuration.ini is not loaded";
    return nullptr;
  }
  // Speed 0 hangs up a real UART, and a negative rate is no rate at all.
  const int baudRate = _configuration != nullptr ? _configuration->getBulkBaudRate() : 0;
  if (baudRate <= 0) {
    const std::string loadError = _configuration != nullptr ? _configuration->getLoadError() : "";
    SDKLogger(error).GetILogger() << "Cannot open the command channel on " << portName
                                  << " at baud rate " << std::to_string(baudRate)
                                  << ": the configuration's PORT.bulkBaudRate must be positive"
                                  << (loadError.empty() ? std::string() : " (" + loadError + ")");
    return nullptr;
  }
  _serialPort = std::make_shared<SerialPort_Boost>(this, portName, _configuration);
  if (!_serialPort->open()) return nullptr;
  _cameraCommand = std::make_shared<CameraCommand_Uart>(this, _serialPort.get(), _configuration,
                                                        &_cameraIdentity);
  return _cameraCommand.get();
}

// The command object and its port stay with the camera until it is deleted.
void Camera::releaseCameraCommand(ICameraCommand*) {}

bool Camera::create(const char*, const char*) {
  return true;
}

bool Camera::deleteSerialPort() {
  // Callers of the command object on other threads go first: the call in flight fails at its
  // next read, and the port closes only once every caller has left.
  if (_serialPort) _serialPort->abandon();
  if (_cameraCommand) _cameraCommand->close_channel();
  if (_serialPort) {
    _serialPort->close();
    _serialPort.reset();
  }
  return true;
}

void Camera::setImageSize(int width, int height) {
  _width = width;
  _height = height;
}

}  // namespace vantorix_sdk
