#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "models/api/requests/upsert_remote_api_request.h"

namespace kelvora {

// Body of a memory update; id is the document id.
struct UpdateMemoryApiRequest {
    QString id;
    QString name;
    std::optional<QString> address;
    bool isDeleted = false;
    std::optional<QList<UpsertRemoteApiRequest>> remotes;
    bool isBlocked = false;
    // The memory type's document id; sent only when set.
    std::optional<QString> memoryType;

    QJsonObject toJson() const;
    bool operator==(const UpdateMemoryApiRequest &) const = default;
};

} // namespace kelvora
