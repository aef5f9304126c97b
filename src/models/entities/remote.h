#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "core/enums/remote_type.h"
#include "models/entities/remote_button.h"

namespace kelvora {

struct CreateRemoteDbRequest;
struct UpdateRemoteDbRequest;
class RemoteDTO;

// A radio remote. Code and counter are decimal texts. Two remotes are equal
// when their codes and their button lists are.
struct Remote {
    std::optional<qint64> id;
    QString name;
    QString code;
    std::optional<QString> counter;
    RemoteType type = RemoteType::physical;
    std::optional<QList<RemoteButton>> remoteButtons;
    QDateTime createdAt;
    QDateTime updatedAt;

    // An outer optional left empty keeps the field; id and remoteButtons can be
    // set to none with an engaged outer optional holding none.
    struct Changes {
        std::optional<QDateTime> createdAt = std::nullopt;
        std::optional<std::optional<qint64>> id = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<std::optional<QList<RemoteButton>>> remoteButtons = std::nullopt;
        std::optional<RemoteType> type = std::nullopt;
        std::optional<QDateTime> updatedAt = std::nullopt;
    };

    static Remote fromDTO(const RemoteDTO &dto);
    // The counter travels as the empty text when the remote has none.
    CreateRemoteDbRequest toCreateDbRequest() const;
    // Throws std::invalid_argument for a remote that was never saved.
    UpdateRemoteDbRequest toUpdateDbRequest() const;
    Remote copyWith(const Changes &changes) const;
    Remote copyWith() const { return copyWith(Changes()); }

    // The two key bytes of the memory slot the remote was read from. A slot
    // written back while this is set carries them as read, whatever keys the
    // buttons stand for; an edit of the buttons drops them. Never stored.
    std::optional<QByteArray> slotKeys;

    // The value of a remote code: plain decimal digits for 1 to 16777215 (24
    // bits, 0 being an empty slot); none for anything else (signs, spaces,
    // exponents, other bases).
    static std::optional<quint32> codeValue(const QString &code);

    bool operator==(const Remote &other) const { return code == other.code && remoteButtons == other.remoteButtons; }
};

} // namespace kelvora
