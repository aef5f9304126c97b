#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "models/api/requests/upsert_remote_api_request.h"

namespace kelvora {

// Body of a memory upload; memoryType is the type's document id.
struct CreateMemoryApiRequest {
    QString name;
    std::optional<QString> address;
    QString memoryType;
    std::optional<QList<UpsertRemoteApiRequest>> remotes;
    bool isBlocked = false;

    QJsonObject toJson() const;
    bool operator==(const CreateMemoryApiRequest &) const = default;
};

} // namespace kelvora
