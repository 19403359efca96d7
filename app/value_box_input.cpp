#include "value_box_input.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValidator>
#include <QVariant>
#include <cmath>
#include <utility>

namespace {

// Properties of a guarded box; the guard clears them when the user types or the value changes.
constexpr char kRefusedEntry[] = "refusedEntry";
constexpr char kCameraValue[] = "cameraValue";
constexpr char kShownForCamera[] = "shownForCamera";

struct BoxKind {
  double minimum = 0.0;
  double maximum = -1.0;  // no box: nothing fits
  int decimals = 0;
};

BoxKind kindOf(const QAbstractSpinBox* box) {
  if (const auto* real = qobject_cast<const QDoubleSpinBox*>(box))
    return {real->minimum(), real->maximum(), real->decimals()};
  if (const auto* whole = qobject_cast<const QSpinBox*>(box))
    return {double(whole->minimum()), double(whole->maximum()), 0};
  return {};
}

double boxValue(const QAbstractSpinBox* box) {
  if (const auto* real = qobject_cast<const QDoubleSpinBox*>(box)) return real->value();
  if (const auto* whole = qobject_cast<const QSpinBox*>(box)) return whole->value();
  return 0.0;
}

void setBoxValue(QAbstractSpinBox* box, double value) {
  if (auto* real = qobject_cast<QDoubleSpinBox*>(box)) {
    real->setValue(value);
  } else if (auto* whole = qobject_cast<QSpinBox*>(box)) {
    whole->setValue(static_cast<int>(std::lround(value)));
  }
}

// The line-edit validator of one box, and the watch on the events that end or step its edit.
class ValueBoxGuard : public QValidator {
 public:
  ValueBoxGuard(QAbstractSpinBox* box, QLineEdit* edit, std::function<void(const QString&)> refused)
      : QValidator(box), _box(box), _edit(edit), _refused(std::move(refused)) {
    _lastGood = boxNumber(box, edit->text()).value_or(0.0);
    // Values put in by code or by a step are good; values met on the way while typing are not
    // taken until the edit ends.
    if (auto* real = qobject_cast<QDoubleSpinBox*>(box)) {
      connect(real, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
              [this](double value) { taken(value); });
    } else if (auto* whole = qobject_cast<QSpinBox*>(box)) {
      connect(whole, qOverload<int>(&QSpinBox::valueChanged), this,
              [this](int value) { taken(value); });
    }
    connect(edit, &QLineEdit::textEdited, this, [this] { _box->setProperty(kRefusedEntry, {}); });
    edit->setValidator(this);
    box->installEventFilter(this);
  }

  // Nothing typed is dropped: a text that is not a number stays for the user to see and mend.
  State validate(QString& input, int& /*pos*/) const override {
    const bool good = boxNumber(_box, input).has_value();
    // The box follows the typing (and so moves its slider) only through good numbers: its own
    // reading would take "1,5" for 15 and "1e3" for 1000, and would rewrite the text under the
    // user's fingers to drop blanks around a number.
    _box->setKeyboardTracking(good && input == input.trimmed());
    return good ? Acceptable : Intermediate;
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
          case Qt::Key_Return:
          case Qt::Key_Enter:
            if (!refusedAtEnd()) return false;
            _box->selectAll();
            return true;
          case Qt::Key_Up:
          case Qt::Key_Down:
          case Qt::Key_PageUp:
          case Qt::Key_PageDown:
            return refusedAtEnd();
          default:
            return false;
        }
      case QEvent::Wheel:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // A step from the arrows or the wheel would read the text the box's own way first.
        return refusedAtEnd();
      case QEvent::FocusOut:
        if (!refusedAtEnd()) return false;
        // The box still leaves its edit state, but without telling that the edit finished.
        {
          const QSignalBlocker quiet(_box);
          static_cast<QObject*>(_box)->event(event);
        }
        return true;
      default:
        return false;
    }
  }

 private:
  void taken(double value) {
    if (!_edit->isModified()) _lastGood = value;
    _box->setProperty(kRefusedEntry, {});
    // Return tells the value again though it did not change: the box still shows the read's.
    if (value != _box->property(kShownForCamera).toDouble()) forgetCameraValue(_box);
  }

  // The edit ends or steps on: a good number becomes the box's value; anything else is
  // refused and the box shows its last good value again. True when refused.
  bool refusedAtEnd() {
    if (!_edit->isModified()) return false;
    const QString typed = _edit->text();
    const std::optional<double> number = boxNumber(_box, typed);
    setBoxValue(_box, number.value_or(_lastGood));
    _edit->setModified(false);
    if (number) {
      _lastGood = *number;
      // Typed, even where it equals what the box showed: the user's value, not the camera's.
      _box->setProperty(kRefusedEntry, {});
      forgetCameraValue(_box);
      return false;
    }
    _box->setProperty(kRefusedEntry, typed);
    _refused(typed);
    return true;
  }

  QAbstractSpinBox* _box;
  QLineEdit* _edit;
  std::function<void(const QString&)> _refused;
  double _lastGood = 0.0;
};

bool isAsciiDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

std::optional<double> boxNumber(const QAbstractSpinBox* box, const QString& text) {
  const BoxKind kind = kindOf(box);
  QString number = text.trimmed();
  int at = 0;
  if (at < number.size() && number[at] == QLatin1Char('-') && kind.minimum < 0) ++at;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; at < number.size(); ++at) {
    const QChar c = number[at];
    if (isAsciiDigit(c)) {
      ++digits;
      if (point) ++decimals;
    } else if (c == QLatin1Char('.') && !point && kind.decimals > 0) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || decimals > kind.decimals) return std::nullopt;
  // QString's own reading is the C locale's; a bare point on either side reads as zero there.
  if (number.endsWith(QLatin1Char('.'))) number += QLatin1Char('0');
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (!ok || value < kind.minimum || value > kind.maximum) return std::nullopt;
  return value;
}

QString whyRefused(const QAbstractSpinBox* box, const QString& text) {
  const BoxKind kind = kindOf(box);
  const QLocale c = QLocale::c();
  const QString range = QString("from %1 to %2")
                            .arg(c.toString(kind.minimum, 'f', kind.decimals),
                                 c.toString(kind.maximum, 'f', kind.decimals));
  QString rule = "a whole number " + range;
  if (kind.decimals > 0) {
    rule = "a number " + range + " with at most " + QString::number(kind.decimals) +
           (kind.decimals == 1 ? " decimal" : " decimals");
  }
  return "\"" + text + "\" is not " + rule;
}

void guardValueBox(QAbstractSpinBox* box, std::function<void(const QString&)> refused) {
  auto* edit = box->findChild<QLineEdit*>();
  if (edit == nullptr) return;
  // The point as decimal separator, whatever the system's locale; a locale the form chose stays.
  if (!box->testAttribute(Qt::WA_SetLocale)) box->setLocale(QLocale::c());
  new ValueBoxGuard(box, edit, std::move(refused));
}

std::optional<QString> refusedEntry(const QAbstractSpinBox* box) {
  const QVariant entry = box->property(kRefusedEntry);
  if (!entry.isValid()) return std::nullopt;
  return entry.toString();
}

std::optional<double> typedNumber(const QAbstractSpinBox* box, QString* why) {
  const std::optional<QString> refused = refusedEntry(box);
  const QString text = refused.value_or(box->text());
  const std::optional<double> number = refused ? std::nullopt : boxNumber(box, text);
  if (!number) *why = whyRefused(box, text);
  return number;
}

bool holdCameraValue(QAbstractSpinBox* box, double cameraValue, double scale) {
  box->setProperty(kRefusedEntry, {});
  const double value = boxValue(box);
  const bool shown = std::trunc(value * scale) == std::trunc(cameraValue * scale);
  box->setProperty(kCameraValue, shown ? QVariant() : QVariant(cameraValue));
  box->setProperty(kShownForCamera, shown ? QVariant() : QVariant(value));
  return !shown;
}

void forgetCameraValue(QAbstractSpinBox* box) {
  box->setProperty(kRefusedEntry, {});
  box->setProperty(kCameraValue, {});
  box->setProperty(kShownForCamera, {});
}

double valueToSend(const QAbstractSpinBox* box) {
  const QVariant held = box->property(kCameraValue);
  return held.isValid() ? held.toDouble() : boxValue(box);
}

double valueToSend(const QAbstractSpinBox* box, double typed) {
  return typed == boxValue(box) ? valueToSend(box) : typed;
}
