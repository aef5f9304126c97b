/*
 * Implements the strict reads of JsonRecordReader. Each typed read first goes through required,
 * which fails on a missing or null key. It then checks the JSON type and range and throws
 * JsonRecordError through fail, naming the reader's record and the key, or key[i] for an array
 * element. Optional reads return nothing for an absent or null key and otherwise apply the same
 * rules as the required read. Integers come from truncateJsonNumber, so every number read here
 * truncates toward zero in the same way.
 */
#include "models/api/json_record_reader.h"

#include <cmath>
#include <limits>

#include "core/utils/json_parser_utils.h"

namespace kelvora {

// First asks Qt for an exact integer, using the lowest qint64 as a sentinel for none. A value that
// really is that lowest number also falls through and is recovered by the truncation path, and a
// fractional number such as -2.7 falls through and becomes -2.
bool truncateJsonNumber(const QJsonValue &value, qint64 &result)
{
    if (!value.isDouble())
        return false;
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(sentinel);
    if (exact != sentinel) {
        result = exact;
        return true;
    }
    // Reached for fractional numbers and for numbers outside qint64; 1e19 truncates to itself and
    // is then rejected by the bound check.
    const double truncated = std::trunc(value.toDouble());
    // [-2^63, 2^63): both bounds are exact doubles.
    if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return false;
    result = static_cast<qint64>(truncated);
    return true;
}

void JsonRecordReader::fail(const QString &key, const QString &problem) const
{
    throw JsonRecordError(m_record, key, problem);
}

// Names a value's JSON type for messages; an undefined value, as a missing key gives, reads as
// nothing.
QString JsonRecordReader::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Builds a problem text such as "expected a string, found a number".
QString JsonRecordReader::expected(const char *what, const QJsonValue &value)
{
    return QStringLiteral("expected %1, found %2").arg(QLatin1String(what), typeName(value));
}

// A null value counts as absent, so optional reads treat a key holding null and a missing key
// alike.
bool JsonRecordReader::isAbsent(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    return value.isUndefined() || value.isNull();
}

// Tells missing apart from null in the message; fail never returns, so any value returned is
// present and not null.
QJsonValue JsonRecordReader::required(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined())
        fail(key, QStringLiteral("required key is missing"));
    if (value.isNull())
        fail(key, QStringLiteral("required key is null"));
    return value;
}

qint64 JsonRecordReader::int64(QLatin1StringView key) const
{
    const QJsonValue value = required(key);
    qint64 result = 0;
    if (!value.isDouble())
        fail(key, expected("a number", value));
    if (!truncateJsonNumber(value, result))
        fail(key, QStringLiteral("number out of range"));
    return result;
}

// Reads through int64 first so that type and fraction problems are reported the same way, then
// rejects values beyond int: 3000000000 fails while 2147483647 passes.
int JsonRecordReader::integer(QLatin1StringView key) const
{
    const qint64 value = int64(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(key, QStringLiteral("number out of range"));
    return static_cast<int>(value);
}

std::optional<qint64> JsonRecordReader::optionalInt64(QLatin1StringView key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return int64(key);
}

// Length is counted in UTF-16 code units, as QString::size reports; a text of exactly
// maxTextLength passes and one more unit fails.
QString JsonRecordReader::text(QLatin1StringView key) const
{
    const QJsonValue value = required(key);
    if (!value.isString())
        fail(key, expected("a string", value));
    QString text = value.toString();
    if (text.size() > maxTextLength)
        fail(key, QStringLiteral("is a text of %1 characters, more than the %2 a record may hold")
                      .arg(text.size())
                      .arg(maxTextLength));
    return text;
}

std::optional<QString> JsonRecordReader::optionalText(QLatin1StringView key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return text(key);
}

// A present value that is not a string, or is too long, still fails; only an absent or null key
// becomes empty.
QString JsonRecordReader::textOrEmpty(QLatin1StringView key) const
{
    return optionalText(key).value_or(QString(QLatin1String("")));
}

bool JsonRecordReader::boolean(QLatin1StringView key) const
{
    const QJsonValue value = required(key);
    if (!value.isBool())
        fail(key, expected("a boolean", value));
    return value.toBool();
}

// Reads the text first so that a non-string fails as a type error; any std::invalid_argument from
// serverTimeFromJson is rethrown as JsonRecordError with its message as the problem.
ServerTime JsonRecordReader::dateTime(QLatin1StringView key) const
{
    const QString value = text(key);
    try {
        return JsonParserUtils::serverTimeFromJson(value);
    } catch (const std::invalid_argument &error) {
        fail(key, QString::fromStdString(error.what()));
    }
}

// Every element must be a string; the first bad one fails with a key such as tags[2].
QStringList JsonRecordReader::texts(QLatin1StringView key) const
{
    const QJsonArray values = array(key);
    QStringList result;
    result.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values.at(i).isString())
            fail(indexed(key, i), expected("a string", values.at(i)));
        result.append(values.at(i).toString());
    }
    return result;
}

// Applies integer's rule to each element: numbers truncate toward zero and must fit in an int, so
// [1.9, -1.9] reads as [1, -1].
QList<int> JsonRecordReader::integers(QLatin1StringView key) const
{
    const QJsonArray values = array(key);
    QList<int> result;
    result.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        qint64 number = 0;
        if (!values.at(i).isDouble())
            fail(indexed(key, i), expected("a number", values.at(i)));
        if (!truncateJsonNumber(values.at(i), number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            fail(indexed(key, i), QStringLiteral("number out of range"));
        result.append(static_cast<int>(number));
    }
    return result;
}

QJsonObject JsonRecordReader::object(QLatin1StringView key) const
{
    const QJsonValue value = required(key);
    if (!value.isObject())
        fail(key, expected("an object", value));
    return value.toObject();
}

QJsonArray JsonRecordReader::array(QLatin1StringView key) const
{
    const QJsonValue value = required(key);
    if (!value.isArray())
        fail(key, expected("an array", value));
    return value.toArray();
}

// Forms the key used for array elements, so the key remotes with index 1 gives remotes[1].
QString JsonRecordReader::indexed(const QString &key, qsizetype index)
{
    return key + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

} // namespace kelvora
