#include "services/control_board_entry_service.h"

#include <QLoggingCategory>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/di/service_locator.h"
#include "repositories/control_board_entry_repository/control_board_entry_repository.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "repositories/user_repository/user_repository.h"
#include "services/app_service.h"
#include "services/board_pull_pages.h"
#include "services/control_board_model_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcControlBoardEntryService, "kelvora.control_board_entries", QtFatalMsg)

namespace {

// The owner of a pulled entry, matched by e-mail.
qint64 storeUser(AppDatabase &db, const UserApiDTO &user)
{
    if (UserOfflineRepository::exists(db, user.email()))
        return UserOfflineRepository::updateFromServer(db, user);
    return UserOfflineRepository::createFromServer(db, user);
}

} // namespace

QCoro::Task<QList<ControlBoardEntrySimple>> ControlBoardEntryService::findAll(FindAllRequest request)
{
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Finding all control board entries with request: ") + requestText(request);
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline();
    const auto page = co_await repository.findAll(std::move(request));
    QList<ControlBoardEntrySimple> entries;
    entries.reserve(page.data.size());
    for (const ControlBoardEntrySimpleDbDTO &entry : page.data)
        entries.append(ControlBoardEntrySimple::fromDTO(entry));
    co_return entries;
}

QCoro::Task<ControlBoardEntry> ControlBoardEntryService::findOne(qint64 id)
{
    qCDebug(lcControlBoardEntryService) << "Finding control board entry with id:" << id;
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline();
    const ControlBoardEntryDbDTO entry = co_await repository.findOne(id);
    co_return ControlBoardEntry::fromDTO(entry);
}

QCoro::Task<qint64> ControlBoardEntryService::create(ControlBoardEntry entry)
{
    const CreateControlBoardEntryDbRequest request = entry.toCreateDbRequest();
    const std::optional<QString> email = co_await serviceLocator().get<AppService>().getCurrentUserEmail();
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline();
    const ControlBoardEntryDbDTO created = co_await repository.create(request, email);
    co_return created.id();
}

QCoro::Task<qint64> ControlBoardEntryService::update(ControlBoardEntry entry)
{
    const UpdateControlBoardEntryDbRequest request = entry.toUpdateDbRequest(); // throws before any database work
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline();
    const ControlBoardEntryDbDTO updated = co_await repository.update(request);
    co_return updated.id();
}

QCoro::Task<> ControlBoardEntryService::remove(qint64 id)
{
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline();
    co_await repository.remove(id);
}

QCoro::Task<> ControlBoardEntryService::pull()
{
    const ControlBoardEntryOfflineRepository offline = ControlBoardEntryRepository::offline();
    const std::optional<QDateTime> watermark = co_await offline.getLastSyncDate();
    const QList<ControlBoardEntrySimpleApiDTO> entries = co_await fetchPulledItems<ControlBoardEntrySimpleApiDTO>(
        ControlBoardEntryRepository::online(), watermark, &lcControlBoardEntryService(),
        QStringLiteral("Fetching control board entries page with offset: "));
    for (const ControlBoardEntrySimpleApiDTO &item : entries) {
        const QString documentId = item.fields().documentId;
        try {
            const ControlBoardEntryOnlineRepository online = ControlBoardEntryRepository::online();
            ControlBoardEntryApiDTO entry = co_await online.findOne(documentId);
            co_await pullOne(std::move(entry));
        } catch (const std::exception &error) {
            qCWarning(lcControlBoardEntryService).noquote()
                << QStringLiteral("Failed to pull control board entry ") + documentId + QStringLiteral(": ") +
                       QString::fromUtf8(error.what());
        }
    }
    co_await offline.updateServerSyncDate();
}

QCoro::Task<qint64> ControlBoardEntryService::pullOne(ControlBoardEntryApiDTO entry)
{
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Pulling user for entry ") + entry.fields().documentId;
    // The cloud is read first and everything written after in one transaction,
    // so that no transaction waits on the network and a failure stores nothing.
    const UserOnlineRepository users = UserRepository::online();
    const UserApiDTO user = co_await users.findOne(entry.fields().user.fields().documentId);
    const ControlBoardModelOnlineRepository models = ControlBoardModelRepository::online();
    const ControlBoardModelApiDTO model = co_await models.findOneByBoardId(entry.controlBoardModel().externalCode());

    AppDatabase &db = serviceLocator().get<AppDatabase>();
    QCoro::Task<qint64> stored = db.transaction([&db, entry, user, model](SqliteConnection &) {
        const qint64 userId = storeUser(db, user);
        const qint64 modelId = ControlBoardModelService::pullOne(db, model);
        const qint64 entryId = ControlBoardEntryOfflineRepository::existsFromServer(db, entry.fields().documentId)
                                   ? ControlBoardEntryOfflineRepository::updateFromServer(db, entry)
                                   : ControlBoardEntryOfflineRepository::createFromServer(db, entry);
        ControlBoardEntryOfflineRepository::linkUser(db, entryId, userId);
        ControlBoardEntryOfflineRepository::linkModel(db, entryId, modelId);
        return entryId;
    });
    co_return co_await std::move(stored);
}

QCoro::Task<> ControlBoardEntryService::upload()
{
    const ControlBoardEntryOfflineRepository offline = ControlBoardEntryRepository::offline();
    const QList<ControlBoardEntryDbDTO> rows = co_await offline.findAllToExport();
    QList<qint64> uploaded;
    for (const ControlBoardEntryDbDTO &row : rows) {
        try {
            co_await uploadOne(row);
            uploaded.append(row.id());
        } catch (const std::exception &error) {
            qCWarning(lcControlBoardEntryService).noquote()
                << QStringLiteral("Failed to upload control board entry with id %1: ").arg(row.id()) +
                       QString::fromUtf8(error.what());
        }
    }
    QStringList ids;
    for (const qint64 id : uploaded)
        ids.append(QString::number(id));
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Successfully uploaded control board entries: [") + ids.join(QStringLiteral(", ")) + u']';
    co_await offline.markAsExported(std::move(uploaded));
}

QCoro::Task<> ControlBoardEntryService::uploadOne(ControlBoardEntryDbDTO row)
{
    // Deleted before it ever reached the cloud: there is nothing to tell it, and
    // creating it there would bring it back, undeleted, with the next pull.
    if (!row.documentId() && row.isDeleted())
        co_return;
    const ControlBoardEntryOnlineRepository online = ControlBoardEntryRepository::online();
    ControlBoardEntryApiDTO answer;
    if (row.documentId())
        answer = co_await online.update(row.toApiUpdateRequest());
    else
        answer = co_await online.create(row.toApiCreateRequest());
    const ControlBoardEntryOfflineRepository offline = ControlBoardEntryRepository::offline();
    co_await offline.updateServerMetadata(row.id(), answer.id(), answer.fields().documentId);
}

} // namespace kelvora
