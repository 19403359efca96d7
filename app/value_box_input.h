#pragma once

#include <QString>
#include <functional>
#include <optional>

class QAbstractSpinBox;

// What a numeric box of the window takes from the keyboard: a number of the box's own kind and
// range, written the same way whatever the system's locale (ASCII digits, the point as decimal
// separator and no more decimals than the box shows, no group separator, no exponent, a minus
// sign only where the range goes below zero; blanks around it are ignored). Anything else is
// not a value of the box, rather than a value read some other way.
std::optional<double> boxNumber(const QAbstractSpinBox* box, const QString& text);

// Why `text` is not a number of the box: the text quoted, then what the box takes, such as
// "640" is not a whole number from 0 to 639.
QString whyRefused(const QAbstractSpinBox* box, const QString& text);

// Makes `box` take only such numbers. Text that is not one stays as typed and moves nothing;
// when the edit ends on it (Return, loss of focus, a step), the box goes back to its last good
// value, `refused` runs with the text refused, and the edit does not finish, so nothing is sent.
// The box shows its numbers with the point, whatever the system's locale, unless the form gave
// it a locale.
void guardValueBox(QAbstractSpinBox* box, std::function<void(const QString&)> refused);

// The text of a guarded box's last edit when that edit was refused and the box has been neither
// typed into nor given another value since. A button that reads the box later must not take the
// value the box went back to for the one the user typed.
std::optional<QString> refusedEntry(const QAbstractSpinBox* box);

// The number typed in a guarded box, as a button that reads the box later takes it; none, with
// why, while the box shows a text that is not one of its numbers or went back to its last good
// value after refusing the entry. The box's own value is not used: it may still hold a number
// met on the way while typing.
std::optional<double> typedNumber(const QAbstractSpinBox* box, QString* why);

// A value read from the camera that a guarded box cannot show (out of its range, or finer than
// its steps), judged by the whole number its commands send (the box's value x `scale`,
// truncated): the box keeps the camera's own value for its commands until the user types a
// value or the box is given another one. True when the box shows something else. Both this and
// forgetCameraValue come with a value given to the box (a read, a reset), which ends any
// refusedEntry, though the value may equal the one the box went back to.
bool holdCameraValue(QAbstractSpinBox* box, double cameraValue, double scale = 1.0);
void forgetCameraValue(QAbstractSpinBox* box);
// What a command sends for the box: the camera's value it holds, or the value it shows.
double valueToSend(const QAbstractSpinBox* box);
// The same for a button that reads the box's typed number (see typedNumber): the camera's value
// while the box shows the number the read put there, else the number typed.
double valueToSend(const QAbstractSpinBox* box, double typed);
