/*
 * Reads memory types from the local database and pulls changed ones from the cloud service into
 * it. findAll and findOneBySize go through the offline repository and turn its rows into
 * MemoryType entities. pull gives an EntityPull the paging call, the per-record store and the key
 * and name readers, and pullOne picks update or create by document id. The static pullOne works on
 * a database it is handed; the task form runs it as a database job.
 */
#include "services/memory_type_service.h"

#include <QLoggingCategory>

#include "core/database/daos/memory_type_dao.h"
#include "repositories/memory_type_repository/memory_type_online_repository.h"
#include "repositories/memory_type_repository/memory_type_repository.h"
#include "repositories/offline_database.h"
#include "services/entity_pull.h"

namespace kelvora {

// QtFatalMsg as the lowest enabled level keeps the debug line in findAll silent unless logging
// rules turn this category on.
Q_LOGGING_CATEGORY(lcMemoryTypeService, "kelvora.memory-types", QtFatalMsg)

namespace {
// The paging call EntityPull expects: a fresh online repository over the given client for each
// page.
QCoro::Task<FindAllResponse<MemoryTypeApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await MemoryTypeOnlineRepository(*client).findAllKeepingGood(std::move(request));
}

// Adapts the static pullOne to the store signature EntityPull takes, dropping the row id it
// returns.
void storeOne(AppDatabase &db, const MemoryTypeApiDTO &memoryType)
{
    MemoryTypeService::pullOne(db, memoryType);
}
} // namespace

MemoryTypeService::MemoryTypeService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                                     MachineClock clock)
    : m_db(std::move(db)), m_client(std::move(client)), m_clock(std::move(clock))
{
}

QCoro::Task<QList<MemoryType>> MemoryTypeService::findAll(FindAllRequest request)
{
    qCDebug(lcMemoryTypeService) << "Finding all memory types with request: page" << request.offset;
    const auto page = co_await MemoryTypeRepository::offline(*m_db).findAll(std::move(request));
    QList<MemoryType> types;
    types.reserve(page.data.size());
    for (const MemoryTypeDbDTO &row : page.data)
        types.append(MemoryType::fromDTO(row));
    co_return types;
}

QCoro::Task<MemoryType> MemoryTypeService::findOneBySize(int size)
{
    const MemoryTypeDbDTO row = co_await MemoryTypeRepository::offline(*m_db).findOneBySize(size);
    co_return MemoryType::fromDTO(row);
}

QCoro::Task<SyncRecordFailures> MemoryTypeService::pull()
{
    const EntityPull<MemoryTypeApiDTO> pull{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcMemoryTypeService,
        .dao = [](AppDatabase &db) -> DaoBase & { return db.memoryTypeDao(); },
        .kind = "memory types",
        .pageLine = "Fetching memory type entries page with offset: ",
        .failureLine = "Failed to pull memory type entry ",
        .list = &listPage,
        .store = &storeOne,
        .key = [](const MemoryTypeApiDTO &item) { return item.fields().documentId; },
        .table = MemoryTypeData::tableName,
        .name = [](const MemoryTypeApiDTO &item) { return item.type(); },

        .clock = m_clock};
    co_return co_await pull.run();
}

qint64 MemoryTypeService::pullOne(AppDatabase &db, const MemoryTypeApiDTO &memoryType)
{
    // Keyed on the server's document id, so a record pulled twice updates its one row instead of
    // adding a second.
    if (MemoryTypeOfflineRepository::existsFromServer(db, memoryType.fields().documentId))
        return MemoryTypeOfflineRepository::updateFromServer(db, memoryType);
    return MemoryTypeOfflineRepository::createFromServer(db, memoryType);
}

QCoro::Task<qint64> MemoryTypeService::pullOne(MemoryTypeApiDTO memoryType)
{
    // The record is moved into the lambda, so the job owns its copy while it waits for the
    // database.
    return onAppDatabase(*m_db,
                         [memoryType = std::move(memoryType)](AppDatabase &db) { return pullOne(db, memoryType); });
}

} // namespace kelvora
