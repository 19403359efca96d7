#pragma once

#include <signal.h>
#include <stdlib.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>
#include <string>
#include <vector>

#include "command/camera_dialect.h"
#include "gui_fixture.h"
#include "main_window_probe.h"
#include "serial_ports.h"
#include "sim_process.h"

namespace steward_test {

// A fault option of the simulator: refuse the requests of one message id.
inline std::vector<std::string> refusing(int messageId) {
  return {"--refuse-id", std::to_string(messageId)};
}

// The enabled state of the connection widgets in one of the window's states.
struct ConnectionLook {
  bool scan, choose, connect, baudRate, disconnect, resetRead, tabs;
};
constexpr ConnectionLook kListedLook{true, true, true, true, false, false, false};
constexpr ConnectionLook kConnectedLook{false, false, false, true, true, true, true};

inline void expectLook(Ui_MainWindow& ui, const ConnectionLook& look) {
  EXPECT_EQ(ui.scanDeviceButton->isEnabled(), look.scan);
  EXPECT_EQ(ui.selectDeviceComboBox->isEnabled(), look.choose);
  EXPECT_EQ(ui.connectDeviceButton->isEnabled(), look.connect);
  EXPECT_EQ(ui.BaudRateConnectCB->isEnabled(), look.baudRate);
  EXPECT_EQ(ui.disconnectDeviceButton->isEnabled(), look.disconnect);
  EXPECT_EQ(ui.resetParamButtonUser->isEnabled(), look.resetRead);
  EXPECT_EQ(ui.readParamButtonUser->isEnabled(), look.resetRead);
  EXPECT_EQ(ui.tabWidget->isEnabled(), look.tabs);
}

// Title and text of a message box, as the user reads them.
struct BoxText {
  QString title;
  QString text;
};

// Closes the next modal box and keeps what it said.
inline std::shared_ptr<BoxText> catchBox() {
  auto seen = std::make_shared<BoxText>();
  whenModalOpens([seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "the modal window is not a message box";
    seen->title = box->windowTitle();
    seen->text = box->text();
  });
  return seen;
}

// A window in a fresh working folder, with the simulated camera's link offered as the only port
// (the machine's own serial ports left out, so that a listing can also find none).
class ConnectionTest : public WindowTest {
 protected:
  ConnectionTest() {
    ::unsetenv(kExtraPortsVariable);
    ::setenv(kNoSystemPortsVariable, "1", 1);
  }
  ~ConnectionTest() override {
    ::unsetenv(kExtraPortsVariable);
    ::unsetenv(kNoSystemPortsVariable);
  }

  void offer(const std::string& paths) { ::setenv(kExtraPortsVariable, paths.c_str(), 1); }

  // Starts the simulator (with fault options) and offers its link.
  vantorix_test::SimProcess& startCamera(const std::vector<std::string>& options = {}) {
    _camera = std::make_unique<vantorix_test::SimProcess>(options);
    offer(_camera->link());
    return *_camera;
  }

  // Scan, then choose the port as a user picks it from the list.
  static void scanAndChoose(MainWindowProbe& probe, const std::string& port) {
    probe.ui().scanDeviceButton->click();
    const int index = probe.ui().selectDeviceComboBox->findText(QString::fromStdString(port));
    ASSERT_GE(index, 0) << port << " is not listed";
    probe.ui().selectDeviceComboBox->setCurrentIndex(index);
  }

  static QStringList logLines(MainWindowProbe& probe) {
    return probe.ui().logView->toPlainText().split('\n');
  }

  std::unique_ptr<vantorix_test::SimProcess> _camera;
};

// Each line of `expected` appears in `log`, in this order (other lines may stand between).
inline void expectInOrder(const QStringList& log, const QStringList& expected) {
  int at = 0;
  for (const QString& line : expected) {
    const int found = log.indexOf(line, at);
    ASSERT_GE(found, 0) << "missing, or out of order: " << line.toStdString() << "\nlog:\n"
                        << log.join('\n').toStdString();
    at = found + 1;
  }
}

}  // namespace steward_test
