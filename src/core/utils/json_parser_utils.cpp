#include "core/utils/json_parser_utils.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>
#include <utility>

namespace kelvora {

namespace {

// Milliseconds rounded down, also before the epoch.
qint64 floorMillis(qint64 micros)
{
    return micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
}

} // namespace

QDateTime ServerTime::toDateTime() const
{
    // Qt::UTC, as QDateTime::toUTC gives, so that copies compare alike.
    return QDateTime::fromMSecsSinceEpoch(floorMillis(micros), Qt::UTC);
}

namespace JsonParserUtils {

namespace {

// The instant in the given form up to the milliseconds, then the microseconds
// beyond them when there are any, then "Z".
QString withMicros(ServerTime time, const QString &format)
{
    const qint64 ms = floorMillis(time.micros);
    const qint64 beyond = time.micros - ms * 1000;
    QString text = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(format);
    if (beyond != 0)
        text += QStringLiteral("%1").arg(beyond, 3, 10, QLatin1Char('0'));
    return text + u'Z';
}

// The instant to the millisecond and the microseconds beyond it.
std::pair<QDateTime, int> parse(const QString &text)
{
    // Date, then optionally time (hours, minutes, seconds and fraction) and zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(?:([Zz])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto invalid = [&text]() {
        return std::invalid_argument((QStringLiteral("Invalid date format: ") + text.left(64)).toStdString());
    };
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        throw invalid();

    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    QString fraction = match.captured(7).left(6);
    while (fraction.size() < 6)
        fraction.append(QLatin1Char('0'));
    // Finer than microseconds is dropped.
    const QTime time(number(4), number(5), number(6), fraction.left(3).toInt());
    if (!date.isValid() || !time.isValid())
        throw invalid();

    QDateTime result;
    if (match.hasCaptured(8)) {
        result = QDateTime(date, time, QTimeZone::utc());
    } else if (match.hasCaptured(9)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            throw invalid();
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        result = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    } else {
        result = QDateTime(date, time);
    }
    if (!result.isValid())
        throw invalid();
    return {result.toUTC(), fraction.mid(3).toInt()};
}

} // namespace

QString toJsonDateTime(const QDateTime &dateTime)
{
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString toJsonDateTime(ServerTime time)
{
    return withMicros(time, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString toQueryDateTime(ServerTime time)
{
    return withMicros(time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime fromJsonDateTime(const QString &text)
{
    return parse(text).first;
}

ServerTime serverTimeFromJson(const QString &text)
{
    const auto [time, beyond] = parse(text);
    return {time.toMSecsSinceEpoch() * 1000 + beyond};
}

} // namespace JsonParserUtils

} // namespace kelvora
