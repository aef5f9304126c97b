#pragma once

#include <QJsonObject>

namespace kelvora::test {

// A copy of a record with some keys set to other values.
inline QJsonObject changed(QJsonObject record, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

} // namespace kelvora::test
