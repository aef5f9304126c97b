/*
 * Builds the form validators and input filters as closures over their settings. A validator
 * returns its message when a value fails and nothing otherwise, and most let an empty value
 * through. min and max parse the text as a double, while range and numberInRange accept only whole
 * numbers. compose stops at the first error; apply passes each filter's output to the next, always
 * with the same old text.
 */
#include "core/presentation/widgets/validators.h"

#include <QRegularExpression>

namespace kelvora {

namespace {

// Invalid, null, false and empty-text values all count as empty, so an unticked box fails
// required.
bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::Bool)
        return !value.toBool();
    return value.toString().isEmpty();
}

// Surrounding spaces are ignored; decimals, overflow and empty text give nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// An empty or non-numeric value passes: those are for `required` and `numeric`.
template <class Fails>
std::optional<QString> failsComparison(const QVariant &value, Fails fails, const QString &message)
{
    bool ok = false;
    // For example, with min(5), "4.5" fails, while "abc" and "" pass here.
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && fails(number) ? std::optional<QString>(message) : std::nullopt;
}

} // namespace

namespace Validators {

FieldValidator required(const QString &message)
{
    return [message](const QVariant &value) -> std::optional<QString> {
        // Whitespace-only text also counts as empty, but only when the variant holds a QString.
        const bool blankText = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
        if (isEmptyValue(value) || blankText)
            return message;
        return std::nullopt;
    };
}

FieldValidator numeric(const QString &message)
{
    return [message](const QVariant &value) -> std::optional<QString> {
        // The emptiness test runs on untrimmed text, so a value of spaces alone goes on to the
        // parse and fails.
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        text.trimmed().toDouble(&ok);
        return ok ? std::nullopt : std::optional<QString>(message);
    };
}

FieldValidator min(qint64 bound, const QString &message)
{
    return [bound, message](const QVariant &value) {
        // For example, min(18) rejects "17.5" but passes "18" and "x".
        return failsComparison(
            value, [bound](double number) { return number < bound; }, message);
    };
}

FieldValidator max(qint64 bound, const QString &message)
{
    return [bound, message](const QVariant &value) {
        return failsComparison(
            value, [bound](double number) { return number > bound; }, message);
    };
}

FieldValidator range(qint64 low, qint64 high, const QString &message)
{
    return [low, high, message](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        // Unlike min and max, range accepts only whole numbers, so range(1, 10) rejects "5.5" as
        // well as "11".
        const auto number = wholeNumber(text);
        return !number || *number < low || *number > high ? std::optional<QString>(message) : std::nullopt;
    };
}

FieldValidator email(const QString &message)
{
    // The static pattern is compiled once for all email validators.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)"
                       R"((?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*\.[a-zA-Z]{2,}$)"));
    return [message](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        // The text is not trimmed, so a leading or trailing space fails.
        return pattern.match(text).hasMatch() ? std::nullopt : std::optional<QString>(message);
    };
}

FieldValidator equalLength(int length, const QString &message)
{
    return [length, message](const QVariant &value) -> std::optional<QString> {
        // Empty text fails too, unless length is 0.
        return value.toString().size() == length ? std::nullopt : std::optional<QString>(message);
    };
}

FieldValidator minLength(int length, const QString &message)
{
    return [length, message](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString();
        return text.isEmpty() || text.size() >= length ? std::nullopt : std::optional<QString>(message);
    };
}

FieldValidator match(const QString &pattern, const QString &message)
{
    // The pattern is compiled once per validator. An invalid pattern never matches, so every
    // non-empty value then fails.
    const QRegularExpression expression(pattern);
    return [expression, message](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        return expression.match(text).hasMatch() ? std::nullopt : std::optional<QString>(message);
    };
}

FieldValidator compose(std::vector<FieldValidator> validators)
{
    return [validators = std::move(validators)](const QVariant &value) -> std::optional<QString> {
        for (const FieldValidator &validator : validators) {
            // The first failing check decides, and later checks do not run.
            if (auto error = validator(value))
                return error;
        }
        return std::nullopt;
    };
}

} // namespace Validators

namespace InputFilters {

InputFilter digitsOnly()
{
    // The old text is ignored and only ASCII digits are kept, so a paste of "12-34" gives "1234".
    return [](const QString &, const QString &newValue) {
        QString digits;
        for (QChar c : newValue) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        return digits;
    };
}

InputFilter hexadecimal()
{
    static const QRegularExpression notHex(QStringLiteral("[^0-9a-fA-F]"));
    // Any character outside 0-9, a-f and A-F is removed, and the case of the rest is kept.
    return [](const QString &, const QString &newValue) { return QString(newValue).remove(notHex); };
}

InputFilter maxLength(int length)
{
    return [length](const QString &oldValue, const QString &newValue) {
        // The whole edit is refused rather than cut short, so an oversized paste leaves the old
        // text.
        return newValue.size() <= length ? newValue : oldValue;
    };
}

InputFilter numberInRange(qint64 low, qint64 high)
{
    return [low, high](const QString &oldValue, const QString &newValue) {
        // Editing an empty field, or emptying it, is left to the range check.
        if (newValue.isEmpty() || oldValue.isEmpty())
            return newValue;
        // For example, with numberInRange(1, 12) and old text "1", "12" is kept, while "13" and
        // "1a" give back "1".
        const auto number = wholeNumber(newValue);
        return number && *number >= low && *number <= high ? newValue : oldValue;
    };
}

QString apply(const std::vector<InputFilter> &filters, const QString &oldValue, const QString &newValue)
{
    QString value = newValue;
    // Order matters. With digitsOnly and then maxLength(4), a paste of "12-345" becomes "12345",
    // which is too long, so the old text comes back.
    for (const InputFilter &filter : filters)
        value = filter(oldValue, value);
    return value;
}

} // namespace InputFilters

} // namespace kelvora
