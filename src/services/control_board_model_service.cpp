/*
 * Keeps the local copy of the board models in step with the cloud and answers look-ups from that
 * copy. A pull runs the shared EntityPull walk with three local helpers: listPage lists one page
 * of model summaries, fetchOne reads each listed model in full by its external code, and storeOne
 * writes it through pullOne and then stamps the row with the list entry's time. pullOne updates
 * the row holding the record's document id, else creates one; its task form runs that choice
 * inside one database transaction.
 */
#include "services/control_board_model_service.h"

#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_model_dao.h"
#include "core/network/api_client.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "services/entity_pull.h"

namespace kelvora {

// The category's level is QtFatalMsg, so the pull's debug and warning lines stay silent unless the
// logging rules enable them.
Q_LOGGING_CATEGORY(lcControlBoardModelService, "kelvora.control_board_models", QtFatalMsg)

namespace {
QCoro::Task<FindAllResponse<ControlBoardModelSimpleApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await ControlBoardModelRepository::online(*client).findAllKeepingGood(std::move(request));
}

// A model read in full, with the time of its list entry: the full record
// carries none, and the next pull leaves out a model listed at the time held.
struct PulledModel {
    ControlBoardModelApiDTO model;
    ServerTime listedAt;
};

// The list shows models without their settings: each is read in full.
QCoro::Task<PulledModel> fetchOne(ApiClient *client, ControlBoardModelSimpleApiDTO item)
{
    // The model is found by the item's external code, the same key the pull's keyColumn names, so
    // the stored row is the one heldUnchanged and noteRead match.
    co_return PulledModel{co_await ControlBoardModelRepository::online(*client).findOneByBoardId(item.externalCode()),
                          item.updatedAt()};
}

void storeOne(AppDatabase &db, const PulledModel &pulled)
{
    // This runs on the database worker inside the item's savepoint, so a setServerTime that fails
    // undoes the row write as well.
    db.controlBoardModelDao().setServerTime(ControlBoardModelService::pullOne(db, pulled.model), pulled.listedAt);
}
} // namespace

ControlBoardModelService::ControlBoardModelService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                                                   MachineClock clock)
    : m_db(std::move(db)), m_client(std::move(client)), m_clock(std::move(clock))
{
}

// Reads the offline repository only, never the cloud, and turns its database DTO into the entity.
QCoro::Task<ControlBoardModel> ControlBoardModelService::findOneByBoardId(QString boardId)
{
    const ControlBoardModelOfflineRepository repository = ControlBoardModelRepository::offline(*m_db);
    const ControlBoardModelDbDTO model = co_await repository.findOneByBoardId(std::move(boardId));
    co_return ControlBoardModel::fromDTO(model);
}

QCoro::Task<bool> ControlBoardModelService::existsFromServer(QString documentId)
{
    const ControlBoardModelOfflineRepository repository = ControlBoardModelRepository::offline(*m_db);
    co_return co_await repository.existsFromServer(std::move(documentId));
}

QCoro::Task<SyncRecordFailures> ControlBoardModelService::pull()
{
    // keyColumn replaces the default server_document_id because model rows are matched by external
    // code; account stays empty, so the kind keeps one watermark for every account.
    const EntityPull<ControlBoardModelSimpleApiDTO, PulledModel> pull{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcControlBoardModelService,
        .dao = [](AppDatabase &db) -> DaoBase & { return db.controlBoardModelDao(); },
        .kind = "control board models",
        .pageLine = "Fetching control board models page with offset: ",
        .failureLine = "Failed to pull control board model ",
        .list = &listPage,
        .fetch = &fetchOne,
        .store = &storeOne,
        .key = [](const ControlBoardModelSimpleApiDTO &item) { return item.externalCode(); },
        .table = ControlBoardModelData::tableName,
        .name = [](const ControlBoardModelSimpleApiDTO &item) { return item.name(); },

        .keyColumn = "external_code",
        .clock = m_clock};
    // run() reads the watermark, walks the pages, stores the batches and writes the next
    // watermark; local database failures come back as LocalDatabaseFailure.
    co_return co_await pull.run();
}

qint64 ControlBoardModelService::pullOne(AppDatabase &db, const ControlBoardModelApiDTO &model)
{
    // The look-up and the write are two statements, so this must run inside a transaction; the
    // task overload and the pull's savepoint both supply one.
    if (ControlBoardModelOfflineRepository::existsFromServer(db, model.fields().documentId))
        return ControlBoardModelOfflineRepository::updateFromServer(db, model);
    return ControlBoardModelOfflineRepository::createFromServer(db, model);
}

QCoro::Task<qint64> ControlBoardModelService::pullOne(ControlBoardModelApiDTO model)
{
    // The DTO is copied into the job, so the worker holds its own copy; db is the object m_db
    // keeps alive for as long as the service lives.
    AppDatabase &db = *m_db;
    // One transaction: a second pull of the same record cannot slip between the look-up and the write.
    co_return co_await db.transaction([&db, model](SqliteConnection &) { return pullOne(db, model); });
}

} // namespace kelvora
