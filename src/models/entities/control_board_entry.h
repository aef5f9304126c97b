#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "models/entities/control_board_model_relation.h"
#include "models/entities/gateway_relation.h"
#include "models/entities/user_relation.h"

namespace kelvora {

struct CreateControlBoardEntryDbRequest;
struct UpdateControlBoardEntryDbRequest;
class ControlBoardEntryDTO;

// A saved board: what was read from it and where it is installed.
struct ControlBoardEntry {
    std::optional<qint64> id; // local row id; none before the first save
    QString name;
    QString address;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isDeleted = false;
    UserRelation user;
    ControlBoardModelRelation controlBoardModel;
    // The earlier build only: the gateway a save over the internet went through.
    std::optional<GatewayRelation> gateway;
    QString configuration;
    QString firmwareVersion;

    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<QString> address = std::nullopt;
    };

    // The owner is not read: a local create links the signed-in user.
    static ControlBoardEntry fromDTO(const ControlBoardEntryDTO &dto);
    CreateControlBoardEntryDbRequest toCreateDbRequest() const;
    // Throws std::invalid_argument for an entry that was never saved.
    UpdateControlBoardEntryDbRequest toUpdateDbRequest() const;
    ControlBoardEntry copyWith(const Changes &changes) const;
    ControlBoardEntry copyWith() const { return copyWith(Changes()); }

    bool operator==(const ControlBoardEntry &) const = default;
};

} // namespace kelvora
