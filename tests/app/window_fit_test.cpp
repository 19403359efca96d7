// The window on screens smaller and larger than its form: the form keeps its layout and sizes
// inside a scroll area, the window opens no larger than the screen's available area.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLayoutItem>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

#include "form_scroll_area.h"
#include "gui_fixture.h"

namespace steward_test {
namespace {

const QSize kDesigned(1113, 1129);

class WindowFitTest : public WindowTest {};

// The form's own widgets, internal parts of Qt's widgets left out.
QList<QWidget*> formWidgets(QWidget* form) {
  QList<QWidget*> widgets;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) widgets << w;
  }
  return widgets;
}

TEST_F(WindowFitTest, OpensNoLargerThanTheAvailableArea) {
  auto window = makeWindow();
  const QSize available = window->screen()->availableGeometry().size();
  EXPECT_EQ(window->size(), kDesigned.boundedTo(available));
}

TEST_F(WindowFitTest, OpensAtTheFormsSizeWhereTheAreaIsLarger) {
  auto window = makeWindow();
  fitWindowToArea(window.get(), kDesigned, QRect(0, 0, 1600, 1200));
  EXPECT_EQ(window->size(), kDesigned);
  fitWindowToArea(window.get(), kDesigned, QRect(0, 24, 1366, 744));
  EXPECT_EQ(window->size(), QSize(1113, 744));
}

// Shown with a frame round it (the offscreen platform puts one there, as a window manager does),
// the whole window, title bar and borders included, lies within the available area: on a
// 1366 x 768 and a 1280 x 720 screen under a panel, and on a large screen beside a side panel.
TEST_F(WindowFitTest, TheShownWindowFitsTheAreaWithItsFrame) {
  const QRect areas[] = {QRect(0, 30, 1366, 738), QRect(0, 0, 1280, 690),
                         QRect(100, 0, 1500, 1200)};
  for (const QRect& area : areas) {
    SCOPED_TRACE(std::to_string(area.width()) + "x" + std::to_string(area.height()));
    auto window = makeWindow();
    fitWindowToArea(window.get(), kDesigned, area);
    window->show();
    for (int i = 0; i < 20 && !area.contains(window->frameGeometry()); ++i)
      QApplication::processEvents();
    const QRect frame = window->frameGeometry();
    const QSize frameSize = frame.size() - window->size();
    ASSERT_GT(frameSize.height(), 0) << "no frame round the window";
    EXPECT_TRUE(area.contains(frame)) << "frame at " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    const QSize expected = kDesigned.boundedTo(area.size() - frameSize);
    EXPECT_EQ(window->width(), expected.width());
    EXPECT_EQ(window->height(), expected.height());
  }
}

// On a 1024 x 768 laptop screen with a panel: the window's minimum fits, and every widget of
// the form, tab by tab, can be scrolled into view at a size no smaller than the form gives it,
// overlapping none of its neighbours.
TEST_F(WindowFitTest, ScrollsEveryWidgetIntoViewOnALaptopScreen) {
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  window->show();
  window->resize(1024, 700);
  QApplication::processEvents();
  EXPECT_LE(window->minimumSizeHint().width(), 1024);
  EXPECT_LE(window->minimumSizeHint().height(), 700);
  EXPECT_LE(window->minimumWidth(), 1024);
  EXPECT_LE(window->minimumHeight(), 700);
  ASSERT_EQ(window->size(), QSize(1024, 700));

  auto* scrollArea = window->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  QWidget* form = child<QWidget>(window.get(), "centralWidget");
  ASSERT_EQ(scrollArea->widget(), form);
  EXPECT_GE(form->width(), form->minimumSizeHint().width());
  EXPECT_GE(form->height(), form->minimumSizeHint().height());

  auto* tabs = child<QTabWidget>(window.get(), "tabWidget");
  ASSERT_EQ(tabs->count(), 6);
  const QRect viewport = scrollArea->viewport()->rect();
  int checked = 0;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    QList<QWidget*> shown;
    for (QWidget* w : formWidgets(form)) {
      if (w->isVisibleTo(window.get())) shown << w;
    }
    for (QWidget* w : shown) {
      SCOPED_TRACE(w->objectName().toStdString() + " on tab " + std::to_string(tab));
      ++checked;
      // Its size as the layouts give it: not below what the widget needs.
      const QSize needed = QWidgetItem(w).minimumSize();
      EXPECT_GE(w->width(), needed.width());
      EXPECT_GE(w->height(), needed.height());
      // Brought into view (a text pane brings its cursor line), then shown whole where it fits.
      scrollArea->ensureWidgetVisible(w, 0, 0);
      QApplication::processEvents();
      QRect at(w->mapTo(scrollArea->viewport(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(viewport.intersects(at)) << "shown at " << at.x() << "," << at.y();
      if (w->width() <= viewport.width() && w->height() <= viewport.height()) {
        const QPoint centre = w->mapTo(form, w->rect().center());
        scrollArea->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        QApplication::processEvents();
        at.moveTopLeft(w->mapTo(scrollArea->viewport(), QPoint(0, 0)));
        EXPECT_TRUE(viewport.contains(at)) << "shown at " << at.x() << "," << at.y();
      }
      // Its neighbours in the same parent do not cover it.
      for (QWidget* other : shown) {
        if (other != w && other->parentWidget() == w->parentWidget()) {
          EXPECT_FALSE(w->geometry().intersects(other->geometry()))
              << "overlaps " << other->objectName().toStdString();
        }
      }
    }
  }
  EXPECT_GT(checked, 200);
}

// The wheel scrolls the form past a combo or a box without changing it (and sending it to the
// camera); one the user clicked takes the wheel.
TEST_F(WindowFitTest, TheWheelScrollsPastValuesItWasNotGiven) {
  auto window = makeWindow({{"CONFIGURATION.expertTabEnable", "true"}});
  window->show();
  window->resize(1024, 700);
  QApplication::processEvents();
  auto* scrollArea = window->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  QScrollBar* bar = scrollArea->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());

  auto* tabs = child<QTabWidget>(window.get(), "tabWidget");
  tabs->setEnabled(true);  // as connected; without a camera the handlers send nothing
  struct Case {
    int tab;
    const char* name;
    std::function<int(QWidget*)> value;
    int wheel;  // a turn that moves the value from where the form starts it
  };
  const auto comboIndex = [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); };
  const auto spinValue = [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); };
  const auto doubleValue = [](QWidget* w) {
    return static_cast<int>(static_cast<QDoubleSpinBox*>(w)->value() * 100);
  };
  const Case cases[] = {{0, "frameRateCB", comboIndex, -120},
                        {1, "TempoFilterSpin", spinValue, 120},
                        {3, "EdgeCorrectionCB", comboIndex, -120},
                        {3, "sharpeningGainEdit", doubleValue, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tabs->setCurrentIndex(c.tab);
    QWidget* w = child<QWidget>(window.get(), c.name);
    EXPECT_NE(w->focusPolicy(), Qt::WheelFocus);
    scrollArea->ensureWidgetVisible(w);
    bar->setValue(bar->maximum() / 2);
    w->clearFocus();  // a tab shown takes the focus to its first widget
    const int before = c.value(w);
    const QPoint at = w->rect().center();
    QWheelEvent passing(at, w->mapToGlobal(at), QPoint(), QPoint(0, c.wheel), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &passing);
    EXPECT_EQ(c.value(w), before);
    EXPECT_NE(bar->value(), bar->maximum() / 2);

    w->setFocus(Qt::MouseFocusReason);  // as a click gives it
    QWheelEvent again(at, w->mapToGlobal(at), QPoint(), QPoint(0, c.wheel), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &again);
    EXPECT_NE(c.value(w), before);
    // A box left with the focus would finish its edit while the window is being destroyed.
    w->clearFocus();
  }
}

}  // namespace
}  // namespace steward_test
