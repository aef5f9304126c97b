#pragma once

#include <QCoroTask>

#include "models/api/dto/remote_button_api_dto.h"
#include "models/db/dto/memory_db_dtos.h"
#include "models/db/requests/db_requests.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct RemoteButtonCompanion;

// Buttons of remotes as set in memories; local only. The static forms run on
// the database worker.
class RemoteButtonRepository final : private OfflineRepository {
public:
    // The row of a record the cloud service sent: server ids and dates, order and channel; the remote and memory links
    // are the repository's.
    static RemoteButtonCompanion toRow(const RemoteButtonApiDTO &record);

    using OfflineRepository::OfflineRepository;

    // The stored button's id (the row is not read back).
    static qint64 create(AppDatabase &db, const CreateRemoteButtonDbRequest &request);
    static RemoteButtonDbDTO findOne(AppDatabase &db, qint64 id);
    static void deleteAllByRemoteAndMemory(AppDatabase &db, qint64 remoteId, qint64 memoryId);
    static qint64 createFromServer(AppDatabase &db, const RemoteButtonApiDTO &record, qint64 remoteId, qint64 memoryId);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static void updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId, const QString &documentId);

    QCoro::Task<RemoteButtonDbDTO> create(CreateRemoteButtonDbRequest request) const;
    QCoro::Task<RemoteButtonDbDTO> findOne(qint64 id) const;
    QCoro::Task<> deleteAllByRemoteAndMemory(qint64 remoteId, qint64 memoryId) const;
    QCoro::Task<qint64> createFromServer(RemoteButtonApiDTO record, qint64 remoteId, qint64 memoryId) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
};

} // namespace kelvora
