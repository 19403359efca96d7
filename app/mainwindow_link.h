#pragma once

#include <QObject>
#include <QVariant>

class MainWindow;

// The baud rate the open port was set to when the connection was made. The baud-rate box beside
// Connect may change the configured rate afterwards, and a camera told to change its own rate
// keeps talking at the new one, so the window keeps the rate of the link itself.
inline constexpr char kLinkBaudRateProperty[] = "linkBaudRate";

inline void setLinkBaudRate(QObject* window, int rate) {
  window->setProperty(kLinkBaudRateProperty, rate);
}

// 0 when no connection was made yet.
inline int linkBaudRate(const QObject* window) {
  return window->property(kLinkBaudRateProperty).toInt();
}

// After the camera took a new baud rate: when the open connection runs at another one, the window
// disconnects and tells the user (log line and warning box) how to reach the camera again.
void tellWhereTheCameraIsNow(MainWindow* window, int cameraRate);
