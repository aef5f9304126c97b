#pragma once

#include <QJsonObject>

namespace kelvora {

// Asks the server to create count virtual remotes.
struct CreateVirtualRemotesApiRequest {
    int count = 0;

    QJsonObject toJson() const;
    bool operator==(const CreateVirtualRemotesApiRequest &) const = default;
};

} // namespace kelvora
