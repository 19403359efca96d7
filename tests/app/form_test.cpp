/*
 * Checks the form exactly as the generated class builds it on a bare QMainWindow, with none of the
 * application's changes applied. checkRow finds a single widget by name and compares it with one
 * WidgetRow. A check key without '@' is read as a Qt property. A key starting with '@' selects one
 * of the special probes. The tests pass every table through checkRow, then check the window's
 * attributes, tab order and titles, logo labels, layout nesting and the embedded pictures.
 */
#include <QAbstractSpinBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "form_table.h"
#include "gui_fixture.h"
#include "ui_mainwindow.h"

namespace steward_test {

// Asserts that exactly one widget under root has row.name, then checks its class name and every
// (key, expected) pair in row.checks. An unknown '@' key records a failure rather than passing
// silently.
void checkRow(QWidget* root, const WidgetRow& row) {
  SCOPED_TRACE(row.name.toStdString());
  const QList<QWidget*> found = root->findChildren<QWidget*>(row.name);
  // A missing or duplicate name ends only this row, because ASSERT returns from checkRow, so the
  // caller's loop still checks the rows after it.
  ASSERT_EQ(found.size(), 1) << "widgets named " << row.name.toStdString();
  QWidget* w = found.front();
  EXPECT_STREQ(w->metaObject()->className(), row.kind);

  for (const auto& [key, expected] : row.checks) {
    SCOPED_TRACE(key);
    const QString check = key;
    if (!check.startsWith('@')) {
      const QVariant actual = w->property(key);
      ASSERT_TRUE(actual.isValid()) << "no property " << key;
      // The type of the expected value picks the comparison: an entry written as 2.5 compares as a
      // double with tolerance, and one written as an int also covers enumeration properties.
      switch (expected.type()) {
        case QVariant::String:
          EXPECT_EQ(actual.toString(), expected.toString());
          break;
        case QVariant::Double:
          EXPECT_DOUBLE_EQ(actual.toDouble(), expected.toDouble());
          break;
        case QVariant::Int:  // enumerations too
          EXPECT_EQ(actual.toInt(), expected.toInt());
          break;
        case QVariant::Bool:
          EXPECT_EQ(actual.toBool(), expected.toBool());
          break;
        default:
          // Any other type, such as a size or a string list, compares as whole QVariants.
          EXPECT_EQ(actual, expected);
      }
    } else if (check == "@enabled") {
      // WA_ForceDisabled is set only when this widget itself was disabled, so a child of a
      // disabled page still counts as enabled here; isEnabled() would report the inherited state
      // instead.
      EXPECT_EQ(!w->testAttribute(Qt::WA_ForceDisabled), expected.toBool());
    } else if (check == "@items") {
      auto* combo = qobject_cast<QComboBox*>(w);
      ASSERT_NE(combo, nullptr);
      QStringList items;
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
      EXPECT_EQ(items, expected.toStringList());
    } else if (check == "@centred") {
      // Stays empty for widgets that are neither labels nor spin boxes, so '@centred' false passes
      // for them and true fails.
      Qt::Alignment alignment;
      if (auto* label = qobject_cast<QLabel*>(w)) alignment = label->alignment();
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) alignment = spin->alignment();
      EXPECT_EQ(alignment.testFlag(Qt::AlignHCenter), expected.toBool());
    } else if (check == "@pt") {
      EXPECT_EQ(w->font().pointSize(), expected.toInt());
    } else if (check == "@bold") {
      EXPECT_EQ(w->font().bold(), expected.toBool());
    } else if (check == "@minW") {
      EXPECT_EQ(w->minimumWidth(), expected.toInt());
    } else if (check == "@minH") {
      EXPECT_EQ(w->minimumHeight(), expected.toInt());
    } else if (check == "@maxW") {
      EXPECT_EQ(w->maximumWidth(), expected.toInt());
    } else if (check == "@maxH") {
      EXPECT_EQ(w->maximumHeight(), expected.toInt());
    } else if (check == "@ticksBelow") {
      auto* slider = qobject_cast<QSlider*>(w);
      ASSERT_NE(slider, nullptr);
      EXPECT_EQ(slider->tickPosition() == QSlider::TicksBelow, expected.toBool());
    } else if (check == "@locale") {
      EXPECT_EQ(w->locale().name(), expected.toString());
    } else if (check == "@icon") {
      auto* button = qobject_cast<QAbstractButton*>(w);
      ASSERT_NE(button, nullptr);
      // Asserting the path first names a missing resource before any pixel comparison is made.
      ASSERT_TRUE(QFile::exists(expected.toString())) << expected.toString().toStdString();
      // Both icons are rendered at 20x20 and compared pixel by pixel, so the button must show the
      // picture at that path, not merely some icon.
      const QImage shown = button->icon().pixmap(20, 20).toImage();
      EXPECT_FALSE(button->icon().isNull());
      EXPECT_EQ(shown, QIcon(expected.toString()).pixmap(20, 20).toImage());
    } else {
      ADD_FAILURE() << "unknown check " << key;
    }
  }
}

namespace {

// The form alone, as the generated class builds it on a plain window.
class FormTest : public ::testing::Test {
 protected:
  // setupUi runs before each test body, so every test starts from the untouched generated form.
  FormTest() { _ui.setupUi(&_window); }
  QMainWindow _window;
  // Holds pointers to widgets that _window owns and deletes.
  Ui_MainWindow _ui;
};

// Walks all three tables of starting states; failed expectations inside a row do not stop the
// loop, so one run reports every mismatch.
TEST_F(FormTest, EveryWidgetStartsAsTheTablesSay) {
  for (const WidgetRow& row : formTable()) checkRow(&_window, row);
  for (const WidgetRow& row : roiRows()) checkRow(&_window, row);
  for (const WidgetRow& row : expertFormRows()) checkRow(&_window, row);
}

TEST_F(FormTest, WindowTabsAndLogos) {
  EXPECT_EQ(_window.objectName(), "MainWindow");
  EXPECT_EQ(_window.size(), QSize(1113, 1129));
  EXPECT_EQ(_window.windowTitle(), "Vantorix DX Steward");
  EXPECT_FALSE(_window.windowIcon().isNull());
  EXPECT_EQ(_window.dockOptions(), QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  // The window and base colours must be white in every colour group, so an inactive or disabled
  // window looks the same.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    EXPECT_EQ(_window.palette().color(group, QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(_window.palette().color(group, QPalette::Base), QColor(255, 255, 255));
  }
  EXPECT_EQ(_window.centralWidget(), _ui.centralWidget);

  // Expected object name and tab title for each index, in tab-bar order.
  const std::pair<const char*, const char*> tabs[] = {{"ImageProcSection", "Image Processing"},
                                                      {"LutSection", "LUT"},
                                                      {"ZoomSection", "Zoom"},
                                                      {"EdgeSection", "Edge"},
                                                      {"BadPixelsSection", "Bad Pixels"},
                                                      {"ExpertMode", "Expert"}};
  // Asserting the count first keeps the loop's fixed bound of 6 within both the table and the tab
  // widget.
  ASSERT_EQ(_ui.tabWidget->count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(_ui.tabWidget->widget(i)->objectName(), tabs[i].first);
    EXPECT_EQ(_ui.tabWidget->tabText(i), tabs[i].second);
  }

  // The logo labels show their pictures through rich text, so the test looks for the resource path
  // inside the label text.
  EXPECT_TRUE(_ui.DXLogo->text().contains(":/picture/VantorixDX.png"));
  EXPECT_TRUE(_ui.SVLogo->text().contains(":/picture/SorvaneTech.png"));
  // The maker logo's tool tip must be rich text holding an underlined blue link; each piece is
  // checked on its own so the markup around it may vary.
  const QString makerTip = _ui.SVLogo->toolTip();
  EXPECT_TRUE(makerTip.contains("<a href=\"http")) << makerTip.toStdString();
  EXPECT_TRUE(makerTip.contains(">Sorvane Technologies<")) << makerTip.toStdString();
  EXPECT_TRUE(makerTip.contains("text-decoration: underline")) << makerTip.toStdString();
  EXPECT_TRUE(makerTip.contains("color:#0000ff")) << makerTip.toStdString();
}

TEST_F(FormTest, LayoutsStackTopBarTabsAndInformationBar) {
  // Main stacks three child layouts top to bottom: the button bar, the parameter area and the
  // information bar. Spacing 0 keeps them flush against each other.
  auto* main = _window.findChild<QVBoxLayout*>("Main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->spacing(), 0);
  EXPECT_EQ(main->sizeConstraint(), QLayout::SetMinimumSize);
  ASSERT_EQ(main->count(), 3);
  EXPECT_EQ(main->itemAt(0)->layout()->objectName(), "Buttons");
  EXPECT_EQ(main->itemAt(1)->layout()->objectName(), "Params");
  EXPECT_EQ(main->itemAt(2)->layout()->objectName(), "InfoBar");
  // The tab widget must be the first item of the middle layout.
  EXPECT_EQ(main->itemAt(1)->layout()->itemAt(0)->widget(), _ui.tabWidget);

  auto* outer = _window.findChild<QHBoxLayout*>("horizontalLayout_3");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->spacing(), 6);
  EXPECT_EQ(outer->contentsMargins(), QMargins(11, 11, 11, 11));

  // Each top-bar row centres its controls between stretches.
  for (const char* name : {"ScanButtons", "ConnectButtons", "CommandButtons"}) {
    SCOPED_TRACE(name);
    auto* row = _window.findChild<QHBoxLayout*>(name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins().top(), 5);
    EXPECT_EQ(row->contentsMargins().bottom(), 5);
    // A spacer as the first and the last item is what centres the row's controls between them.
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_NE(row->itemAt(row->count() - 1)->spacerItem(), nullptr);
  }
  const QWidget* connectRow[] = {_ui.connectDeviceButton, _ui.BaudRateConnectCB,
                                 _ui.disconnectDeviceButton};
  // The three controls sit at items 1, 3 and 5, with one item between each pair; for example, i =
  // 2 reads itemAt(5) and expects the disconnect button.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(_ui.ConnectButtons->itemAt(1 + 2 * i)->widget(), connectRow[i]);
}

TEST_F(FormTest, EveryPictureIsEmbeddedAndLoads) {
  // Asked once. Without an SVG image reader, the .svg entries are checked only for existence.
  const bool svg = QImageReader::supportedImageFormats().contains("svg");
  for (const char* path : {":/picture/camera.ico", ":/picture/search.png", ":/picture/connect.png",
                           ":/picture/disconnect.png", ":/picture/reset.png", ":/picture/read.png",
                           ":picture/VantorixDX.png", ":picture/SorvaneTech.png",
                           ":/picture/assets/icons/material/reset_wrench_material.svg",
                           ":/picture/assets/icons/material/download_material.svg",
                           ":/picture/assets/icons/material/upload_material.svg",
                           ":/picture/assets/icons/material/add_material.svg",
                           ":/picture/assets/icons/material/remove_material.svg"}) {
    SCOPED_TRACE(path);
    // Existence is asserted before decoding, so a missing resource is told apart from one that
    // fails to load.
    ASSERT_TRUE(QFile::exists(path));
    if (QString(path).endsWith(".svg") && !svg) continue;
    QImage image(path);
    EXPECT_FALSE(image.isNull());
    // Only the .ico has its size and alpha checked: it must decode to a 256x256 image with
    // transparency.
    if (QString(path).endsWith(".ico")) {
      EXPECT_EQ(image.size(), QSize(256, 256));
      EXPECT_TRUE(image.hasAlphaChannel());
    }
  }
}

}  // namespace
}  // namespace steward_test
