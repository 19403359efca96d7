/*
 * Builds the real MainWindow in a fresh working folder whose configuration.ini is the default file
 * with chosen keys changed, then checks what the constructor adds to the generated form. The tests
 * cover which widgets start enabled, the expert tab and slider ranges taken from the
 * configuration, baud-rate preselection, and logging to both the pane and the log file. They also
 * cover creation of the bad-pixel folders, the exact list of slots in the meta-object, and the
 * absence of connection warnings while the window is built. Each test uses the log helpers and
 * checkRow from the shared fixture and form tables.
 */
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "form_table.h"
#include "gui_fixture.h"

namespace steward_test {
namespace {

// Adds nothing to WindowTest: each test still gets its own working folder and builds windows
// through makeWindow or after writeConfiguration.
class MainWindowTest : public WindowTest {};

// Returns the titles of the tabs the bar shows, in order, which tells which pages the
// configuration left in.
QStringList tabTitles(MainWindow* window) {
  QStringList titles;
  auto* tabs = child<QTabWidget>(window, "tabWidget");
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  return titles;
}

TEST_F(MainWindowTest, OpensInTheFormsStateWithTheConstructorsChanges) {
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  // The constructor disables these three widgets, so their '@enabled' expectation from the form
  // table is replaced while the rest of each row is still checked against the form.
  const std::map<QString, std::vector<std::pair<const char*, QVariant>>> changed = {
      {"connectDeviceButton", {{"@enabled", false}}},
      {"disconnectDeviceButton", {{"@enabled", false}}},
      {"tabWidget", {{"@enabled", false}}},
  };
  // row is a copy, so changing its checks leaves the shared table intact for the other tests.
  for (WidgetRow row : formTable()) {
    auto it = changed.find(row.name);
    if (it != changed.end()) {
      for (const auto& change : it->second) {
        for (auto& check : row.checks)
          if (QString(check.first) == change.first) check.second = change.second;
      }
    }
    // This box's selection comes from configuration.ini and is covered by
    // BaudRateBoxPreselectsTheConfiguredRate.
    if (row.name == "BaudRateConnectCB") continue;  // set from the configuration, below
    checkRow(window.get(), row);
  }
  for (const WidgetRow& row : roiRows()) checkRow(window.get(), row);

  EXPECT_EQ(window->windowTitle(), "Sorvane Technologies VXDX camera Steward");
  EXPECT_EQ(child<QLabel>(window.get(), "SVLogo")->text(),
            "<html><head/><body><p><img src=:picture/SorvaneTech.png/></p></body></html>");
  EXPECT_EQ(child<QLabel>(window.get(), "DXLogo")->text(),
            "<html><head/><body><p><img src=:picture/VantorixDX.png/></p></body></html>");
  // Both logos resolve among the embedded pictures by the names the labels use.
  EXPECT_FALSE(QImage(":picture/" + makerLogoFileName).isNull());
  EXPECT_FALSE(QImage(":picture/VantorixDX.png").isNull());

  // Usable at start: the listing, the baud rate, the log and the About box.
  for (const char* name : {"scanDeviceButton", "selectDeviceComboBox", "BaudRateConnectCB",
                           "clearLogButton", "AboutButton"})
    EXPECT_TRUE(child(window.get(), name)->isEnabled()) << name;
  // These must be disabled right after construction, whether the form or the constructor turned
  // them off.
  for (const char* name : {"connectDeviceButton", "disconnectDeviceButton", "resetParamButtonUser",
                           "readParamButtonUser", "tabWidget", "ColumnCorrectionButton"})
    EXPECT_FALSE(child(window.get(), name)->isEnabled()) << name;

  // Direct children only, so timers owned by child widgets are not counted; the window's single
  // timer must exist but not yet be running.
  const QList<QTimer*> timers =
      window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(timers.size(), 1);
  EXPECT_FALSE(timers.front()->isActive());
}

TEST_F(MainWindowTest, ExpertTabFollowsTheConfiguration) {
  const QStringList all = {"Image Processing", "LUT", "Zoom", "Edge", "Bad Pixels", "Expert"};
  {
    auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
    EXPECT_EQ(tabTitles(window.get()), all);
  }
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "false"}});
  // With the expert tab off, only the first five titles remain, and the first page is current.
  EXPECT_EQ(tabTitles(window.get()), all.mid(0, 5));
  EXPECT_EQ(child<QTabWidget>(window.get(), "tabWidget")->currentIndex(), 0);
  // The page is out of the tab bar, but its widgets still exist for the handlers.
  EXPECT_NE(window->findChild<QDoubleSpinBox*>("gskEdit"), nullptr);
}

// A configured rate the box does not offer is named once in the log, with the rate the port
// opens at and the next save writes; the file stays as it was until then.
TEST_F(MainWindowTest, BaudRateBoxPreselectsTheConfiguredRate) {
  struct Case {
    const char* configured;
    const char* shown;
    QStringList log;
  };
  // Three rates the box offers, and one it does not. For 57600 the box keeps the form's 115200,
  // and the pane holds exactly one warning line.
  const Case cases[] = {
      {"9600", "9600", {}},
      {"115200", "115200", {}},
      {"921600", "921600", {}},
      {"57600",
       "115200",  // not an item: the form's choice stays
       {"PORT.bulkBaudRate=57600 of configuration.ini is not a rate offered beside Connect: the "
        "port opens at 115200, which the next save writes in its place"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    writeConfiguration({{"PORT.bulkBaudRate", c.configured}});
    // The file is read right after writing, so the last check proves that building the window left
    // it unchanged.
    const std::string file = vantorix_test::readFile("configuration.ini");
    // Built directly rather than through makeWindow, so it reads the configuration written for
    // this case; it is destroyed at the end of each loop pass.
    MainWindow window;
    EXPECT_EQ(child<QComboBox>(&window, "BaudRateConnectCB")->currentText(), c.shown);
    EXPECT_EQ(
        child<QPlainTextEdit>(&window, "logView")->toPlainText().split('\n', Qt::SkipEmptyParts),
        c.log);
    EXPECT_EQ(vantorix_test::readFile("configuration.ini"), file);
  }
}

TEST_F(MainWindowTest, ExpertRangesComeFromTheConfiguration) {
  // CAMERA.GMS is 5000 and maxGMS is 4000, so the starting value lies past the slider's range.
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"},
                            {"CONFIGURATION.minGSK", "1700000"},
                            {"CONFIGURATION.maxGSK", "2980000"},
                            {"CAMERA.GSK", "2200000"},
                            {"CONFIGURATION.minGFID", "541000"},
                            {"CONFIGURATION.maxGFID", "2814000"},
                            {"CAMERA.GFID", "1500000"},
                            {"CONFIGURATION.minGMS", "10"},
                            {"CONFIGURATION.maxGMS", "4000"},
                            {"CAMERA.GMS", "5000"},
                            {"CONFIGURATION.minTINT", "1"},
                            {"CONFIGURATION.maxTINT", "4095"},
                            {"CAMERA.TINT", "700"}});
  struct Expected {
    const char* slider;
    const char* box;
    int minimum, maximum, sliderValue;
    double boxMinimum, boxMaximum, boxValue;
  };
  // For GMS the slider clamps 5000 to its maximum of 4000, while the box keeps the form's wider
  // range and therefore holds 5000.
  const Expected pairs[] = {
      {"gskSlider", "gskEdit", 1700000, 2980000, 2200000, 1700000, 2980000, 2200000},
      {"gfidSlider", "gfidEdit", 541000, 2814000, 1500000, 541000, 2814000, 1500000},
      // The GMS box keeps the form's range, so it holds a value past the slider's end.
      {"gmsSlider", "gmsEdit", 10, 4000, 4000, 0, 4294967296.0, 5000},
      {"tintSlider", "tintEdit", 1, 4095, 700, 1, 4095, 700},
  };
  for (const Expected& e : pairs) {
    SCOPED_TRACE(e.slider);
    auto* slider = child<QSlider>(window.get(), e.slider);
    EXPECT_EQ(slider->minimum(), e.minimum);
    EXPECT_EQ(slider->maximum(), e.maximum);
    EXPECT_EQ(slider->value(), e.sliderValue);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 10);
    EXPECT_EQ(slider->tickInterval(), 1);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    // The constructor must not disable the slider itself, even though the tab widget containing it
    // starts disabled.
    EXPECT_FALSE(slider->testAttribute(Qt::WA_ForceDisabled));
    auto* box = child<QDoubleSpinBox>(window.get(), e.box);
    EXPECT_DOUBLE_EQ(box->minimum(), e.boxMinimum);
    EXPECT_DOUBLE_EQ(box->maximum(), e.boxMaximum);
    EXPECT_DOUBLE_EQ(box->value(), e.boxValue);
    EXPECT_DOUBLE_EQ(box->singleStep(), 1.0);
  }
}

TEST_F(MainWindowTest, LogMessageReachesThePaneAndTheLogFile) {
  auto window = makeWindow();
  auto* pane = child<QPlainTextEdit>(window.get(), "logView");
  // Cleared first, so the pane holds only this test's lines whatever the constructor wrote.
  pane->clear();

  window->logMessage("first line from the window test");
  window->logMessage("");
  window->logMessage("ends with its own line feed\n");
  window->logMessage("two\nlines");
  // Each message is followed by one line feed, even an empty one and one that already ends in a
  // line feed. That is why '' gives a blank line and 'ends with its own line feed\n' is followed
  // by a second blank line.
  EXPECT_EQ(pane->toPlainText(),
            "first line from the window test\n\nends with its own line feed\n\ntwo\nlines\n");
  // The cursor ends after the last line with no selection, so the pane follows the newest message.
  EXPECT_TRUE(pane->textCursor().atEnd());
  EXPECT_FALSE(pane->textCursor().hasSelection());

  // Typed text in the middle of the pane does not split the next line.
  QTextCursor start = pane->textCursor();
  // Moving the cursor to the start stands in for a click into old text; the next message must
  // still go after the last line.
  start.movePosition(QTextCursor::Start);
  pane->setTextCursor(start);
  window->logMessage("appended at the end");
  EXPECT_TRUE(pane->toPlainText().endsWith("lines\nappended at the end\n"));

  // Each file record is the message prefixed with '<info> ', so the empty message's record is just
  // that prefix and a line feed.
  const std::string log = readLog();
  EXPECT_NE(log.find("<info> first line from the window test\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<info> appended at the end\n"), std::string::npos);
  EXPECT_NE(log.find("<info> \n"), std::string::npos);  // the empty message's record

  child<QPushButton>(window.get(), "clearLogButton")->click();
  EXPECT_EQ(pane->toPlainText(), "");
}

// Connect after connect adds some hundred lines: the pane keeps the most recent few thousand,
// the log file every one.
TEST_F(MainWindowTest, LogPaneKeepsTheRecentLinesAndTheFileAll) {
  auto window = makeWindow();
  auto* pane = child<QPlainTextEdit>(window.get(), "logView");
  pane->clear();
  // 12000 lines is more than the pane's allowed upper bound of 10000, so the pane must trim.
  const int written = 12000;
  for (int i = 0; i < written; ++i) window->logMessage("pane line " + std::to_string(i));

  // Splitting on '\n' leaves one empty string after the final line feed, so the newest message is
  // at size()-2 and the loop stops before the last element.
  const QStringList shown = pane->toPlainText().split('\n');
  EXPECT_GE(shown.size(), 2000);
  EXPECT_LE(shown.size(), 10000);
  EXPECT_EQ(shown.at(shown.size() - 2), "pane line " + QString::number(written - 1));
  // What stays is the most recent lines, in order, with nothing missing in between.
  const int first = shown.front().mid(QString("pane line ").size()).toInt();
  for (int i = 0; i < shown.size() - 1; ++i)
    ASSERT_EQ(shown.at(i), "pane line " + QString::number(first + i));
  // The oldest line has left the pane, yet the log file still holds both the first and the last
  // line.
  EXPECT_FALSE(pane->toPlainText().contains("pane line 0\n"));

  const std::string log = readLog();
  EXPECT_NE(log.find("<info> pane line 0\n"), std::string::npos);
  EXPECT_NE(log.find("<info> pane line 11999\n"), std::string::npos);
}

TEST_F(MainWindowTest, CreatesTheBadPixelFolders) {
  auto window = makeWindow();
  // Relative paths: the constructor creates both folders inside the working folder that WindowTest
  // provides.
  EXPECT_TRUE(std::filesystem::is_directory("bpr"));
  EXPECT_TRUE(std::filesystem::is_directory("bprBackup"));
  EXPECT_EQ(child<QPlainTextEdit>(window.get(), "logView")->toPlainText(), "");

  // Both already there: nothing to say.
  auto again = makeWindow();
  EXPECT_EQ(child<QPlainTextEdit>(again.get(), "logView")->toPlainText(), "");
}

TEST_F(MainWindowTest, ReportsABadPixelFolderItCannotCreate) {
  // A plain file named bpr makes creating that folder fail. The other folder is still created, and
  // the failure appears in both the pane and the log file.
  vantorix_test::writeFile("bpr", "a file where the folder should be");
  auto window = makeWindow();
  EXPECT_EQ(child<QPlainTextEdit>(window.get(), "logView")->toPlainText(),
            "Unable to create output directory bpr/\n");
  EXPECT_TRUE(std::filesystem::is_directory("bprBackup"));
  EXPECT_NE(readLog().find("<info> Unable to create output directory bpr/"), std::string::npos);
}

TEST_F(MainWindowTest, DeclaresTheFiftyNineSlotsInOrder) {
  // The 59 slot signatures in their declaration order.
  const char* expected[] = {"ResetParamsUser()",
                            "ApplyParamsUser()",
                            "ApplyParamsExpert()",
                            "ReadParamsExpert()",
                            "ApplyNucRequest()",
                            "GammaUserValueChanged(double)",
                            "ClheUserValueChanged(double)",
                            "SharpeningUserValueChanged(double)",
                            "SharpeningTHValueChanged(double)",
                            "GSKExpertValueChanged(double)",
                            "GFIDExpertValueChanged(double)",
                            "GMSExpertValueChanged(double)",
                            "TINTExpertValueChanged(double)",
                            "AhcBlackGainLimSpinValueChanged(int)",
                            "AhcWhiteGainLimSpinValueChanged(int)",
                            "TempoFiltSpinValueChanged(int)",
                            "GammaUserSliderChanged(int)",
                            "ClheUserSliderChanged(int)",
                            "SharpeningUserSliderChanged(int)",
                            "SharpeningTHSliderChanged(int)",
                            "GSKExpertSliderChanged(int)",
                            "GFIDExpertSliderChanged(int)",
                            "GMSExpertSliderChanged(int)",
                            "TINTExpertSliderChanged(int)",
                            "AhcBlackGainlimSliderChanged(int)",
                            "AhcWhiteGainlimSliderChanged(int)",
                            "TempoFilterSliderChanged(int)",
                            "gammaUserSendCommand()",
                            "clheSendCommand()",
                            "sharpeningSendCommand()",
                            "ahcGainSendCommand()",
                            "tempoFilterSendCommand()",
                            "gskSendCommand()",
                            "gfiSendCommand()",
                            "gmsSendCommand()",
                            "tintSendCommand()",
                            "bprControlChanged()",
                            "offsetControlChanged()",
                            "gainControlChanged()",
                            "shutterPositionChanged()",
                            "AutoNucRequest()",
                            "nucControlRequest()",
                            "verticalFlipChanged()",
                            "changeCameraBaudRate()",
                            "getTemperature()",
                            "monitoringSystem()",
                            "roi1IncCheck()",
                            "roi0ExcCheck()",
                            "roi1ExcCheck()",
                            "x1RoiUserValueChanged(int)",
                            "x2RoiUserValueChanged(int)",
                            "y1RoiUserValueChanged(int)",
                            "y2RoiUserValueChanged(int)",
                            "scanDevice()",
                            "connectDevice()",
                            "disconnectDevice()",
                            "ChangeBaudRate()",
                            "createAboutWindow()",
                            "changePermanentButtonText()"};

  const QMetaObject& meta = MainWindow::staticMetaObject;
  QStringList declared;
  QList<QByteArray> names;
  // Starting at methodOffset sees only MainWindow's own methods, not those of its base classes.
  // The window must declare no signals, and each of its slots must be public and return void.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    const QMetaMethod method = meta.method(i);
    EXPECT_NE(method.methodType(), QMetaMethod::Signal) << method.methodSignature().constData();
    if (method.methodType() != QMetaMethod::Slot) continue;
    EXPECT_EQ(method.access(), QMetaMethod::Public);
    EXPECT_EQ(method.returnType(), QMetaType::Void);
    declared << method.methodSignature();
    // Parameter names are checked too: the four region slots name theirs roiNumber, and every
    // other parameter is called value.
    for (const QByteArray& name : method.parameterNames()) {
      const bool region = method.name().contains("RoiUserValueChanged");
      EXPECT_EQ(name, region ? "roiNumber" : "value") << method.methodSignature().constData();
    }
  }
  QStringList want;
  for (const char* s : expected) want << s;
  // The count is checked on its own, so a length mismatch is reported plainly alongside the list
  // comparison.
  EXPECT_EQ(declared.size(), 59);
  EXPECT_EQ(declared, want);
}

TEST_F(MainWindowTest, EveryConnectionByNameFindsItsSlot) {
  // Static because the handler is a captureless lambda passed as a function pointer; it is cleared
  // so messages from earlier tests do not count.
  static QStringList warnings;
  warnings.clear();
  // Collects every non-debug message emitted while the window is built, and the previous handler
  // is restored right after.
  QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) warnings << text;
      });
  auto window = makeWindow();
  qInstallMessageHandler(previous);
  // Any collected warning that mentions QObject::connect fails the test, and the full message is
  // printed.
  for (const QString& w : warnings) EXPECT_FALSE(w.contains("QObject::connect")) << w.toStdString();
}

}  // namespace
}  // namespace steward_test
