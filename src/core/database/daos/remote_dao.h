#pragma once

#include <QList>

#include "core/database/daos/dao_base.h"
#include "core/database/tables/row_records.h"

namespace kelvora {

// A remote with one of its buttons (of any memory) or none.
struct RemoteJoined {
    RemoteData remote;
    std::optional<RemoteButtonData> button;
};

// Statements on remote. Runs on the database worker only.
class RemoteDao final : public DaoBase {
public:
    explicit RemoteDao(AppDatabase &db);

    std::optional<RemoteData> findOneBy(const char *column, const SqlValue &value) const;
    using DaoBase::getLastSyncDate;
    using DaoBase::updateServerSyncDate;

    QList<RemoteJoined> findOne(qint64 id) const;
    QList<RemoteJoined> findOneByCode(const QString &code) const;
    bool existsInMemory(const QString &code, qint64 memoryId) const;
    qint64 insert(const QString &name, const QString &code, const QString &counter, const QString &type) const;
    void updateLocal(qint64 id, const QString &name, const QString &code, const QString &counter,
                     const QString &type) const;
    qint64 insertFromServer(const RemoteCompanion &row) const;
    qint64 updateFromServer(const RemoteCompanion &row) const;
    // The server's ids of a remote sent inside a memory.
    void updateServerMetadata(qint64 id, qint64 serverId, const QString &documentId) const;

private:
    QList<RemoteJoined> joined(const QString &where, const SqlValue &value) const;
};

} // namespace kelvora
