#include <QMessageBox>
#include <QTimer>
#include <cstring>
#include <string>

#include "mainwindow.h"
#include "mainwindow_link.h"
#include "serial_ports.h"
#include "ui_mainwindow.h"
#include "vantorix_sdk/vantorix_sdk.h"

// Port listing, connection, disconnection and the one-second monitoring.

using vantorix_sdk::Configuration;
using vantorix_sdk::IVantorixSdk;
using vantorix_sdk::VantorixSdk;

namespace {

constexpr int kMonitoringPeriodMs = 1000;
constexpr int kMissedTicksBeforeDisconnect = 2;
// Commands in a row without any answer after which a sequence stops: each waits out three
// attempts, and a camera switched off during a reset would freeze the window for minutes.
constexpr int kUnansweredBeforeStop = 2;

// The connection bar and the tabs as a connected or a disconnected window shows them.
void showConnected(Ui_MainWindow* ui, bool connected) {
  ui->scanDeviceButton->setEnabled(!connected);
  ui->selectDeviceComboBox->setEnabled(!connected);
  ui->connectDeviceButton->setEnabled(!connected);
  ui->disconnectDeviceButton->setEnabled(connected);
  ui->resetParamButtonUser->setEnabled(connected);
  ui->readParamButtonUser->setEnabled(connected);
  ui->tabWidget->setEnabled(connected);
}

}  // namespace

void tellWhereTheCameraIsNow(MainWindow* window, int cameraRate) {
  const int linkRate = linkBaudRate(window);
  if (linkRate == 0 || linkRate == cameraRate) return;
  const std::string rate = std::to_string(cameraRate);
  const std::string notice = "Camera baud rate is now " + rate + " while this connection runs at " +
                             std::to_string(linkRate) + ": select " + rate +
                             " beside Connect and connect again";
  window->logMessage(notice);
  // The open port can no longer reach the camera: let it go before the box waits, so that no
  // temperature poll waits out its time-outs at the old rate meanwhile.
  window->disconnectDevice();
  QMessageBox::warning(window, QString(), QString::fromStdString(notice));
}

bool MainWindow::openCommunication(std::string portName) {
  IVantorixSdk* sdk = VantorixSdk::get_instance();
  Configuration* configuration = sdk->getConfiguration();
  const char* portType = configuration->getPortType();
  if (portType == nullptr || std::strcmp(portType, "UART") != 0) {
    // A configuration that did not load leaves the port type empty: the port is not at fault.
    const std::string loadError = configuration->getLoadError();
    if (!loadError.empty()) {
      QMessageBox::about(this, tr("Invalid configuration"),
                         QString::fromStdString(loadError) + "\n" +
                             tr("Correct configuration.ini, then start Steward again."));
      return false;
    }
    QMessageBox::about(this, tr("Invalid communication"), tr("Select an other serial port"));
    return false;
  }

  _serialPortName = portName;
  logMessage("ALTERNATIVE SERIAL PORT : " + portName);
  // The port opens at the rate the box shows: the box keeps its item when the configured rate
  // is not one of them (0 after a load that stopped before [PORT]).
  ChangeBaudRate();
  _camera = sdk->createCamera();
  _command = _camera != nullptr ? _camera->createCameraCommand(portName.c_str()) : nullptr;
  if (_camera == nullptr || _command == nullptr) {
    // A camera whose port did not open would keep the port object until the next attempt;
    // let it go now.
    if (_camera != nullptr) sdk->deleteCamera(_camera);
    _command = nullptr;
    QMessageBox::about(this, tr("Invalid communication"), tr("Select an other serial port"));
    return false;
  }
  setLinkBaudRate(this, configuration->getBulkBaudRate());
  return true;
}

void MainWindow::monitoringSystem() {
  _ports = listSerialPorts();
  for (const QString& port : _ports) {
    if (port == _currentPort) {
      if (_command == nullptr) return;
      getTemperature();
      // One lost answer is forgiven; a camera silent on two ticks in a row is gone.
      _missedTemperatureTicks = _lastResult ? 0 : _missedTemperatureTicks + 1;
      if (_missedTemperatureTicks >= kMissedTicksBeforeDisconnect) {
        logMessage("No camera connected");
        disconnectDevice();
      }
      return;
    }
  }
  disconnectDevice();
  scanDevice();
}

bool MainWindow::cameraStoppedAnswering() {
  if (_command == nullptr ||
      vantorix_sdk::unansweredExchangesInARow(_command) < kUnansweredBeforeStop) {
    return false;
  }
  logMessage("No answer to two commands in a row: the remaining commands are not sent");
  logMessage("No camera connected");
  disconnectDevice();
  return true;
}

void MainWindow::scanDevice() {
  _ports = listSerialPorts();
  _ui->selectDeviceComboBox->clear();
  if (_ports.isEmpty()) {
    QMessageBox::warning(this, QString(),
                         "No COM port found!\nPlease, plug a COM port ans scan again.");
    return;
  }
  for (const QString& port : _ports) _ui->selectDeviceComboBox->addItem(port);
  _ui->connectDeviceButton->setEnabled(true);
  _ui->selectDeviceComboBox->setEnabled(true);
}

void MainWindow::connectDevice() {
  _currentPort = _ui->selectDeviceComboBox->currentText();
  if (!openCommunication(_currentPort.toStdString())) return;

  if (!_command->check_connection(_connectionState)) {
    logMessage("No camera connected");
    disconnectDevice();
    return;
  }

  const bool read = ReadParamsUser();
  if (read) {
    showConnected(_ui, true);
    _timer->start(kMonitoringPeriodMs);
  }

  initExpertRanges();
  if (VantorixSdk::get_instance()->getConfiguration()->getExpertTabEnable()) ReadParamsExpert();

  // A camera that answered the check but not the read would otherwise keep its port open and
  // held for exclusive use, so that the next attempt on the same port could not open it.
  if (!read) disconnectDevice();
}

void MainWindow::disconnectDevice() {
  if (_camera != nullptr) _camera->releaseCameraCommand(_command);
  _timer->stop();
  if (_camera != nullptr) VantorixSdk::get_instance()->deleteCamera(_camera);
  _command = nullptr;
  _missedTemperatureTicks = 0;
  // Temperatures of a camera no longer watched would pass for current ones.
  _ui->FpgaTempTextEdit->clear();
  _ui->SensorTempTextEdit->clear();

  showConnected(_ui, false);
}

void MainWindow::ChangeBaudRate() {
  bool isNumber = false;
  int rate = _ui->BaudRateConnectCB->currentText().toInt(&isNumber, 10);
  if (!isNumber) rate = 0;
  VantorixSdk::get_instance()->getConfiguration()->setBulkBaudRate(rate);
}
