#pragma once

#include <QCoroTask>

#include "models/api/dto/remote_api_dto.h"
#include "models/db/dto/memory_db_dtos.h"
#include "models/db/requests/db_requests.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct RemoteCompanion;

// Remotes in the local database (static forms: on the database worker).
class RemoteOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates, name, code, counter (none stored as none) and
    // the type's value text.
    static RemoteCompanion toRow(const RemoteApiDTO &record);

    static std::optional<RemoteDbDTO> findOne(AppDatabase &db, qint64 id);
    static std::optional<RemoteDbDTO> findOneByCode(AppDatabase &db, const QString &code);
    static bool exists(AppDatabase &db, qint64 id);
    static bool existsInMemory(AppDatabase &db, const QString &code, qint64 memoryId);
    // The stored remote's id (the row is not read back).
    static qint64 create(AppDatabase &db, const CreateRemoteDbRequest &request);
    static qint64 update(AppDatabase &db, const UpdateRemoteDbRequest &request);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static qint64 createFromServer(AppDatabase &db, const RemoteApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const RemoteApiDTO &record);
    static void updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId, const QString &documentId);

    QCoro::Task<std::optional<RemoteDbDTO>> findOne(qint64 id) const;
    QCoro::Task<std::optional<RemoteDbDTO>> findOneByCode(QString code) const;
    QCoro::Task<bool> exists(qint64 id) const;
    QCoro::Task<bool> existsInMemory(QString code, qint64 memoryId) const;
    QCoro::Task<RemoteDbDTO> create(CreateRemoteDbRequest request) const;
    QCoro::Task<RemoteDbDTO> update(UpdateRemoteDbRequest request) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
    QCoro::Task<qint64> createFromServer(RemoteApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(RemoteApiDTO record) const;
    QCoro::Task<std::optional<QDateTime>> getLastSyncDate() const;
    QCoro::Task<> updateServerSyncDate() const;
};

} // namespace kelvora
