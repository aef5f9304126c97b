#pragma once

#include <QJsonObject>

namespace kelvora {

// A button inside a remote upload.
struct UpdateRemoteButtonApiRequest {
    int order = 0;
    int channel = 0;

    QJsonObject toJson() const;
    bool operator==(const UpdateRemoteButtonApiRequest &) const = default;
};

} // namespace kelvora
