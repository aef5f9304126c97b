#pragma once

#include <optional>

#include <QDateTime>

namespace kelvora {

struct CreateRemoteButtonDbRequest;
class RemoteButtonDTO;

// A button of a remote and the receiver channel it drives. Equal when order
// and channel are.
struct RemoteButton {
    std::optional<qint64> id;
    int order = 0;
    int channel = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    struct Changes {
        std::optional<int> channel = std::nullopt;
    };

    static RemoteButton fromDTO(const RemoteButtonDTO &dto);
    CreateRemoteButtonDbRequest toCreateDbRequest(qint64 remoteId, qint64 memoryId) const;
    RemoteButton copyWith(const Changes &changes) const;
    RemoteButton copyWith() const { return copyWith(Changes()); }

    bool operator==(const RemoteButton &other) const { return order == other.order && channel == other.channel; }
};

} // namespace kelvora
