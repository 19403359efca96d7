#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "camera_window_fixture.h"
#include "linked_camera_fixture.h"

// The numeric boxes as the user types into them on a shown, connected window: what reaches the
// camera is what was typed, or nothing.

namespace steward_test {
namespace {

using vantorix_sim::CameraState;
using namespace vantorix_sdk;

using Held = std::function<std::uint32_t(const CameraState&)>;

void showTabOf(Ui_MainWindow& ui, QWidget* widget) {
  for (int i = 0; i < ui.tabWidget->count(); ++i) {
    if (ui.tabWidget->widget(i)->isAncestorOf(widget)) ui.tabWidget->setCurrentIndex(i);
  }
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
}

double boxMinimum(const QAbstractSpinBox* box) {
  return box->property("minimum").toDouble();
}
double boxMaximum(const QAbstractSpinBox* box) {
  return box->property("maximum").toDouble();
}

enum class Finish { Return, Leave, None };

// The connected window, shown and active, with the simulated camera behind it.
class ValueBoxTypingTest : public LinkedCameraTest {
 protected:
  void SetUp() override {
    LinkedCameraTest::SetUp();
    if (HasFatalFailure()) return;
    _window = makeWindow();
    _probe = std::make_unique<MainWindowProbe>(*_window);
    _window->show();
    _window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    connect(*_probe);
    ui().logView->clear();
  }

  void TearDown() override {
    if (_window) _window->disconnectDevice();
    _window.reset();
    LinkedCameraTest::TearDown();
  }

  Ui_MainWindow& ui() { return _probe->ui(); }
  QStringList lines() { return ui().logView->toPlainText().split('\n', Qt::SkipEmptyParts); }

  // Clicks into the box, selects what it shows and types `text` one key at a time; the box's
  // text is checked after each key. Return or a click elsewhere ends the edit when asked.
  void type(QAbstractSpinBox* box, const QString& text, Finish finish) {
    showTabOf(ui(), box);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
    box->selectAll();
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
    for (int i = 0; i < text.size(); ++i) {
      QTest::keyClicks(box, text.mid(i, 1));
      EXPECT_EQ(box->text(), text.left(i + 1)) << "rewritten while typing";
    }
    if (finish == Finish::Return) QTest::keyClick(box, Qt::Key_Return);
    if (finish == Finish::Leave) {
      QTest::mouseClick(ui().logView, Qt::LeftButton);
      ASSERT_FALSE(box->hasFocus()) << box->objectName().toStdString();
    }
  }

  std::unique_ptr<MainWindow> _window;
  std::unique_ptr<MainWindowProbe> _probe;
  ModalWatcher _modals;
};

// One value typed digit by digit into a box that has a slider partner. The slider follows at
// once; the box keeps every digit; Return sends the value typed, once, or refuses it.
struct TypedCase {
  const char* box;
  const char* slider;
  QString typed;
  int sliderShown;
  std::uint32_t id;
  Held held;
  std::optional<std::uint32_t> sent;  // none: refused with the KO line
  const char* line;
};

TEST_F(ValueBoxTypingTest, TheSliderNeverRewritesTheBoxBeingTypedIn) {
  const Held gms = [](const CameraState& s) { return s.gms; };
  const std::vector<TypedCase> cases = {
      {"gmsEdit", "gmsSlider", "4294967296", 4095, MSG_ID_SET_GMS, gms, {}, "Set GMS value KO"},
      {"gmsEdit", "gmsSlider", "99999999999", 4095, MSG_ID_SET_GMS, gms, {}, "Set GMS value KO"},
      {"gmsEdit", "gmsSlider", "4000000", 4095, MSG_ID_SET_GMS, gms, 4000000u, "Set GMS value OK"},
      {"gmsEdit", "gmsSlider", "4000", 4000, MSG_ID_SET_GMS, gms, 4000u, "Set GMS value OK"},
      {"gskEdit", "gskSlider", "2500000", 2500000, MSG_ID_SET_GSK,
       [](const CameraState& s) { return s.gsk; }, 2500000u, "Set GSK value OK"},
      {"gfidEdit", "gfidSlider", "2000000", 2000000, MSG_ID_SET_GFID,
       [](const CameraState& s) { return s.gfid; }, 2000000u, "Set GFID value OK"},
      {"tintEdit", "tintSlider", "4000", 4000, MSG_ID_SET_INTEGRATION_TIME,
       [](const CameraState& s) { return s.tint; }, 4000u, "Set TINT value OK"},
      // 2.3 x 65536 = 150732.8, truncated.
      {"gammaEdit", "gammaSlider", "2.3", 18, MSG_ID_SET_GAMMA,
       [](const CameraState& s) { return s.gamma; }, 150732u, "Set GAMMA value OK"},
      // Past the slider's end: the slider stops there, the box keeps what was typed.
      {"clheEdit", "clheSlider", "20000", 10000, MSG_ID_SET_CLHE,
       [](const CameraState& s) { return s.clhe; }, 20000u, "Set CLHE value OK"},
      {"sharpeningGainEdit", "sharpeningGainSlider", "512.5", 5125, MSG_ID_SET_EDGE_CORRECTION,
       [](const CameraState& s) { return s.edgeGain; }, 512u, "Configure EDGE CORRECTION OK"},
      {"SharpeningTHEdit", "SharpeningTHSlider", "230", 2000, MSG_ID_SET_EDGE_CORRECTION,
       [](const CameraState& s) { return s.edgeThreshold1; }, 230u, "Configure EDGE CORRECTION OK"},
      {"AhcBlackGainLimSpin", "AhcBlackGainLimSlider", "45", 45, MSG_ID_SET_AHC_GAIN_LIMITATION,
       [](const CameraState& s) { return std::uint32_t{s.ahcBlackLimit}; }, 45u,
       "Set AHC GAINS LIMITATION values OK"},
      {"AhcWhiteGainLimSpin", "AhcWhiteGainLimSlider", "99", 99, MSG_ID_SET_AHC_GAIN_LIMITATION,
       [](const CameraState& s) { return std::uint32_t{s.ahcWhiteLimit}; }, 99u,
       "Set AHC GAINS LIMITATION values OK"},
      {"TempoFilterSpin", "TempoFilterSlider", "7", 7, MSG_ID_SET_LUT_TEMPORAL_FILTER,
       [](const CameraState& s) { return std::uint32_t{s.lutTemporalFilter}; }, 7u,
       "Set LUT TEMPORAL FILTER value OK"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " <- " + c.typed.toStdString());
    auto* box = child<QAbstractSpinBox>(_window.get(), c.box);
    auto* slider = child<QSlider>(_window.get(), c.slider);
    const std::uint32_t heldBefore = c.held(camera());
    const std::size_t start = requestTotal();

    type(box, c.typed, Finish::None);
    EXPECT_EQ(slider->value(), c.sliderShown);
    EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{}) << "sent while typing";

    QTest::keyClick(box, Qt::Key_Return);
    if (c.sent) {
      EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{c.id});
      EXPECT_EQ(c.held(camera()), *c.sent);
      EXPECT_EQ(box->property("value").toDouble(), c.typed.toDouble());
    } else {
      EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
      EXPECT_EQ(c.held(camera()), heldBefore);
    }
    ASSERT_FALSE(lines().isEmpty());
    EXPECT_EQ(lines().last(), c.line);

    // Leaving the box afterwards sends nothing more.
    QTest::mouseClick(ui().logView, Qt::LeftButton);
    EXPECT_EQ(changesSince(start).size(), c.sent ? 1u : 0u);
  }
  EXPECT_TRUE(_modals.boxes().empty());
}

// A box, the line its refusals leave, and how the camera holds a value sent from it (none for
// the zoom box, which only the Configure Zoom button sends).
struct BoxCase {
  const char* box;
  const char* slider;  // its partner, if any
  const char* refusedLine;
  std::uint32_t id;
  Held held;
  std::function<std::uint32_t(double)> wire;
};

std::vector<BoxCase> everyKindOfBox() {
  const auto whole = [](double v) { return std::uint32_t(v); };
  return {
      {"gammaEdit", "gammaSlider", "Set GAMMA value KO", MSG_ID_SET_GAMMA,
       [](const CameraState& s) { return s.gamma; },
       [](double v) { return std::uint32_t(v * 65536.0); }},
      {"clheEdit", "clheSlider", "Set CLHE value KO", MSG_ID_SET_CLHE,
       [](const CameraState& s) { return s.clhe; }, whole},
      {"sharpeningGainEdit", "sharpeningGainSlider", "Configure EDGE CORRECTION KO",
       MSG_ID_SET_EDGE_CORRECTION, [](const CameraState& s) { return s.edgeGain; }, whole},
      {"SharpeningTHEdit", "SharpeningTHSlider", "Configure EDGE CORRECTION KO",
       MSG_ID_SET_EDGE_CORRECTION, [](const CameraState& s) { return s.edgeThreshold1; }, whole},
      {"AhcBlackGainLimSpin", "AhcBlackGainLimSlider", "Set AHC GAINS LIMITATION values KO",
       MSG_ID_SET_AHC_GAIN_LIMITATION,
       [](const CameraState& s) { return std::uint32_t{s.ahcBlackLimit}; }, whole},
      {"TempoFilterSpin", "TempoFilterSlider", "Set LUT TEMPORAL FILTER value KO",
       MSG_ID_SET_LUT_TEMPORAL_FILTER,
       [](const CameraState& s) { return std::uint32_t{s.lutTemporalFilter}; }, whole},
      {"gskEdit", "gskSlider", "Set GSK value KO", MSG_ID_SET_GSK,
       [](const CameraState& s) { return s.gsk; }, whole},
      {"gmsEdit", "gmsSlider", "Set GMS value KO", MSG_ID_SET_GMS,
       [](const CameraState& s) { return s.gms; }, whole},
      {"tintEdit", "tintSlider", "Set TINT value KO", MSG_ID_SET_INTEGRATION_TIME,
       [](const CameraState& s) { return s.tint; }, whole},
      {"Roi0IncX1", nullptr, "Set ROI X1 value KO", MSG_ID_SET_ROI0_INCLUSIVE,
       [](const CameraState& s) { return std::uint32_t{s.regions[0].x1}; }, whole},
      {"Roi0IncY2", nullptr, "Set ROI Y2 value KO", MSG_ID_SET_ROI0_INCLUSIVE,
       [](const CameraState& s) { return std::uint32_t{s.regions[0].y2}; }, whole},
      {"factorZoomEdit", nullptr, "Configure Zoom KO", 0, nullptr, nullptr},
      {"xResolutionZoomEdit", nullptr, "Configure ZOOM RESOLUTION KO", 0, nullptr, nullptr},
  };
}

class ValueBoxInputTest : public ValueBoxTypingTest {
 protected:
  // Every input into every kind of box, the edit ended with Return or by leaving the box: a
  // number of the box's kind in its range is sent as it is; anything else leaves the box as
  // it was, the box's KO line, and nothing sent.
  void typeTheTable(Finish finish) {
    const QString inputs[] = {"1,5", "1e3", "-5", "", "+5", "1 2", "0x1", " 12 "};
    for (const BoxCase& c : everyKindOfBox()) {
      auto* box = child<QAbstractSpinBox>(_window.get(), c.box);
      QSlider* slider = c.slider ? child<QSlider>(_window.get(), c.slider) : nullptr;
      for (const QString& input : inputs) {
        SCOPED_TRACE(std::string(c.box) + " <- \"" + input.toStdString() + "\"");
        const QString shownBefore = box->text();
        const int sliderBefore = slider ? slider->value() : 0;
        const std::size_t start = requestTotal();
        ui().logView->clear();

        type(box, input, finish);
        const bool good = input == " 12 " && 12 >= boxMinimum(box) && 12 <= boxMaximum(box);
        if (!good) {
          EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
          EXPECT_EQ(box->text(), shownBefore);
          if (slider) {
            EXPECT_EQ(slider->value(), sliderBefore);
          }
          EXPECT_EQ(lines(), QStringList{c.refusedLine});
        } else if (c.held) {
          EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{c.id});
          EXPECT_EQ(c.held(camera()), c.wire(12));
          EXPECT_EQ(box->property("value").toDouble(), 12.0);
        } else {
          EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
          EXPECT_EQ(box->property("value").toDouble(), 12.0);
          EXPECT_EQ(lines(), QStringList{});
        }
      }
    }
    EXPECT_TRUE(_modals.boxes().empty());
  }
};

TEST_F(ValueBoxInputTest, WhatIsNotANumberOfTheBoxIsRefusedOnReturn) {
  typeTheTable(Finish::Return);
}

TEST_F(ValueBoxInputTest, WhatIsNotANumberOfTheBoxIsRefusedWhenTheBoxIsLeft) {
  typeTheTable(Finish::Leave);
}

// The zoom boxes' values that any zoom command would send, as the camera holds them.
std::vector<std::uint32_t> zoomHeld(const CameraState& s) {
  return {s.zoomFactor,
          std::uint32_t(s.zoomXCenter),
          std::uint32_t(s.zoomYCenter),
          s.zoomMethod,
          s.zoomResolutionX,
          s.zoomResolutionY};
}

class ZoomEntryTest : public ValueBoxTypingTest {
 protected:
  // Good numbers typed into every zoom box, each taken with Return.
  void typeGoodZoom() {
    const std::pair<QAbstractSpinBox*, const char*> good[] = {{ui().factorZoomEdit, "2"},
                                                              {ui().xCenterZoomEdit, "300"},
                                                              {ui().yCenterZoomEdit, "200"},
                                                              {ui().xResolutionZoomEdit, "320"},
                                                              {ui().yResolutionZoomEdit, "240"}};
    for (const auto& [box, text] : good) type(box, text, Finish::Return);
  }
};

// Entries typed into the zoom boxes, then a click on "Configure Zoom": while one of them is
// refused the click sends neither the resolution nor the zoom, and its one line names the box
// and says why; the box went back to its last good value, which is not sent in its place.
TEST_F(ZoomEntryTest, ARefusedZoomEntrySendsNothing) {
  enum class Click { Mouse, Shortcut };  // a shortcut leaves the focus in the box
  struct Case {
    QAbstractSpinBox* box;
    QString entry;
    Finish finish;
    Click click;
    const char* boxLine;  // the box's own line when its edit ends, if it does
    QString why;
  };
  const char* zoomKO = "Configure Zoom KO";
  const char* resolutionKO = "Configure ZOOM RESOLUTION KO";
  const QString factorRule = "is not a number from 1.000 to 8.000 with at most 3 decimals";
  const Case cases[] = {
      {ui().factorZoomEdit, "2,5", Finish::None, Click::Mouse, zoomKO,
       "Factor \"2,5\" " + factorRule},
      {ui().factorZoomEdit, "2,5", Finish::None, Click::Shortcut, nullptr,
       "Factor \"2,5\" " + factorRule},
      {ui().factorZoomEdit, "9", Finish::Return, Click::Mouse, zoomKO,
       "Factor \"9\" " + factorRule},
      {ui().factorZoomEdit, "1.2345", Finish::Leave, Click::Mouse, zoomKO,
       "Factor \"1.2345\" " + factorRule},
      {ui().xCenterZoomEdit, "641", Finish::None, Click::Mouse, zoomKO,
       "Xcenter \"641\" is not a whole number from 0 to 640"},
      {ui().yCenterZoomEdit, "-1", Finish::Return, Click::Mouse, zoomKO,
       "Ycenter \"-1\" is not a whole number from 0 to 480"},
      {ui().xResolutionZoomEdit, "2000", Finish::None, Click::Mouse, resolutionKO,
       "Xresolution \"2000\" is not a whole number from 10 to 1024"},
      {ui().xResolutionZoomEdit, "1,024", Finish::Leave, Click::Mouse, resolutionKO,
       "Xresolution \"1,024\" is not a whole number from 10 to 1024"},
      {ui().yResolutionZoomEdit, "", Finish::None, Click::Mouse, resolutionKO,
       "Yresolution \"\" is not a whole number from 10 to 768"},
      {ui().yResolutionZoomEdit, "5", Finish::None, Click::Shortcut, nullptr,
       "Yresolution \"5\" is not a whole number from 10 to 768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString() + " <- \"" + c.entry.toStdString() + "\"");
    typeGoodZoom();
    const std::vector<std::uint32_t> held = zoomHeld(camera());
    const std::size_t start = requestTotal();
    ui().logView->clear();

    type(c.box, c.entry, c.finish);
    if (c.click == Click::Mouse) {
      QTest::mouseClick(ui().configureZoomPB, Qt::LeftButton);
    } else {
      ui().configureZoomPB->click();
    }
    EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
    EXPECT_EQ(zoomHeld(camera()), held);
    QStringList expected{"Zoom not configured: " + c.why};
    if (c.boxLine) expected.prepend(c.boxLine);
    EXPECT_EQ(lines(), expected);
    // Leaves the box whose edit the shortcut did not end.
    QTest::mouseClick(ui().logView, Qt::LeftButton);
  }

  // Two boxes refused: the line names both. An entry refused stays so until the box is typed
  // into again, though the box shows its last good value.
  typeGoodZoom();
  type(ui().factorZoomEdit, "2,5", Finish::Return);
  type(ui().xResolutionZoomEdit, "2000", Finish::None);
  std::size_t start = requestTotal();
  ui().logView->clear();
  QTest::mouseClick(ui().configureZoomPB, Qt::LeftButton);
  EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
  EXPECT_EQ(ui().factorZoomEdit->text(), "2.000");
  EXPECT_EQ(lines(),
            QStringList({"Configure ZOOM RESOLUTION KO",
                         "Zoom not configured: Factor \"2,5\" " + factorRule +
                             "; Xresolution \"2000\" is not a whole number from 10 to 1024"}));

  // Good entries, the last typed and not yet taken, go as typed.
  typeGoodZoom();
  type(ui().factorZoomEdit, "2.5", Finish::None);
  start = requestTotal();
  ui().logView->clear();
  QTest::mouseClick(ui().configureZoomPB, Qt::LeftButton);
  const std::vector<Request> sent = changesSince(start);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().id, MSG_ID_SET_ZOOM_RESOLUTION);
  EXPECT_EQ(sent.back().id, MSG_ID_SET_ZOOM);
  EXPECT_EQ(zoomHeld(camera()), (std::vector<std::uint32_t>{163840u, 300u, 200u, 0u, 320u, 240u}));
  EXPECT_EQ(lines(), QStringList({"Configure ZOOM RESOLUTION OK", "Configure Zoom OK"}));
  EXPECT_TRUE(_modals.boxes().empty());
}

// A refused zoom entry is no longer pending once the box is given a value by a read or by Reset,
// even the one it went back to: Reset then sends the configuration's zoom, and after a read the
// button sends what the read put in the boxes.
TEST_F(ZoomEntryTest, AReadOrAResetEndsARefusedZoomEntry) {
  for (QPushButton* button : {ui().readParamButtonUser, ui().resetParamButtonUser}) {
    SCOPED_TRACE(button->objectName().toStdString());
    // The boxes show the configuration's zoom, which is also the camera's, and go back to it
    // when they refuse an entry.
    const std::pair<QAbstractSpinBox*, const char*> shown[] = {{ui().factorZoomEdit, "1"},
                                                               {ui().yResolutionZoomEdit, "480"}};
    for (const auto& [box, text] : shown) type(box, text, Finish::Return);
    type(ui().factorZoomEdit, "2,5", Finish::Leave);
    type(ui().yResolutionZoomEdit, "1e3", Finish::Leave);
    ASSERT_EQ(ui().factorZoomEdit->text(), "1.000");
    ASSERT_EQ(ui().yResolutionZoomEdit->text(), "480");
    const std::size_t start = requestTotal();
    ui().logView->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    if (button == ui().readParamButtonUser) QTest::mouseClick(ui().configureZoomPB, Qt::LeftButton);
    EXPECT_TRUE(lines().filter("Zoom not configured").isEmpty())
        << lines().join('\n').toStdString();
    EXPECT_TRUE(lines().contains("Configure Zoom OK"));
    const std::vector<std::uint32_t> sent = ids(changesSince(start));
    EXPECT_NE(std::find(sent.begin(), sent.end(), MSG_ID_SET_ZOOM), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), MSG_ID_SET_ZOOM_RESOLUTION), sent.end());
    EXPECT_EQ(camera().zoomFactor, 65536u);
    EXPECT_EQ(camera().zoomResolutionY, 480u);
  }
  EXPECT_TRUE(_modals.boxes().empty());
}

// The boxes write and read the point as decimal separator under a locale that uses the comma.
class FrenchLocaleTest : public ValueBoxTypingTest {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    ValueBoxTypingTest::SetUp();
  }
  void TearDown() override {
    ValueBoxTypingTest::TearDown();
    QLocale::setDefault(_previous);
  }
  QLocale _previous;
};

TEST_F(FrenchLocaleTest, APointIsTheDecimalSeparatorWhateverTheLocale) {
  ASSERT_EQ(QLocale().decimalPoint(), QChar(','));

  std::size_t start = requestTotal();
  type(ui().gammaEdit, "1.5", Finish::Return);
  EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{MSG_ID_SET_GAMMA});
  EXPECT_EQ(camera().gamma, 98304u);
  EXPECT_EQ(ui().gammaSlider->value(), 10);
  EXPECT_EQ(ui().gammaEdit->text(), "1.5");

  start = requestTotal();
  type(ui().sharpeningGainEdit, "12.5", Finish::Return);
  EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{MSG_ID_SET_EDGE_CORRECTION});
  EXPECT_EQ(camera().edgeGain, 12u);
  EXPECT_EQ(ui().sharpeningGainSlider->value(), 125);

  // The comma is refused as anywhere else.
  start = requestTotal();
  type(ui().gammaEdit, "2,5", Finish::Return);
  EXPECT_EQ(ids(changesSince(start)), std::vector<std::uint32_t>{});
  EXPECT_EQ(ui().gammaEdit->text(), "1.5");
  EXPECT_EQ(lines().last(), "Set GAMMA value KO");

  // The zoom factor goes with the button.
  type(ui().factorZoomEdit, "1.5", Finish::Return);
  start = requestTotal();
  QTest::mouseClick(ui().configureZoomPB, Qt::LeftButton);
  EXPECT_EQ(camera().zoomFactor, 98304u);
  EXPECT_EQ(lines().last(), "Configure Zoom OK");
  EXPECT_TRUE(_modals.boxes().empty());
}

}  // namespace
}  // namespace steward_test
