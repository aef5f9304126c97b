#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QVariant>

namespace kelvora {

// A field's check: an error text for an invalid value, nothing for a valid one.
using FieldValidator = std::function<std::optional<QString>(const QVariant &value)>;

// The checks the forms use. Messages come translated from the screen. Apart
// from `required` and `equalLength`, an empty value passes: emptiness is the
// business of `required`.
namespace Validators {
FieldValidator required(const QString &message);
FieldValidator numeric(const QString &message);
FieldValidator min(qint64 bound, const QString &message);
FieldValidator max(qint64 bound, const QString &message);
FieldValidator range(qint64 low, qint64 high, const QString &message);
FieldValidator email(const QString &message);
FieldValidator equalLength(int length, const QString &message);
FieldValidator minLength(int length, const QString &message);
FieldValidator match(const QString &pattern, const QString &message);
// Runs the checks in order and gives the first error.
FieldValidator compose(std::vector<FieldValidator> validators);
} // namespace Validators

// A filter applied to every edit of a text field: given the text before and
// the text the edit would make, it gives the text to keep (the old text
// refuses the edit).
using InputFilter = std::function<QString(const QString &oldValue, const QString &newValue)>;

namespace InputFilters {
InputFilter digitsOnly();
InputFilter hexadecimal();
InputFilter maxLength(int length);
// Refuses an edit that turns a number into one outside [low, high]; edits
// from or to an empty text pass.
InputFilter numberInRange(qint64 low, qint64 high);
// Applies the filters in order.
QString apply(const std::vector<InputFilter> &filters, const QString &oldValue, const QString &newValue);
} // namespace InputFilters

} // namespace kelvora
