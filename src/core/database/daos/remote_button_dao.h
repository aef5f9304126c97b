#pragma once

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// Statements on remote_button. Runs on the database worker only.
class RemoteButtonDao final : public DaoBase {
public:
    explicit RemoteButtonDao(AppDatabase &db);

    std::optional<RemoteButtonData> findOneBy(const char *column, const SqlValue &value) const;
    qint64 insert(qint64 order, qint64 channel) const;
    qint64 insertRelationships(qint64 buttonId, qint64 remoteId, qint64 memoryId) const;
    void deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId) const;
    qint64 insertFromServer(const RemoteButtonCompanion &row) const;
    // The server's ids of a button sent inside a memory.
    void updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const;
};

} // namespace kelvora
