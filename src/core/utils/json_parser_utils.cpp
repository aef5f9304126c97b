#include "core/utils/json_parser_utils.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>

namespace kelvora::JsonParserUtils {

QString toJsonDateTime(const QDateTime &dateTime)
{
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime fromJsonDateTime(const QString &text)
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
    QString fraction = match.captured(7).left(3);
    while (fraction.size() < 3)
        fraction.append(QLatin1Char('0'));
    // Microseconds and finer are dropped: the instant is kept to the millisecond.
    const QTime time(number(4), number(5), number(6), fraction.toInt());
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
    return result.toUTC();
}

} // namespace kelvora::JsonParserUtils
