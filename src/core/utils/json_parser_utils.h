#pragma once

#include <QDateTime>
#include <QString>

namespace kelvora {

// Date-times as the cloud service writes and reads them.
namespace JsonParserUtils {

// ISO-8601 of the UTC instant with milliseconds and "Z": 2024-05-01T08:00:00.000Z.
QString toJsonDateTime(const QDateTime &dateTime);

// Reads an ISO-8601 date or date-time (separator "T" or a blank, optional
// seconds and fraction, zone "Z" or an offset; no zone means local time) and
// returns the instant in UTC. Throws std::invalid_argument for anything else.
QDateTime fromJsonDateTime(const QString &text);

} // namespace JsonParserUtils

} // namespace kelvora
