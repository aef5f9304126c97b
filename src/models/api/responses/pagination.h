#pragma once

#include <QJsonObject>

namespace kelvora {

// Where a page sits in its list. Only isLastPage drives the program.
struct Pagination {
    qint64 total = 0;
    qint64 limit = 0;
    qint64 offset = 0;
    bool isLastPage = false;

    // Throws JsonRecordError naming the key at fault.
    static Pagination fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const Pagination &) const = default;
};

} // namespace kelvora
