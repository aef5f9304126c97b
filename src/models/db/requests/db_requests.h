/*
 * Plain value structs carrying the columns of local inserts and edits for board entries, memories,
 * remotes and remote buttons. The update variants add the target row id, which defaults to 0 until
 * an entity's toUpdateDbRequest fills it. Each struct has a defaulted operator==, so two requests
 * are equal only when every field matches.
 */
#pragma once

#include <optional>

#include <QString>

#include "core/enums/remote_type.h"

namespace kelvora {

// The values of local creates and edits that the domain services hand the stores.

struct CreateControlBoardEntryDbRequest {
    QString name;
    QString address;
    QString boardId; // the external code of the entry's board model
    QString configuration;
    QString firmwareVersion;
    bool operator==(const CreateControlBoardEntryDbRequest &) const = default;
};

struct UpdateControlBoardEntryDbRequest {
    // Set from the entity's id; the entity throws DbNotFoundFailure instead of producing a request
    // when it has none.
    qint64 id = 0;
    QString name;
    QString address;
    bool operator==(const UpdateControlBoardEntryDbRequest &) const = default;
};

struct CreateMemoryDbRequest {
    QString name;
    std::optional<QString> address;
    // Only the ids of the type and the owner are stored, taken from MemoryType::id and User::id.
    qint64 memoryTypeId = 0;
    qint64 userId = 0;
    bool isBlocked = false;
    bool operator==(const CreateMemoryDbRequest &) const = default;
};

struct UpdateMemoryDbRequest {
    qint64 id = 0;
    QString name;
    std::optional<QString> address;
    qint64 memoryTypeId = 0;
    bool isBlocked = false;
    bool operator==(const UpdateMemoryDbRequest &) const = default;
};

struct CreateRemoteDbRequest {
    QString name;
    QString code;
    QString counter; // the empty text when the remote has none
    // A default-built request is physical.
    RemoteType type = RemoteType::physical;
    bool operator==(const CreateRemoteDbRequest &) const = default;
};

struct UpdateRemoteDbRequest {
    qint64 id = 0;
    QString name;
    QString code;
    QString counter;
    RemoteType type = RemoteType::physical;
    bool operator==(const UpdateRemoteDbRequest &) const = default;
};

struct CreateRemoteButtonDbRequest {
    // order and channel are qint64 here, wider than the int that RemoteButtonDbDTO reports.
    qint64 order = 0;
    qint64 channel = 0;
    qint64 remoteId = 0;
    qint64 memoryId = 0;
    bool operator==(const CreateRemoteButtonDbRequest &) const = default;
};

} // namespace kelvora
