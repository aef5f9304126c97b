#pragma once

#include <functional>

#include <QJsonObject>
#include <QList>

#include "models/api/json_record_reader.h"
#include "models/api/responses/pagination.h"

namespace kelvora {

// One page of items of type T with its pagination.
template <class T> struct FindAllResponse {
    QList<T> data;
    Pagination pagination;

    // "data" must be an array of objects, each read by itemReader (a record's
    // fromJson); "pagination" an object. Any fault fails the whole page with a
    // JsonRecordError.
    static FindAllResponse fromJson(const QJsonObject &json, const std::function<T(const QJsonObject &)> &itemReader)
    {
        const JsonRecordReader reader(json, QStringLiteral("FindAllResponse"));
        FindAllResponse page;
        page.data = reader.records<T>(QLatin1StringView("data"), itemReader);
        page.pagination = reader.record<Pagination>(QLatin1StringView("pagination"));
        return page;
    }

    // Reads the items with T::fromJson.
    static FindAllResponse fromJson(const QJsonObject &json) { return fromJson(json, &T::fromJson); }

    bool operator==(const FindAllResponse &other) const { return data == other.data && pagination == other.pagination; }
};

} // namespace kelvora
