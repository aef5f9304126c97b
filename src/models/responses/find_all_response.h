#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include "models/api/json_record_reader.h"
#include "models/api/responses/pagination.h"

namespace kelvora {

// An item of a page that could not be read: its document id (or its place
// on the page when it has none) and why.
struct RefusedItem {
    QString key;
    QString reason;
    // Its name, when it has one that can be read.
    QString name = {};
    bool operator==(const RefusedItem &) const = default;
};

// One page of items of type T with its pagination.
template <class T> struct FindAllResponse {
    QList<T> data;
    Pagination pagination;
    // Filled only by fromJsonKeepingGood.
    QList<RefusedItem> refused;
    // When the cloud answered, by its own clock (the answer's "Date"), if it said.
    std::optional<QDateTime> date;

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

    // As fromJson, but an item that cannot be read costs only itself: it goes
    // to `refused` and the others are kept. The page's own shape is read strictly.
    static FindAllResponse fromJsonKeepingGood(const QJsonObject &json)
    {
        const JsonRecordReader reader(json, QStringLiteral("FindAllResponse"));
        FindAllResponse page;
        page.pagination = reader.record<Pagination>(QLatin1StringView("pagination"));
        const QJsonValue data = json.value(QLatin1StringView("data"));
        if (!data.isArray())
            reader.fail(QStringLiteral("data"), JsonRecordReader::expected("an array", data));
        const QJsonArray items = data.toArray();
        page.data.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonValue item = items.at(i);
            const QJsonValue documentId = item.toObject().value(QLatin1StringView("documentId"));
            QString key = documentId.isString() && documentId.toString().size() <= 200
                              ? documentId.toString()
                              : QStringLiteral("item %1 of page %2").arg(i).arg(page.pagination.offset);
            if (!item.isObject()) {
                page.refused.append({std::move(key), JsonRecordReader::expected("an object", item)});
                continue;
            }
            try {
                page.data.append(T::fromJson(item.toObject()));
            } catch (const std::exception &error) {
                const QJsonValue name = item.toObject().value(QLatin1StringView("name"));
                page.refused.append({std::move(key), QString::fromUtf8(error.what()),
                                     name.isString() && name.toString().size() <= 200 ? name.toString() : QString()});
            }
        }
        return page;
    }

    bool operator==(const FindAllResponse &other) const { return data == other.data && pagination == other.pagination; }
};

} // namespace kelvora
