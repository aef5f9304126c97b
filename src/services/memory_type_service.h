#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "core/utils/machine_clock.h"
#include "models/api/dto/memory_type_api_dto.h"
#include "models/entities/memory_type.h"
#include "models/requests/find_all_request.h"
#include "services/sync_record_failure.h"

namespace kelvora {

class ApiClient;
class AppDatabase;

// Memory types, the receiver sizes; they come only from the cloud service.
class MemoryTypeService final {
public:
    MemoryTypeService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                      MachineClock clock = systemClock());
    MemoryTypeService(const MemoryTypeService &) = delete;
    MemoryTypeService &operator=(const MemoryTypeService &) = delete;

    // One local page (filter "search" on the type text), smallest size first.
    QCoro::Task<QList<MemoryType>> findAll(FindAllRequest request);
    // DbNotFoundFailure when no type of that size is stored (no sync yet).
    QCoro::Task<MemoryType> findOneBySize(int size);

    // Stores every memory type changed on the server since the last pull.
    // The records that failed alone, with their reasons.
    QCoro::Task<SyncRecordFailures> pull();
    // Updates the local row with the record's document id, else creates one;
    // gives the row id.
    QCoro::Task<qint64> pullOne(MemoryTypeApiDTO memoryType);

    // The same, inside a job on the database worker.
    static qint64 pullOne(AppDatabase &db, const MemoryTypeApiDTO &memoryType);

private:
    std::shared_ptr<AppDatabase> m_db;
    std::shared_ptr<ApiClient> m_client;
    MachineClock m_clock;
};

} // namespace kelvora
