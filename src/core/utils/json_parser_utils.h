#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace kelvora {

// An instant to the microsecond, as the cloud service keeps its times:
// QDateTime holds milliseconds only, and a pull that resumes from a time
// cut to the millisecond lists again what it already has.
struct ServerTime {
    qint64 micros = 0; // since the epoch, UTC

    static ServerTime fromDateTime(const QDateTime &time) { return {time.toMSecsSinceEpoch() * 1000}; }
    // The instant in UTC, cut to the millisecond: for what only shows it.
    QDateTime toDateTime() const;
    auto operator<=>(const ServerTime &) const = default;
};

// Date-times as the cloud service writes and reads them.
namespace JsonParserUtils {

// ISO-8601 of the UTC instant with milliseconds and "Z": 2024-05-01T08:00:00.000Z.
QString toJsonDateTime(const QDateTime &dateTime);
// The same with six digits of fraction when the instant has microseconds.
QString toJsonDateTime(ServerTime time);
// The query form of the "ts" filter: 2024-05-01 08:00:00.000Z, microseconds
// appended when there are any.
QString toQueryDateTime(ServerTime time);

// Reads an ISO-8601 date or date-time (separator "T" or a blank, optional
// seconds and fraction, zone "Z" or an offset; no zone means local time) and
// returns the instant in UTC. Throws std::invalid_argument for anything else.
QDateTime fromJsonDateTime(const QString &text);
// The same instant to the microsecond (finer digits are dropped).
ServerTime serverTimeFromJson(const QString &text);

} // namespace JsonParserUtils

} // namespace kelvora

Q_DECLARE_METATYPE(kelvora::ServerTime)
