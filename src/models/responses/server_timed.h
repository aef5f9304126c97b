#pragma once

#include <QJsonObject>

#include "core/utils/json_parser_utils.h"
#include "models/api/json_record_reader.h"

namespace kelvora {

// A list item with its server update time to the microsecond, which the
// record's own date-time cuts to the millisecond: the pull resumes from it.
template <class Record> struct ServerTimed {
    Record record;
    ServerTime updatedAt;

    // The record as Record::fromJson reads it; "updatedAt" must be a date-time.
    static ServerTimed fromJson(const QJsonObject &json)
    {
        ServerTimed item{Record::fromJson(json), {}};
        const QString text = JsonRecordReader(json, QStringLiteral("ServerTimed")).text(QLatin1StringView("updatedAt"));
        item.updatedAt = JsonParserUtils::serverTimeFromJson(text);
        return item;
    }
};

} // namespace kelvora
