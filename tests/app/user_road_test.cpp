#include <QtTest/qtestspontaneevent.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <vector>

#include "linked_camera_fixture.h"

namespace steward_test {
namespace {

using vantorix_sim::CameraState;

// Brings the tab that holds `widget` to the front, as the user does before touching it.
void showTabOf(Ui_MainWindow& ui, QWidget* widget) {
  for (int i = 0; i < ui.tabWidget->count(); ++i) {
    if (ui.tabWidget->widget(i)->isAncestorOf(widget)) ui.tabWidget->setCurrentIndex(i);
  }
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
}

// The style's view of a slider as it stands, to find where its handle and groove are drawn.
QStyleOptionSlider sliderOption(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance();
  option.tickPosition = slider->tickPosition();
  option.tickInterval = slider->tickInterval();
  option.subControls = QStyle::SC_All;
  return option;
}

// Shown and active, so that the focus moves as the user clicks.
void showActive(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Drags a horizontal slider's handle with the mouse from where it stands to `value`'s place.
// Scan and Connect with the mouse; the window is connected afterwards.
void clickScanAndConnect(MainWindowProbe& probe) {
  QTest::mouseClick(probe.ui().scanDeviceButton, Qt::LeftButton);
  QTest::mouseClick(probe.ui().connectDeviceButton, Qt::LeftButton);
  ASSERT_NE(probe.command(), nullptr);
}

void dragSlider(QSlider* slider, int value) {
  const QStyleOptionSlider option = sliderOption(slider);
  QStyle* style = slider->style();
  const QRect handle =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  const QRect groove =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
  const int span = groove.width() - handle.width();
  const int to = groove.x() + handle.width() / 2 +
                 QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
  const QPoint from = handle.center();
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
  // A move with the button held (QTest's own move carries no button).
  const QPoint at(to, from.y());
  QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(slider, &move);
}

// Types into a box after clicking into it; Return finishes the edit when asked.
void typeInto(QAbstractSpinBox* box, const QString& text, bool finish) {
  // Back from a message box, the window is active again before the user types.
  if (!box->window()->isActiveWindow()) {
    box->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
  }
  QTest::mouseClick(box, Qt::LeftButton);
  ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
  box->selectAll();
  QTest::keyClicks(box, text);
  if (finish) QTest::keyClick(box, Qt::Key_Return);
}

// The demo's road: scan, connect, change a few settings through their widgets as the user does,
// watch one monitoring tick, disconnect. Each change reaches the camera once, when committed.
TEST_F(LinkedCameraTest, TheUsersRoadReachesTheCamera) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  showActive(window.get());

  // Scan lists the camera; the user picks it and connects.
  QTest::mouseClick(ui.scanDeviceButton, Qt::LeftButton);
  ASSERT_EQ(ui.selectDeviceComboBox->findText(QString::fromStdString(_link)), 0);
  EXPECT_TRUE(ui.connectDeviceButton->isEnabled());
  QTest::mouseClick(ui.connectDeviceButton, Qt::LeftButton);
  ASSERT_NE(probe.command(), nullptr);
  ASSERT_TRUE(probe.timer()->isActive());
  EXPECT_EQ(ids(changesSince(0)), std::vector<uint32_t>{}) << "connecting changed the camera";
  ui.logView->clear();

  // Gamma: the box follows the drag, the camera gets the value on release.
  showTabOf(ui, ui.gammaSlider);
  std::size_t before = requestTotal();
  dragSlider(ui.gammaSlider, 15);
  ASSERT_TRUE(ui.gammaSlider->isSliderDown());
  const int dragged = ui.gammaSlider->value();
  EXPECT_NE(dragged, 5);
  EXPECT_DOUBLE_EQ(ui.gammaEdit->value(), 0.5 + dragged * 0.1);
  EXPECT_EQ(requestTotal(), before) << "sent while dragging";
  QTest::mouseRelease(ui.gammaSlider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(ui.gammaSlider->width() - 1, ui.gammaSlider->height() / 2));
  std::vector<Request> sent = changesSince(before);
  ASSERT_EQ(ids(sent), std::vector<uint32_t>{MSG_ID_SET_GAMMA});
  EXPECT_EQ(sent[0].u32(0), uint32_t(ui.gammaEdit->value() * 65536.0));
  EXPECT_EQ(camera().gamma, sent[0].u32(0));

  // A toggle: one click, one command, and the caption once the camera took it.
  showTabOf(ui, ui.horizontalFlipButton);
  before = requestTotal();
  QTest::mouseClick(ui.horizontalFlipButton, Qt::LeftButton);
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{MSG_ID_SET_HORIZONTAL_FLIP});
  EXPECT_EQ(camera().horizontalFlip, 1);
  EXPECT_EQ(ui.horizontalFlipButton->text(), "Horizontal Flip: Activated");

  // A combo box changed from the keyboard.
  showTabOf(ui, ui.lutColorEdit);
  before = requestTotal();
  ui.lutColorEdit->setFocus();
  QTest::keyClick(ui.lutColorEdit, Qt::Key_Down);
  EXPECT_EQ(ui.lutColorEdit->currentIndex(), 1);
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{MSG_ID_SET_COLOR_LUT});
  EXPECT_EQ(camera().colorLut, 1u);

  // A region: ticking "Enable ROI" sends nothing; the finished edit of a corner sends it with
  // the region switched on, once, though the box then loses the focus.
  before = requestTotal();
  QTest::mouseClick(ui.roi0ExcEnable, Qt::LeftButton);
  EXPECT_TRUE(ui.roi0ExcEnable->isChecked());
  EXPECT_TRUE(ui.Roi0ExcX2->isEnabled());
  EXPECT_EQ(requestTotal(), before);
  typeInto(ui.Roi0ExcX2, "300", false);
  EXPECT_EQ(requestTotal(), before) << "sent while typing";
  QTest::keyClick(ui.Roi0ExcX2, Qt::Key_Return);
  // The corner in the wrong order: the message box takes the focus in the middle of the edit.
  auto box = catchBox();
  typeInto(ui.Roi0ExcX1, "400", true);
  EXPECT_EQ(box->text, "ROI 1 X1 must be lower than ROI X2");
  EXPECT_EQ(ui.Roi0ExcX1->value(), 300);
  // Leaving a box typed into without Return finishes its edit too.
  typeInto(ui.Roi0ExcY2, "250", false);
  QTest::mouseClick(ui.Roi0ExcY1, Qt::LeftButton);
  QTest::mouseClick(ui.Roi0IncY1, Qt::LeftButton);
  sent = changesSince(before);
  ASSERT_EQ(ids(sent), std::vector<uint32_t>(3, MSG_ID_SET_ROI0_EXCLUSIVE));
  const CameraState::Region& region = camera().regions[1];
  EXPECT_EQ((std::vector<int>{region.x1, region.x2, region.y2}), (std::vector<int>{300, 300, 250}));

  // An AHC limit typed into its box goes with the other limit when editing finishes.
  showTabOf(ui, ui.AhcWhiteGainLimSpin);
  before = requestTotal();
  typeInto(ui.AhcWhiteGainLimSpin, "90", true);
  QTest::mouseClick(ui.AhcBlackGainLimSpin, Qt::LeftButton);
  QTest::mouseClick(ui.clheEdit, Qt::LeftButton);
  EXPECT_EQ(ui.AhcWhiteGainLimSlider->value(), 90);
  EXPECT_EQ(ids(changesSince(before)), std::vector<uint32_t>{MSG_ID_SET_AHC_GAIN_LIMITATION});
  EXPECT_EQ(camera().ahcWhiteLimit, 90);
  EXPECT_EQ(camera().ahcBlackLimit, ui.AhcBlackGainLimSpin->value());

  EXPECT_EQ(logLines(probe),
            QStringList({"Set GAMMA value OK", "Set HORIZONTAL FLIP value OK",
                         "Set COLOR LUT value OK", "Set ROI 1 X2 value OK", "Set ROI 1 X1 value OK",
                         "Set ROI 1 Y2 value OK", "Set AHC GAINS LIMITATION values OK", ""}));

  // One monitoring tick reads the temperatures into the information bar.
  ui.FpgaTempTextEdit->clear();
  ui.SensorTempTextEdit->clear();
  before = requestTotal();
  QSignalSpy tick(probe.timer(), &QTimer::timeout);
  ASSERT_TRUE(tick.wait(2500));
  const std::vector<Request> polled = requestsSince(before);
  EXPECT_EQ(ids(polled), std::vector<uint32_t>{MSG_ID_TEMPERATURE});
  EXPECT_TRUE(ui.FpgaTempTextEdit->toPlainText().endsWith(" C"));
  EXPECT_TRUE(ui.SensorTempTextEdit->toPlainText().endsWith(" C"));

  // Disconnect: the timer stops, the port is let go, and the camera keeps every change.
  QTest::mouseClick(ui.disconnectDeviceButton, Qt::LeftButton);
  EXPECT_EQ(probe.command(), nullptr);
  EXPECT_FALSE(probe.timer()->isActive());
  EXPECT_TRUE(ui.connectDeviceButton->isEnabled());
  const CameraState held = camera();
  EXPECT_EQ(held.horizontalFlip, 1);
  EXPECT_EQ(held.colorLut, 1u);
  EXPECT_EQ(held.regions[1].x1, 300);
  EXPECT_EQ(held.ahcWhiteLimit, 90);
}

// Clicks into a box, then leaves it for the log pane, as the user does.
void visitBox(QAbstractSpinBox* box, QWidget* elsewhere) {
  QTest::mouseClick(box, Qt::LeftButton);
  ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
  QTest::mouseClick(elsewhere, Qt::LeftButton);
  ASSERT_FALSE(box->hasFocus()) << box->objectName().toStdString();
}

// A slider moved with the keyboard, by a click beside its handle or with the wheel sends
// nothing (there is no release); its box then shows a value the camera has not got, and
// leaving the box sends it, once. A box that shows what the read put there or what it last
// sent sends nothing when left.
TEST_F(LinkedCameraTest, LeavingABoxSendsTheValueItsSliderPutThere) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  showActive(window.get());
  ASSERT_NO_FATAL_FAILURE(clickScanAndConnect(probe));

  struct Case {
    const char* how;
    QSlider* slider;
    QAbstractSpinBox* box;
    std::function<void(QSlider*)> move;
    uint32_t id;
    std::function<uint32_t(const CameraState&)> held;
    std::function<uint32_t(double)> sent;  // from the box's value
  };
  const auto byKeyboard = [](QSlider* slider) {
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
  };
  // A click on the groove beside the handle steps by a page.
  const auto byPageClick = [](QSlider* slider) {
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(groove.right() - 2, groove.center().y()));
  };
  // The wheel moves a slider the user clicked; one it passes over scrolls the page.
  const auto byWheel = [](QSlider* slider) {
    slider->setFocus(Qt::MouseFocusReason);
    const QPoint at = slider->rect().center();
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
  };
  const Case cases[] = {
      {"keyboard", ui.gammaSlider, ui.gammaEdit, byKeyboard, MSG_ID_SET_GAMMA,
       [](const CameraState& s) { return s.gamma; },
       [](double v) { return uint32_t(v * 65536.0); }},
      {"page click", ui.clheSlider, ui.clheEdit, byPageClick, MSG_ID_SET_CLHE,
       [](const CameraState& s) { return s.clhe; }, [](double v) { return uint32_t(v); }},
      {"wheel", ui.TempoFilterSlider, ui.TempoFilterSpin, byWheel, MSG_ID_SET_LUT_TEMPORAL_FILTER,
       [](const CameraState& s) { return uint32_t(s.lutTemporalFilter); },
       [](double v) { return uint32_t(v); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    showTabOf(ui, c.slider);
    const std::size_t start = requestTotal();
    visitBox(c.box, ui.logView);
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{}) << "the read's value sent back";

    const int was = c.slider->value();
    c.move(c.slider);
    ASSERT_NE(c.slider->value(), was);
    ASSERT_FALSE(c.slider->isSliderDown());
    const double shown = c.box->property("value").toDouble();
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{}) << "sent without a release";
    EXPECT_NE(c.held(camera()), c.sent(shown));

    visitBox(c.box, ui.logView);
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{c.id});
    EXPECT_EQ(c.held(camera()), c.sent(shown));

    // Sent once: leaving it again sends nothing.
    visitBox(c.box, ui.logView);
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{c.id});
  }
  window->disconnectDevice();
}

// The window after the wheel went over its form: what it sends next is checked.
class WheelTest : public LinkedCameraTest {
 protected:
  // Shown on a screen where the whole form fits (nothing scrolls), then connected.
  static void connectWhereTheFormFits(QWidget* window, MainWindowProbe& probe) {
    showActive(window);
    window->resize(1920, 1200);
    ASSERT_NO_FATAL_FAILURE(clickScanAndConnect(probe));
  }

  // Tabbing through `boxes` sends nothing; one AHC limit typed goes with the other as the camera
  // has it; Reset puts the configuration's defaults in while gamma, CLHE and the expert values
  // stay as `read` had them.
  void expectOnlyTheTypedAndTheResetSent(Ui_MainWindow& ui,
                                         const std::vector<QAbstractSpinBox*>& boxes,
                                         std::size_t start, const vantorix_sim::CameraState& read) {
    using namespace vantorix_sdk;
    for (QAbstractSpinBox* box : boxes) {
      showTabOf(ui, box);
      QTest::mouseClick(box, Qt::LeftButton);
      ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
      QTest::keyClick(box, Qt::Key_Tab);
    }
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{});

    showTabOf(ui, ui.AhcWhiteGainLimSpin);
    typeInto(ui.AhcWhiteGainLimSpin, "90", true);
    std::vector<Request> sent = changesSince(start);
    ASSERT_EQ(ids(sent), std::vector<uint32_t>{MSG_ID_SET_AHC_GAIN_LIMITATION});
    EXPECT_EQ(sent[0].u8(0), read.ahcBlackLimit);
    EXPECT_EQ(sent[0].u8(1), 90);

    QTest::mouseClick(ui.resetParamButtonUser, Qt::LeftButton);
    const vantorix_sim::CameraState reset = camera();
    EXPECT_EQ(reset.gamma, read.gamma);
    EXPECT_EQ(reset.clhe, read.clhe);
    EXPECT_EQ(reset.gsk, read.gsk);
    EXPECT_EQ(reset.gfid, read.gfid);
    EXPECT_EQ(reset.gms, read.gms);
    EXPECT_EQ(reset.tint, read.tint);
  }
};

// The wheel over each slider of the connected window, as when scrolling the page: the page
// scrolls and the slider keeps its place. Tabbing through the boxes, an AHC entry and Reset
// afterwards send nothing but what was typed and what Reset puts in.
TEST_F(WheelTest, TheWheelPassingOverASliderLeavesItsValue) {
  using namespace vantorix_sdk;
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  showActive(window.get());
  window->resize(1024, 700);
  ASSERT_NO_FATAL_FAILURE(clickScanAndConnect(probe));
  auto* scrollArea = window->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  QScrollBar* page = scrollArea->verticalScrollBar();
  ASSERT_TRUE(page->isVisible());

  const CameraState read = camera();
  const std::size_t start = requestTotal();
  const std::pair<QSlider*, QAbstractSpinBox*> pairs[] = {
      {ui.gammaSlider, ui.gammaEdit},
      {ui.clheSlider, ui.clheEdit},
      {ui.AhcBlackGainLimSlider, ui.AhcBlackGainLimSpin},
      {ui.AhcWhiteGainLimSlider, ui.AhcWhiteGainLimSpin},
      {ui.TempoFilterSlider, ui.TempoFilterSpin},
      {ui.sharpeningGainSlider, ui.sharpeningGainEdit},
      {ui.SharpeningTHSlider, ui.SharpeningTHEdit},
      {ui.gskSlider, ui.gskEdit},
      {ui.gfidSlider, ui.gfidEdit},
      {ui.gmsSlider, ui.gmsEdit},
      {ui.tintSlider, ui.tintEdit},
  };
  for (const auto& [slider, box] : pairs) {
    SCOPED_TRACE(slider->objectName().toStdString());
    showTabOf(ui, slider);
    scrollArea->ensureWidgetVisible(slider);
    QApplication::processEvents();
    ASSERT_FALSE(slider->hasFocus());
    // Three notches the way that would move the slider from where it stands.
    const int notches = slider->value() > slider->minimum() ? -360 : 360;
    const int value = slider->value();
    const QString shown = box->text();
    const int pageAt = page->value();
    const QPoint global = slider->mapToGlobal(slider->rect().center());
    QWidget* under = window->childAt(window->mapFromGlobal(global));
    ASSERT_EQ(under, slider);
    QWheelEvent wheel(under->mapFromGlobal(global), global, QPoint(), QPoint(0, notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    EXPECT_EQ(slider->value(), value);
    EXPECT_EQ(box->text(), shown);
    if (notches < 0 ? pageAt < page->maximum() : pageAt > page->minimum()) {
      EXPECT_NE(page->value(), pageAt) << "the page did not scroll";
    }
  }

  std::vector<QAbstractSpinBox*> boxes;
  for (const auto& [slider, box] : pairs) boxes.push_back(box);
  ASSERT_NO_FATAL_FAILURE(expectOnlyTheTypedAndTheResetSent(ui, boxes, start, read));
  window->disconnectDevice();
}

// The wheel turned over the middle of `widget` as the window system delivers it: to the widget
// under the pointer (a box's text field, say), from where it goes up to its parents.
void turnWheelOver(QWidget* widget, int angle) {
  QWidget* window = widget->window();
  const QPoint global = widget->mapToGlobal(widget->rect().center());
  QWidget* under = window->childAt(window->mapFromGlobal(global));
  ASSERT_TRUE(under == widget || widget->isAncestorOf(under));
  QWheelEvent wheel(under->mapFromGlobal(global), global, QPoint(), QPoint(0, angle), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::instance()->notify(under, &wheel);
}

// What a list, a box or a slider shows.
QString shownValue(QWidget* widget) {
  if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
  if (auto* slider = qobject_cast<QSlider*>(widget)) return QString::number(slider->value());
  return static_cast<QAbstractSpinBox*>(widget)->text();
}

// On a large screen the whole form fits and nothing scrolls: the wheel over a list, a box or a
// slider that was not clicked does nothing there. Tabbing through the boxes, an AHC entry and
// Reset afterwards send nothing but what was typed and what Reset puts in, and the saved
// configuration keeps the rate shown beside Connect.
TEST_F(WheelTest, WhereTheFormFitsTheWheelChangesNothingUnclicked) {
  using namespace vantorix_sdk;
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  ASSERT_NO_FATAL_FAILURE(connectWhereTheFormFits(window.get(), probe));
  auto* scrollArea = window->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  const QString rate = ui.BaudRateConnectCB->currentText();
  ASSERT_EQ(rate, "115200");

  const CameraState read = camera();
  const std::size_t start = requestTotal();
  // The user clicked none of them, though some get the focus: Connect, disabled once clicked,
  // passes it on to the next widget, and a tab brought to the front gives it to its first one.
  SCOPED_TRACE("focus after Connect: " + QApplication::focusWidget()->objectName().toStdString());
  std::vector<QWidget*> turned;
  std::vector<QAbstractSpinBox*> boxes;
  for (int tab = 0; tab < ui.tabWidget->count(); ++tab) {
    ui.tabWidget->setCurrentIndex(tab);
    QApplication::processEvents();
    ASSERT_FALSE(scrollArea->verticalScrollBar()->isVisible()) << "the form scrolls on tab " << tab;
    for (QWidget* widget : ui.centralWidget->findChildren<QWidget*>()) {
      const bool valueWidget = qobject_cast<QComboBox*>(widget) != nullptr ||
                               qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
                               qobject_cast<QSlider*>(widget) != nullptr;
      if (!valueWidget || !widget->isVisible() || !widget->isEnabled() ||
          std::find(turned.begin(), turned.end(), widget) != turned.end()) {
        continue;
      }
      SCOPED_TRACE(widget->objectName().toStdString());
      turned.push_back(widget);
      if (auto* box = qobject_cast<QAbstractSpinBox*>(widget)) boxes.push_back(box);
      const QString shown = shownValue(widget);
      // Two notches each way: one of them would move any value that is not at both ends.
      for (int angle : {240, -240}) {
        ASSERT_NO_FATAL_FAILURE(turnWheelOver(widget, angle));
        EXPECT_EQ(shownValue(widget), shown) << "after " << angle;
      }
    }
  }
  EXPECT_GT(turned.size(), 40u);
  for (QWidget* w :
       {static_cast<QWidget*>(ui.BaudRateConnectCB), static_cast<QWidget*>(ui.lutColorEdit),
        static_cast<QWidget*>(ui.gammaSlider), static_cast<QWidget*>(ui.AhcBlackGainLimSlider)}) {
    EXPECT_NE(std::find(turned.begin(), turned.end(), w), turned.end())
        << w->objectName().toStdString();
  }
  EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{});
  EXPECT_EQ(ui.BaudRateConnectCB->currentText(), rate);

  // The box beside Connect, also when the user went there by Tab.
  ui.BaudRateConnectCB->setFocus(Qt::TabFocusReason);
  for (int angle : {240, -240}) {
    ASSERT_NO_FATAL_FAILURE(turnWheelOver(ui.BaudRateConnectCB, angle));
    EXPECT_EQ(ui.BaudRateConnectCB->currentText(), rate);
  }

  ASSERT_NO_FATAL_FAILURE(expectOnlyTheTypedAndTheResetSent(ui, boxes, start, read));
  // Reset saved the configuration, with the rate beside Connect.
  EXPECT_EQ(logLines(probe).filter("End applying camera parameters").size(), 1);
  const std::string saved = vantorix_test::readFile("configuration.ini");
  EXPECT_NE(saved.find("\nbulkBaudRate=" + rate.toStdString() + "\n"), std::string::npos);
  window->disconnectDevice();
}

// Whether `list`'s popup is open.
bool popupOpen(QComboBox* list) {
  return list->view() != nullptr && list->view()->isVisible();
}

// A list the user clicked open takes the wheel once its popup is closed, from the first opening
// in the window's life (the popup made then moves the focus about), whether closed with Escape
// or by a click on the item shown. A box clicked on its text field, where a click on a box lands,
// takes the wheel too.
TEST_F(WheelTest, AClickedListOrBoxTakesTheWheelFromItsFirstOpening) {
  using namespace vantorix_sdk;
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  ASSERT_NO_FATAL_FAILURE(connectWhereTheFormFits(window.get(), probe));

  struct ListCase {
    QComboBox* list;
    bool byEscape;  // else by a click on the item shown
  };
  const ListCase lists[] = {{ui.lutColorEdit, true},
                            {ui.frameRateCB, false},
                            {ui.VideoOutputCB, true},
                            {ui.EdgeCorrectionCB, false}};
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    showTabOf(ui, c.list);
    const std::size_t start = requestTotal();
    ASSERT_FALSE(popupOpen(c.list));
    QTest::mouseClick(c.list, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popupOpen(c.list); }, 2000));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    if (c.byEscape) {
      QTest::keyClick(popup, Qt::Key_Escape);
    } else {
      // A release this soon after the opening press would be taken for the end of that click.
      QTest::qWait(QApplication::doubleClickInterval() + 100);
      QAbstractItemView* view = c.list->view();
      const QRect item = view->visualRect(view->model()->index(c.list->currentIndex(), 0));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popupOpen(c.list); }, 2000));
    // The offscreen platform leaves no window active once a popup closes; a desktop gives the
    // activation back to the window.
    ASSERT_NO_FATAL_FAILURE(showActive(window.get()));
    ASSERT_TRUE(c.list->hasFocus());
    EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{});

    const int index = c.list->currentIndex();
    // One notch the way that moves the index from where it stands.
    ASSERT_NO_FATAL_FAILURE(turnWheelOver(c.list, index > 0 ? 120 : -120));
    EXPECT_NE(c.list->currentIndex(), index);
    EXPECT_EQ(changesSince(start).size(), 1u);
  }

  // A box reached by Tab ignores the wheel; clicked where the pointer finds it, on its text
  // field, it takes it (already focused, it sees no new focus then), and leaving it sends the
  // value.
  QAbstractSpinBox* box = ui.TempoFilterSpin;
  showTabOf(ui, box);
  const std::size_t start = requestTotal();
  box->setFocus(Qt::TabFocusReason);
  const QString shown = box->text();
  const int angle = shown.toInt() > 0 ? -120 : 120;
  ASSERT_NO_FATAL_FAILURE(turnWheelOver(box, angle));
  EXPECT_EQ(box->text(), shown);
  const QPoint global = box->mapToGlobal(box->rect().center());
  QWidget* field = window->childAt(window->mapFromGlobal(global));
  ASSERT_NE(field, box);
  ASSERT_TRUE(box->isAncestorOf(field));
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->mapFromGlobal(global));
  ASSERT_TRUE(box->hasFocus());
  ASSERT_NO_FATAL_FAILURE(turnWheelOver(box, angle));
  EXPECT_NE(box->text(), shown);
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_EQ(ids(changesSince(start)), std::vector<uint32_t>{MSG_ID_SET_LUT_TEMPORAL_FILTER});
  window->disconnectDevice();
}

// A camera whose values some boxes cannot show (past a box's range, or a slider's on the way to
// its box): the read says so, and a later command carries the camera's own value in place of
// the box's, until the user types one.
TEST_F(LinkedCameraTest, ACameraValueItsBoxCannotShowIsNotSentCut) {
  using namespace vantorix_sdk;
  changeCamera([](CameraState& s) {
    s.ahcBlackLimit = 10;
    s.ahcWhiteLimit = 245;
    s.regions[0] = {0, 639, 0, 479};
    s.gamma = 3 * 65536;
    s.clhe = 30000;
    s.lutTemporalFilter = 200;
    s.edgeThreshold1 = 230;
    s.edgeThreshold2 = 270;
    s.zoomResolutionX = 2000;
    s.gsk = 3000000;
  });
  auto window = makeWindow();
  MainWindowProbe probe(*window);
  Ui_MainWindow& ui = probe.ui();
  showActive(window.get());
  ASSERT_NO_FATAL_FAILURE(clickScanAndConnect(probe));
  const CameraState read = camera();

  const QStringList log = logLines(probe);
  auto note = [](const char* what, const char* shown, const char* value) {
    return QString(what) + ": the box shows " + shown + " for the camera's " + value +
           ", which commands keep until another value is entered";
  };
  for (const QString& line :
       {note("Gamma", "2.5", "3"), note("ROI0 inclusive X1", "5", "0"),
        note("ROI0 inclusive Y1", "5", "0"), note("ROI0 inclusive X2", "635", "639"),
        note("ROI0 inclusive Y2", "475", "479"), note("CLHE", "10000", "30000"),
        note("LUT temporal filter", "8", "200"), note("AHC white gain limitation", "100", "245"),
        note("X zoom resolution", "1024", "2000"), note("First threshold", "200.0", "230"),
        note("GSK", "2980000", "3000000")}) {
    EXPECT_TRUE(log.contains(line)) << line.toStdString();
  }
  EXPECT_TRUE(log.filter("AHC black gain limitation:").isEmpty());

  // Return in a box the user did not type into, or a button that sends it with others: the
  // camera's own value goes. An entry typed goes as typed, the box's shown value included.
  auto returnIn = [&ui](QAbstractSpinBox* box) {
    showTabOf(ui, box);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Return);
  };
  auto enter = [&ui](QAbstractSpinBox* box, const char* text) {
    showTabOf(ui, box);
    typeInto(box, text, true);
  };
  enter(ui.AhcBlackGainLimSpin, "20");
  EXPECT_EQ(camera().ahcBlackLimit, 20);
  EXPECT_EQ(camera().ahcWhiteLimit, 245);

  for (QAbstractSpinBox* box : {ui.Roi0IncX1, ui.Roi0IncX2, ui.Roi0IncY1}) returnIn(box);
  enter(ui.Roi0IncY2, "400");
  const CameraState::Region region = camera().regions[0];
  EXPECT_EQ((std::vector<int>{region.x1, region.x2, region.y1, region.y2}),
            (std::vector<int>{0, 639, 0, 400}));

  enter(ui.sharpeningGainEdit, "12");
  EXPECT_EQ(camera().edgeGain, 12u);
  EXPECT_EQ(camera().edgeThreshold1, 230u);

  returnIn(ui.TempoFilterSpin);
  EXPECT_EQ(camera().lutTemporalFilter, 200);

  enter(ui.yResolutionZoomEdit, "500");
  QTest::mouseClick(ui.configureZoomPB, Qt::LeftButton);
  EXPECT_EQ(camera().zoomResolutionX, 2000u);
  EXPECT_EQ(camera().zoomResolutionY, 500u);

  returnIn(ui.gskEdit);
  EXPECT_EQ(camera().gsk, 3000000u);

  enter(ui.AhcWhiteGainLimSpin, "100");
  EXPECT_EQ(camera().ahcWhiteLimit, 100);

  // Reset leaves gamma and CLHE as the widgets show them: as the camera has them.
  QTest::mouseClick(ui.resetParamButtonUser, Qt::LeftButton);
  EXPECT_EQ(camera().gamma, read.gamma);
  EXPECT_EQ(camera().clhe, read.clhe);
  window->disconnectDevice();
}

}  // namespace
}  // namespace steward_test
