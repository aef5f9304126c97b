#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/enums/enum_text.h"
#include "core/utils/json_parser_utils.h"
#include "models/api/json_record_error.h"

namespace kelvora {

// Strict, key-by-key reading of one JSON record: required keys must be present
// and not null, numbers are truncated toward zero, unknown keys are ignored.
// Every failure is a JsonRecordError naming the record and the key.
class JsonRecordReader {
public:
    JsonRecordReader(const QJsonObject &object, QString record) : m_object(object), m_record(std::move(record)) {}

    // The longest text a record's field may hold (a board's saved
    // configuration is the longest by far); a longer one fails the record.
    static constexpr qsizetype maxTextLength = 256 * 1024;

    qint64 int64(QLatin1StringView key) const;
    int integer(QLatin1StringView key) const;
    std::optional<qint64> optionalInt64(QLatin1StringView key) const;
    QString text(QLatin1StringView key) const;
    std::optional<QString> optionalText(QLatin1StringView key) const;
    // Absent or null reads as the empty text.
    QString textOrEmpty(QLatin1StringView key) const;
    bool boolean(QLatin1StringView key) const;
    // To the microsecond, as the server wrote it.
    ServerTime dateTime(QLatin1StringView key) const;
    QStringList texts(QLatin1StringView key) const;
    QList<int> integers(QLatin1StringView key) const;

    // Looked up in the enumeration's table of value texts, exactly.
    template <class E> E enumeration(QLatin1StringView key) const
    {
        const QJsonValue value = m_object.value(key);
        QStringList supported;
        for (const char *text : EnumText<E>::values)
            supported.append(QLatin1String(text));
        if (value.isUndefined() || value.isNull())
            fail(key,
                 QStringLiteral("A value must be provided. Supported values: ") + supported.join(QStringLiteral(", ")));
        if (!value.isString())
            fail(key, expected("a string", value));
        const qsizetype index = supported.indexOf(value.toString());
        if (index < 0)
            fail(key, QLatin1Char('`') + value.toString() + QStringLiteral("` is not one of the supported values: ") +
                          supported.join(QStringLiteral(", ")));
        return static_cast<E>(index);
    }

    template <class T> T record(QLatin1StringView key) const
    {
        return nested<T>(QString(key), object(key), &T::fromJson);
    }

    template <class T> std::optional<T> optionalRecord(QLatin1StringView key) const
    {
        if (isAbsent(key))
            return std::nullopt;
        return record<T>(key);
    }

    template <class T> QList<T> records(QLatin1StringView key) const
    {
        return recordsOf<T>(key, array(key), &T::fromJson);
    }

    // Each element read by a reader of the caller's choice.
    template <class T, class Read> QList<T> records(QLatin1StringView key, const Read &read) const
    {
        return recordsOf<T>(key, array(key), read);
    }

    template <class T> std::optional<QList<T>> optionalRecords(QLatin1StringView key) const
    {
        if (isAbsent(key))
            return std::nullopt;
        return records<T>(key);
    }

    // An array of arrays of objects.
    template <class T> QList<QList<T>> recordGroups(QLatin1StringView key) const
    {
        QList<QList<T>> groups;
        const QJsonArray outer = array(key);
        for (qsizetype i = 0; i < outer.size(); ++i) {
            const QString where = indexed(key, i);
            if (!outer.at(i).isArray())
                fail(where, expected("an array", outer.at(i)));
            groups.append(recordsOf<T>(where, outer.at(i).toArray(), &T::fromJson));
        }
        return groups;
    }

    [[noreturn]] void fail(const QString &key, const QString &problem) const;

    static QString typeName(const QJsonValue &value);
    static QString expected(const char *what, const QJsonValue &value);

private:
    bool isAbsent(QLatin1StringView key) const;
    QJsonValue required(QLatin1StringView key) const;
    QJsonObject object(QLatin1StringView key) const;
    QJsonArray array(QLatin1StringView key) const;
    static QString indexed(const QString &key, qsizetype index);

    template <class T, class Read> T nested(const QString &where, const QJsonObject &object, const Read &read) const
    {
        try {
            return read(object);
        } catch (JsonRecordError &error) {
            error.nestIn(m_record, where);
            throw;
        }
    }

    template <class T, class Read>
    QList<T> recordsOf(const QString &key, const QJsonArray &array, const Read &read) const
    {
        QList<T> items;
        items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString where = indexed(key, i);
            if (!array.at(i).isObject())
                fail(where, expected("an object", array.at(i)));
            items.append(nested<T>(where, array.at(i).toObject(), read));
        }
        return items;
    }

    const QJsonObject &m_object;
    QString m_record;
};

// Number rule shared with the page readers: a JSON number truncated toward
// zero; false when the value is no number or does not fit.
bool truncateJsonNumber(const QJsonValue &value, qint64 &result);

} // namespace kelvora
