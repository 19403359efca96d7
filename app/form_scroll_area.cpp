#include "form_scroll_area.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QSlider>
#include <QWindow>
#include <algorithm>

namespace {

// The wheel scrolls the form: a combo, a box or a slider that it merely passes over keeps its
// value, which would otherwise go to the camera (a combo at once, a box when it is left, a
// slider's through its box). One the user clicked takes the wheel as before. Where the whole
// form fits and nothing scrolls, the wheel passing over such a widget does nothing at all.
//
// Having the focus is not enough: it also comes by Tab, and moves by itself to the next widget
// when the focused one is disabled (the baud-rate box once Connect is). A click counts until the
// focus goes elsewhere; the window or a list's popup taking it for a while keeps it.
class WheelScrollsPastValues : public QObject {
 public:
  explicit WheelScrollsPastValues(QScrollArea* area) : QObject(area), _area(area) {}

  void watch(QWidget* widget) {
    widget->installEventFilter(this);
    // A box's text field takes the clicks made on the box.
    for (QLineEdit* edit : widget->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
      edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    QWidget* widget = edit != nullptr ? edit->parentWidget() : static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        widget->setProperty(kClicked, true);
        return false;
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (edit == nullptr && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && !ownPopupHasFocus(widget)) {
          widget->setProperty(kClicked,
                              event->type() == QEvent::FocusIn && reason == Qt::MouseFocusReason);
        }
        return false;
      }
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    // A text field's wheel goes on to its box.
    if (edit != nullptr) return false;
    if (widget->hasFocus() && widget->property(kClicked).toBool()) return false;
    QScrollBar* bar = _area->verticalScrollBar();
    if (bar->isVisible()) QCoreApplication::sendEvent(bar, event);
    // Taken, so that it does not go on to the widget's parents either.
    event->accept();
    return true;
  }

 private:
  // A list's popup is a window of its own whose parent is the list. Made at its first opening,
  // it takes the focus as an ordinary widget would (OtherFocusReason), not as a popup.
  static bool ownPopupHasFocus(const QWidget* widget) {
    for (const QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (w == widget) return w != QApplication::focusWidget();
    }
    return false;
  }

  static constexpr char kClicked[] = "wheelTakenAfterClick";
  QScrollArea* _area;
};

constexpr char kFrameFitName[] = "windowFrameFit";

// A window manager puts its frame (title bar, borders) round the window only once the window is
// shown: the size given before counts the inner area alone, and the title bar would push the
// bottom under a taskbar. Once the shown window is first exposed, its frame is known; the window
// is then shrunk so that the frame fits the area too, and moved into the area. A window resized
// in between (by the program or its user), maximised or full screen is left as it is.
class FrameFit : public QObject {
 public:
  FrameFit(QWidget* window, const QRect& available)
      : QObject(window), _window(window), _available(available), _given(window->size()) {
    setObjectName(kFrameFitName);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QWindow* handle = _window->windowHandle();
    if (watched == _window && event->type() == QEvent::Show && handle != nullptr) {
      handle->installEventFilter(this);
    } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
      handle->removeEventFilter(this);
      // After the exposure: a resize from inside it would paint at the old size first.
      QMetaObject::invokeMethod(
          this, [this] { fit(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void fit() {
    deleteLater();
    QWindow* handle = _window->windowHandle();
    if (handle == nullptr || _window->size() != _given ||
        _window->windowState() != Qt::WindowNoState) {
      return;
    }
    const QMargins margins = handle->frameMargins();
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (frame.isNull()) return;
    _window->resize(_given.boundedTo(_available.size() - frame));
    // The frame's top left corner so that the whole frame lies in the area (its top left corner
    // in the area where the window's minimum size is larger).
    const QSize outer = _window->size() + frame;
    const QPoint at = handle->framePosition();
    const int x = std::max(_available.left(),
                           std::min(at.x(), _available.x() + _available.width() - outer.width()));
    const int y = std::max(_available.top(),
                           std::min(at.y(), _available.y() + _available.height() - outer.height()));
    if (QPoint(x, y) != at) _window->move(x, y);
  }

  QWidget* _window;
  QRect _available;
  QSize _given;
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
    wheel->watch(widget);
  }
}

void fitWindowToArea(QWidget* window, const QSize& designed, const QRect& available) {
  window->resize(designed.boundedTo(available.size()));
  delete window->findChild<QObject*>(kFrameFitName, Qt::FindDirectChildrenOnly);
  new FrameFit(window, available);
}
