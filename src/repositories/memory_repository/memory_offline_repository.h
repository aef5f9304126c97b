#pragma once

#include <QCoroTask>

#include "models/api/dto/memory_api_dto.h"
#include "models/db/dto/memory_db_dtos.h"
#include "models/db/requests/db_requests.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct MemoryCompanion;

// Saved memories in the local database (static forms: on the database worker).
class MemoryOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates, name, blocked flag, and the address only when
    // the record has one (none keeps the stored address). The deletion mark and the type and owner links are not
    // written.
    static MemoryCompanion toRow(const MemoryApiDTO &record);

    // Filters: "search" (text), "remoteCodeSearch" (boolean), "userId" (integer).
    static FindAllResponse<MemorySimpleDbDTO> findAll(AppDatabase &db, const FindAllRequest &request);
    static QList<MemorySimpleDbDTO> findAllToExport(AppDatabase &db);
    static MemoryDbDTO findOne(AppDatabase &db, qint64 id);
    static MemoryDbDTO create(AppDatabase &db, const CreateMemoryDbRequest &request);
    static MemoryDbDTO update(AppDatabase &db, const UpdateMemoryDbRequest &request);
    static void linkRemotes(AppDatabase &db, qint64 memoryId, const QList<qint64> &remoteIds);
    static void updateServerMetadata(AppDatabase &db, qint64 id, qint64 serverId, const QString &documentId,
                                     bool clearExportMark = true);
    static void markAsExported(AppDatabase &db, const QList<qint64> &ids);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static qint64 createFromServer(AppDatabase &db, const MemoryApiDTO &record, qint64 memoryTypeId, qint64 userId);
    static qint64 updateFromServer(AppDatabase &db, const MemoryApiDTO &record, qint64 memoryTypeId);

    QCoro::Task<FindAllResponse<MemorySimpleDbDTO>> findAll(FindAllRequest request) const;
    QCoro::Task<QList<MemorySimpleDbDTO>> findAllToExport() const;
    QCoro::Task<MemoryDbDTO> findOne(qint64 id) const;
    QCoro::Task<MemoryDbDTO> create(CreateMemoryDbRequest request) const;
    QCoro::Task<MemoryDbDTO> update(UpdateMemoryDbRequest request) const;
    QCoro::Task<> linkRemotes(qint64 memoryId, QList<qint64> remoteIds) const;
    QCoro::Task<> updateServerMetadata(qint64 id, qint64 serverId, QString documentId) const;
    QCoro::Task<> markAsExported(QList<qint64> ids) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
    QCoro::Task<qint64> createFromServer(MemoryApiDTO record, qint64 memoryTypeId, qint64 userId) const;
    QCoro::Task<qint64> updateFromServer(MemoryApiDTO record, qint64 memoryTypeId) const;
    QCoro::Task<std::optional<QDateTime>> getLastSyncDate() const;
    QCoro::Task<> updateServerSyncDate() const;
};

} // namespace kelvora
