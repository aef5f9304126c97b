#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "core/enums/remote_type.h"
#include "models/api/requests/update_remote_button_api_request.h"

namespace kelvora {

// A remote inside a memory upload; id is the document id, none for a remote the server does not know.
struct UpsertRemoteApiRequest {
    std::optional<QString> id;
    QString name;
    QString code;
    std::optional<QString> counter;
    RemoteType type = RemoteType::virtual_;
    QList<UpdateRemoteButtonApiRequest> buttons;

    QJsonObject toJson() const;
    bool operator==(const UpsertRemoteApiRequest &) const = default;
};

} // namespace kelvora
