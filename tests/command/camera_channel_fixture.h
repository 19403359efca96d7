#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "command/camera_command_uart.h"
#include "command/serial_port_boost.h"
#include "log_capture.h"
#include "pty_camera.h"
#include "vantorix_sdk/configuration.h"

namespace vantorix_test {

// The library's real serial port and command object against the simulated camera on a pty.
class CameraChannelTest : public ::testing::Test {
 protected:
  CameraChannelTest() { config.bulkBaudRate = 115200; }

  void startCamera(const vantorix_sim::Faults& faults = {}) {
    camera = std::make_unique<vantorix_sim::PtyCamera>(faults);
    ASSERT_TRUE(camera->open());
    camera->start();
    port = std::make_unique<vantorix_sdk::SerialPort_Boost>(nullptr, camera->slavePath(), &config);
    ASSERT_TRUE(port->open());
    command =
        std::make_unique<vantorix_sdk::CameraCommand_Uart>(nullptr, port.get(), &config, nullptr);
  }

  LogCapture log;  // keeps the per-byte serial log off the console
  vantorix_sdk::Configuration config;
  std::unique_ptr<vantorix_sim::PtyCamera> camera;
  std::unique_ptr<vantorix_sdk::SerialPort_Boost> port;
  std::unique_ptr<vantorix_sdk::CameraCommand_Uart> command;
};

}  // namespace vantorix_test
