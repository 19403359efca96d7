#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "gui_fixture.h"
#include "main_window_probe.h"
#include "pty_camera.h"
#include "ui_mainwindow.h"
#include "vantorix_sdk/vantorix_sdk.h"

namespace steward_test {

// What a modal box showed before the watcher closed it.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes every modal box that opens while the watcher lives and keeps what each showed, so a
// handler that blocks in a box runs on, and a box that should not open shows up in boxes().
class ModalWatcher {
 public:
  ModalWatcher() {
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      ShownBox shown{modal->windowTitle(), QString(), QMessageBox::NoIcon};
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown.text = box->text();
        shown.icon = box->icon();
      }
      _boxes.push_back(shown);
      modal->close();
    });
    _timer.start(5);
  }

  const std::vector<ShownBox>& boxes() const { return _boxes; }
  void clear() { _boxes.clear(); }

 private:
  QTimer _timer;
  std::vector<ShownBox> _boxes;
};

// The real window with a command channel on the simulated camera (a pty, served in-process),
// opened through the library the way the connect button does, and the parameter tabs usable.
class CameraWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_sim.open());
    _sim.start();
    _window = makeWindow();
    _probe = std::make_unique<MainWindowProbe>(*_window);
    auto* sdk = vantorix_sdk::VantorixSdk::get_instance();
    _camera = sdk->createCamera();
    ASSERT_NE(_camera, nullptr);
    _command = _camera->createCameraCommand(_sim.slavePath().c_str());
    ASSERT_NE(_command, nullptr);
    _probe->camera() = _camera;
    _probe->command() = _command;
    ui().tabWidget->setEnabled(true);
  }

  void TearDown() override {
    if (_probe) {
      _probe->command() = nullptr;
      _probe->camera() = nullptr;
    }
    _window.reset();
    if (_camera != nullptr) vantorix_sdk::VantorixSdk::get_instance()->deleteCamera(_camera);
    _sim.stop();
  }

  Ui_MainWindow& ui() { return _probe->ui(); }
  MainWindow& window() { return *_window; }
  bool lastResult() const { return _probe->lastResult(); }

  // A copy of what the camera holds now.
  vantorix_sim::CameraState camera() {
    vantorix_sim::CameraState state;
    _sim.withCamera([&](vantorix_sim::SimulatedCamera& c) { state = c.state(); });
    return state;
  }
  template <typename Change>
  void changeCamera(Change change) {
    _sim.withCamera([&](vantorix_sim::SimulatedCamera& c) { change(c.state()); });
  }
  void refuseEverything(bool refuse) {
    vantorix_sim::Faults faults;
    faults.refuse = refuse;
    _sim.setFaults(faults);
  }

  int requestCount() const { return _sim.requestCount(); }
  // Message ids of the requests received so far, in order.
  std::vector<std::uint32_t> requestIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& raw : _sim.requests()) {
      if (raw.size() < 10) continue;
      ids.push_back(raw[7] | (raw[8] << 8) | (raw[9] << 16));
    }
    return ids;
  }

  QStringList logLines() { return ui().logView->toPlainText().split('\n', Qt::SkipEmptyParts); }
  void clearLog() { ui().logView->clear(); }

  // Types a value into a box as the operator does and finishes with Return.
  static void typeInto(QAbstractSpinBox* box, const QString& text, bool finish = true) {
    box->selectAll();
    QTest::keyClicks(box, text);
    if (finish) QTest::keyClick(box, Qt::Key_Return);
  }

  vantorix_sim::PtyCamera _sim;
  std::unique_ptr<MainWindow> _window;
  std::unique_ptr<MainWindowProbe> _probe;
  vantorix_sdk::ICamera* _camera = nullptr;
  vantorix_sdk::ICameraCommand* _command = nullptr;
};

}  // namespace steward_test
