#pragma once

#include <QCoroTask>

#include "models/api/dto/memory_type_api_dto.h"
#include "models/db/dto/memory_db_dtos.h"
#include "models/requests/find_all_request.h"
#include "models/responses/find_all_response.h"
#include "repositories/offline_repository.h"

namespace kelvora {

class AppDatabase;
struct MemoryTypeCompanion;

// Memory types in the local database (static forms: on the database worker).
class MemoryTypeOfflineRepository final : private OfflineRepository {
public:
    using OfflineRepository::OfflineRepository;

    // The row of a record the cloud service sent: server ids and dates, size and type.
    static MemoryTypeCompanion toRow(const MemoryTypeApiDTO &record);

    static FindAllResponse<MemoryTypeDbDTO> findAll(AppDatabase &db, const FindAllRequest &request);
    static MemoryTypeDbDTO findOneBySize(AppDatabase &db);
    static MemoryTypeDbDTO findOneBySize(AppDatabase &db, int size);
    static bool existsFromServer(AppDatabase &db, const QString &documentId);
    static qint64 createFromServer(AppDatabase &db, const MemoryTypeApiDTO &record);
    static qint64 updateFromServer(AppDatabase &db, const MemoryTypeApiDTO &record);

    QCoro::Task<FindAllResponse<MemoryTypeDbDTO>> findAll(FindAllRequest request) const;
    // The type of size 30, the one every new memory gets.
    QCoro::Task<MemoryTypeDbDTO> findOneBySize() const;
    QCoro::Task<MemoryTypeDbDTO> findOneBySize(int size) const;
    QCoro::Task<bool> existsFromServer(QString documentId) const;
    QCoro::Task<qint64> createFromServer(MemoryTypeApiDTO record) const;
    QCoro::Task<qint64> updateFromServer(MemoryTypeApiDTO record) const;
    QCoro::Task<std::optional<QDateTime>> getLastSyncDate() const;
    QCoro::Task<> updateServerSyncDate() const;
};

} // namespace kelvora
