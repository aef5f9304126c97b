/*
 * Checks JsonParserUtils' conversions between JSON date-time text and QDateTime or ServerTime
 * values. Parsing accepts ISO-8601 forms with or without separators, fraction or seconds, and with
 * Z or numeric offsets, and it always yields UTC. Text without a zone is read as local time, and
 * malformed text raises std::invalid_argument. Writing always emits UTC with Z, and ServerTime
 * keeps the microseconds that a QDateTime drops.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/utils/json_parser_utils.h"

namespace kelvora {
namespace {

// Builds a UTC instant, with milliseconds defaulting to 0.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

TEST(JsonParserUtilsTest, ReadsTheAcceptedFormsAsUtcInstants)
{
    // Every text names 08:00 UTC on 2024-05-01 plus a fraction. Offsets are subtracted, so
    // 10:00+02:00 and 03:30-04:30 both give 08:00. Fractions become milliseconds: .5 is 500 and
    // .123456 is cut to 123.
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2024-05-01T10:00:00+02:00", utc(2024, 5, 1, 8, 0, 0)},
        {"2024-05-01T08:00:00.000Z", utc(2024, 5, 1, 8, 0, 0)},
        {"2024-05-01T08:00:00Z", utc(2024, 5, 1, 8, 0, 0)},
        {"2024-05-01T08:00:00.123456Z", utc(2024, 5, 1, 8, 0, 0, 123)},
        {"2024-05-01T08:00:00.5Z", utc(2024, 5, 1, 8, 0, 0, 500)},
        {"2024-05-01 08:00:00.250Z", utc(2024, 5, 1, 8, 0, 0, 250)},
        {"2024-05-01T08:00Z", utc(2024, 5, 1, 8, 0, 0)},
        {"20240501T080000Z", utc(2024, 5, 1, 8, 0, 0)},
        {"2024-05-01T03:30:00-0430", utc(2024, 5, 1, 8, 0, 0)},
        {"2024-05-01T09:00:00+01", utc(2024, 5, 1, 8, 0, 0)},
    };
    for (const auto &c : cases) {
        const QDateTime parsed = JsonParserUtils::fromJsonDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed, c.expected) << c.text;
        // QDateTime equality compares instants, so the UTC spec is checked on its own.
        EXPECT_EQ(parsed.timeSpec(), Qt::UTC) << c.text;
    }
}

TEST(JsonParserUtilsTest, TextWithoutZoneIsLocalTime)
{
    // Built in the machine's local zone, so the expectation holds wherever the tests run. A date
    // alone means local midnight.
    const QDateTime local(QDate(2024, 1, 15), QTime(12, 30, 0));
    EXPECT_EQ(JsonParserUtils::fromJsonDateTime(QStringLiteral("2024-01-15T12:30:00")), local.toUTC());
    EXPECT_EQ(JsonParserUtils::fromJsonDateTime(QStringLiteral("2024-01-15")),
              QDateTime(QDate(2024, 1, 15), QTime(0, 0)).toUTC());
}

TEST(JsonParserUtilsTest, RejectsTextsThatAreNoDateTime)
{
    // Rejected: empty or non-date text, an out-of-range month, day, hour, minute or offset, a
    // named zone, unpadded fields, a zone after a bare date, a bare number, and a leading space.
    for (const char *text : {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30", "2024-05-01T25:00:00Z",
                             "2024-05-01T10:61:00Z", "2024-05-01T10:00:00+25:00", "2024-05-01T10:00:00 UTC", "2024-5-1",
                             "2024-05-01Z", "1714550400", " 2024-05-01"}) {
        EXPECT_THROW(JsonParserUtils::fromJsonDateTime(QString::fromLatin1(text)), std::invalid_argument) << text;
    }
}

TEST(JsonParserUtilsTest, WritesUtcWithMillisecondsAndZ)
{
    EXPECT_EQ(JsonParserUtils::toJsonDateTime(utc(2024, 5, 1, 8, 0, 0)), QStringLiteral("2024-05-01T08:00:00.000Z"));
    // 10:00:00.007 at +7200 seconds (+02:00) is 08:00:00.007 UTC, with the milliseconds padded to
    // three digits.
    const QDateTime offset(QDate(2024, 5, 1), QTime(10, 0, 0, 7), QTimeZone(7200));
    EXPECT_EQ(JsonParserUtils::toJsonDateTime(offset), QStringLiteral("2024-05-01T08:00:00.007Z"));
    const QDateTime back = JsonParserUtils::fromJsonDateTime(JsonParserUtils::toJsonDateTime(offset));
    // The round trip lands on the same instant even though the zone becomes UTC.
    EXPECT_EQ(back, offset);
}

TEST(JsonParserUtilsTest, ServerTimesKeepTheirMicroseconds)
{
    // Microseconds since the epoch for 08:00 UTC: the milliseconds times 1000.
    const qint64 eightOClock = utc(2024, 5, 1, 8, 0, 0).toMSecsSinceEpoch() * 1000;
    // Each case gives the input text, the expected microseconds, and the expected JSON and query
    // forms. The query form puts a space where the JSON form has T.
    const struct {
        const char *text;
        qint64 micros;
        const char *json;
        const char *query;
    } cases[] = {
        {"2024-05-01T08:00:00.123456Z", eightOClock + 123456, "2024-05-01T08:00:00.123456Z",
         "2024-05-01 08:00:00.123456Z"},
        {"2024-05-01T10:00:00.000001+02:00", eightOClock + 1, "2024-05-01T08:00:00.000001Z",
         "2024-05-01 08:00:00.000001Z"},
        // Finer than a microsecond is cut, never rounded up past the server's time.
        {"2024-05-01T08:00:00.1234569Z", eightOClock + 123456, "2024-05-01T08:00:00.123456Z",
         "2024-05-01 08:00:00.123456Z"},
        // Whole milliseconds keep the three-digit form.
        {"2024-05-01T08:00:00.120Z", eightOClock + 120000, "2024-05-01T08:00:00.120Z", "2024-05-01 08:00:00.120Z"},
        {"1969-12-31T23:59:59.999999Z", -1, "1969-12-31T23:59:59.999999Z", "1969-12-31 23:59:59.999999Z"},
    };
    // The pre-1970 case is -1 microsecond, which must print as 23:59:59.999999 of the previous
    // day.
    for (const auto &c : cases) {
        const ServerTime time = JsonParserUtils::serverTimeFromJson(QString::fromLatin1(c.text));
        EXPECT_EQ(time.micros, c.micros) << c.text;
        EXPECT_EQ(JsonParserUtils::toJsonDateTime(time), QLatin1String(c.json)) << c.text;
        EXPECT_EQ(JsonParserUtils::toQueryDateTime(time), QLatin1String(c.query)) << c.text;
        // Parsing the written JSON must give back the same ServerTime.
        EXPECT_EQ(JsonParserUtils::serverTimeFromJson(JsonParserUtils::toJsonDateTime(time)), time) << c.text;
    }
    // Server times go through the same range checks as QDateTime parsing, so hour 25 is rejected.
    EXPECT_THROW(JsonParserUtils::serverTimeFromJson(QStringLiteral("2024-05-01T25:00:00Z")), std::invalid_argument);
}

} // namespace
} // namespace kelvora
