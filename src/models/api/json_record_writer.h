/*
 * Writes DTO and request fields to JSON, mirroring the reader. Each helper turns one shape of
 * field into a QJsonValue or QJsonArray: an optional value, a nested record, a list of records, a
 * list of lists, integers or texts. Records are written by calling their toJson, so any T passed
 * to the record helpers must provide it. The optional forms write null when they hold nothing, so
 * the key still appears.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include "core/utils/json_parser_utils.h"

namespace kelvora::JsonRecordWriter {

// Every key is written: an optional value that holds nothing becomes null.

// Six digits of fraction when the instant has microseconds.
inline QJsonValue dateTime(ServerTime value)
{
    return JsonParserUtils::toJsonDateTime(value);
}

template <class T> QJsonValue optional(const std::optional<T> &value)
{
    // T must convert to a QJsonValue, as QString and int do.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

template <class T> QJsonValue optionalRecord(const std::optional<T> &value)
{
    return value ? QJsonValue(value->toJson()) : QJsonValue(QJsonValue::Null);
}

template <class T> QJsonArray records(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

template <class T> QJsonValue optionalRecords(const std::optional<QList<T>> &items)
{
    return items ? QJsonValue(records(*items)) : QJsonValue(QJsonValue::Null);
}

template <class T> QJsonArray recordGroups(const QList<QList<T>> &groups)
{
    QJsonArray array;
    for (const QList<T> &group : groups)
        array.append(records(group));
    return array;
}

inline QJsonArray integers(const QList<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

inline QJsonArray texts(const QStringList &values)
{
    return QJsonArray::fromStringList(values);
}

} // namespace kelvora::JsonRecordWriter
