#include "form_scroll_area.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QSlider>

namespace {

// The wheel scrolls the form: a combo, a box or a slider that it merely passes over keeps its
// value, which would otherwise go to the camera (a combo at once, a box when it is left, a
// slider's through its box). One the user clicked takes the wheel as before.
class WheelScrollsPastValues : public QObject {
 public:
  explicit WheelScrollsPastValues(QScrollArea* area) : QObject(area), _area(area) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    QScrollBar* bar = _area->verticalScrollBar();
    if (static_cast<QWidget*>(watched)->hasFocus() || !bar->isVisible()) return false;
    QCoreApplication::sendEvent(bar, event);
    return true;
  }

 private:
  QScrollArea* _area;
};

}  // namespace

void putFormInScrollArea(QMainWindow* window) {
  auto* scrollArea = new QScrollArea(window);
  scrollArea->setObjectName("formScrollArea");
  scrollArea->setFrameShape(QFrame::NoFrame);
  // The form grows with the window and keeps its own minimum size below which it scrolls.
  scrollArea->setWidgetResizable(true);
  QWidget* form = window->takeCentralWidget();
  scrollArea->setWidget(form);
  window->setCentralWidget(scrollArea);

  auto* wheel = new WheelScrollsPastValues(scrollArea);
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    // QSlider, not every QAbstractSlider: the log pane's scroll bars keep scrolling the log.
    if (qobject_cast<QComboBox*>(widget) == nullptr &&
        qobject_cast<QAbstractSpinBox*>(widget) == nullptr &&
        qobject_cast<QSlider*>(widget) == nullptr) {
      continue;
    }
    // A wheel over a widget would give it the focus before any filter sees the event.
    if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(wheel);
  }
}

void fitWindowToArea(QWidget* window, const QSize& designed, const QRect& available) {
  window->resize(designed.boundedTo(available.size()));
}
