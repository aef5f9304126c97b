#include "services/control_board_entry_service.h"

#include <memory>
#include <optional>

#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/sync_ledger.h"
#include "core/network/api_client.h"
#include "core/utils/async_mutex.h"
#include "core/utils/error_hooks.h"
#include "models/entities/sync_report.h"
#include "repositories/control_board_entry_repository/control_board_entry_repository.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "repositories/offline_database.h"
#include "repositories/user_repository/user_repository.h"
#include "services/app_service.h"
#include "services/content_key.h"
#include "services/control_board_model_service.h"
#include "services/entity_pull.h"
#include "services/gateway_service.h"
#include "services/upload_failures.h"
#include "services/upload_window.h"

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

QCoro::Task<FindAllResponse<ControlBoardEntrySimpleApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await ControlBoardEntryRepository::online(*client).findAllKeepingGood(std::move(request));
}

QCoro::Task<ControlBoardEntryApiDTO> readBack(ApiClient *client, QString documentId)
{
    co_return co_await ControlBoardEntryRepository::online(*client).findOne(std::move(documentId));
}

// A pulled entry with its owner and its model, as the cloud gave them.
struct PulledEntry {
    ControlBoardEntryApiDTO entry;
    UserApiDTO user;
    ControlBoardModelApiDTO model;
};

// A record that many entries name, read from the cloud once per pull: the
// first entry that needs it reads it and the others wait for that read. A
// failed read is not kept, so the next entry reads it again and a passing
// fault costs only the entries it met.
template <class Value> class ReadOnce final {
public:
    template <class Read> QCoro::Task<Value> get(QString key, Read read)
    {
        std::shared_ptr<Slot> &known = m_slots[key];
        if (!known)
            known = std::make_shared<Slot>();
        const std::shared_ptr<Slot> slot = known;
        AsyncMutex::Guard turn = co_await slot->turn.lock();
        std::exception_ptr failure;
        if (!slot->value) {
            try {
                slot->value.emplace(co_await read());
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Released outside the handler: the next waiter runs from here.
        turn.release();
        if (failure)
            std::rethrow_exception(failure);
        co_return Value(*slot->value); // a copy: the next entry takes it too
    }

private:
    struct Slot {
        AsyncMutex turn;
        std::optional<Value> value;
    };
    QHash<QString, std::shared_ptr<Slot>> m_slots;
};

// The owners and models of one pull's entries: a few, each named by many.
struct PullLinks {
    ReadOnce<UserApiDTO> users;
    ReadOnce<ControlBoardModelApiDTO> models;
};

QCoro::Task<PulledEntry> fetchWithLinks(ApiClient *client, ControlBoardEntryApiDTO entry,
                                        std::shared_ptr<PullLinks> links)
{
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Pulling user for entry ") + entry.fields().documentId;
    const UserOnlineRepository users = UserRepository::online(*client);
    const QString userId = entry.fields().user.fields().documentId;
    const auto readUser = [users, userId] { return users.findOne(userId); };
    UserApiDTO user = links ? co_await links->users.get(userId, readUser) : co_await readUser();
    const ControlBoardModelOnlineRepository models = ControlBoardModelRepository::online(*client);
    const QString code = entry.controlBoardModel().externalCode();
    const auto readModel = [models, code] { return models.findOneByBoardId(code); };
    ControlBoardModelApiDTO model = links ? co_await links->models.get(code, readModel) : co_await readModel();
    co_return PulledEntry{std::move(entry), std::move(user), std::move(model)};
}

// The list shows entries without configuration: each is read in full.
QCoro::Task<PulledEntry> fetchOne(ApiClient *client, ControlBoardEntrySimpleApiDTO item,
                                  std::shared_ptr<PullLinks> links)
{
    ControlBoardEntryApiDTO entry =
        co_await ControlBoardEntryRepository::online(*client).findOne(item.fields().documentId);
    co_return co_await fetchWithLinks(client, std::move(entry), std::move(links));
}

// An entry read whole, with its owner and its model.
QCoro::Task<PulledEntry> fetchLinked(ApiClient *client, QString documentId)
{
    ControlBoardEntryApiDTO entry =
        co_await ControlBoardEntryRepository::online(*client).findOne(std::move(documentId));
    co_return co_await fetchWithLinks(client, std::move(entry), nullptr);
}

// What the cloud's record of an entry shows of the create that made it: a
// record and a row with equal keys are one entry.
QString createKey(const ControlBoardEntryDTO &entry)
{
    using namespace ContentKey;
    return QStringList{
        text(entry.name()),          folded(entry.address()),       folded(entry.controlBoardModel().externalCode()),
        text(entry.configuration()), text(entry.firmwareVersion()), folded(entry.user().email())}
        .join(QChar(0x1d));
}

// The record the cloud made of a create whose answer never came back: the row
// takes its ids instead of a copy being stored. When nothing changed since,
// the upload is done; else the row waits with all its values, to be sent as
// an update. Gives whether a row took them.
bool adoptSentCreate(AppDatabase &db, const ControlBoardEntryApiDTO &record)
{
    const std::optional<qint64> row =
        SyncLedger::sentCreate(db.connection(), QLatin1String(ControlBoardEntryData::tableName), createKey(record));
    if (!row)
        return false;
    db.controlBoardDao().updateServerMetadata(*row, record.id(), record.fields().documentId);
    if (createKey(ControlBoardEntryOfflineRepository::findOne(db, *row)) == createKey(record))
        ControlBoardEntryOfflineRepository::markAsExported(db, {*row});
    return true;
}

qint64 storeWithLinks(AppDatabase &db, const PulledEntry &pulled, BuildVariant variant)
{
    return db.connection().transaction([&] {
        const qint64 userId = storeUser(db, pulled.user);
        const qint64 modelId = ControlBoardModelService::pullOne(db, pulled.model);
        const QString &documentId = pulled.entry.fields().documentId;
        const bool stored =
            ControlBoardEntryOfflineRepository::existsFromServer(db, documentId) || adoptSentCreate(db, pulled.entry);
        const qint64 entryId = stored ? ControlBoardEntryOfflineRepository::updateFromServer(db, pulled.entry)
                                      : ControlBoardEntryOfflineRepository::createFromServer(db, pulled.entry);
        ControlBoardEntryOfflineRepository::linkUser(db, entryId, userId);
        ControlBoardEntryOfflineRepository::linkModel(db, entryId, modelId);
        if (variant == BuildVariant::previous) {
            // The entry keeps only the gateway the server names now; one it no
            // longer names is gone until the gateway list stores it again.
            GatewayService::deleteAllByControlBoardEntry(db, entryId);
            if (const auto &gateway = pulled.entry.fields().gateway) {
                const qint64 gatewayId = GatewayService::pullOne(db, previous::GatewayRelationApiDTO::from(*gateway));
                GatewayService::linkControlBoardEntry(db, gatewayId, entryId);
            }
        }
        return entryId;
    });
}

void storeOne(AppDatabase &db, const PulledEntry &pulled)
{
    storeWithLinks(db, pulled, BuildVariant::current);
}

void storeOneWithGateway(AppDatabase &db, const PulledEntry &pulled)
{
    storeWithLinks(db, pulled, BuildVariant::previous);
}

// Notes a batch's creates and the values of its updates in one transaction,
// before any of them leaves: a record the cloud makes of one whose answer is
// lost is matched by this, not stored a second time, and the values it holds
// are known as this machine's. Gives each row's failure, or null.
QCoro::Task<QList<std::exception_ptr>> noteCreates(std::shared_ptr<AppDatabase> database,
                                                   QList<ControlBoardEntryDbDTO> batch)
{
    co_return co_await writeBatch(*database, std::move(batch), [](AppDatabase &db, const ControlBoardEntryDbDTO &row) {
        if (!row.documentId() && !row.isDeleted())
            SyncLedger::noteCreateSent(db.connection(), QLatin1String(ControlBoardEntryData::tableName), row.id(),
                                       createKey(row));
        else if (row.documentId())
            db.controlBoardDao().noteSending(row.id());
    });
}

QCoro::Task<Answered<ControlBoardEntryApiDTO>> sendOne(ApiClient *client, ControlBoardEntryDbDTO row)
{
    const ControlBoardEntryOnlineRepository online = ControlBoardEntryRepository::online(*client);
    if (row.documentId())
        co_return co_await online.updateDated(row.toApiUpdateRequest());
    co_return co_await online.createDated(row.toApiCreateRequest());
}

// The server's ids for the rows the batch sent, in one transaction; a row that
// fails to take them fails alone.
QCoro::Task<> storeAnswers(std::shared_ptr<AppDatabase> database, const QList<ControlBoardEntryDbDTO> &batch,
                           const QList<qsizetype> &sending,
                           const QList<UploadAnswer<Answered<ControlBoardEntryApiDTO>>> &answers,
                           QList<std::exception_ptr> &errors)
{
    QList<std::pair<qint64, ControlBoardEntryApiDTO>> answered;
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (answers[i].error) {
            errors[sending[i]] = answers[i].error;
            continue;
        }
        answered.append({batch[sending[i]].id(), answers[i].answer->record});
        rows.append(sending[i]);
    }
    if (answered.isEmpty())
        co_return;
    const QList<std::exception_ptr> stored = co_await writeBatch(
        *database, std::move(answered), [](AppDatabase &db, const std::pair<qint64, ControlBoardEntryApiDTO> &item) {
            db.controlBoardDao().updateServerMetadata(item.first, item.second.id(), item.second.fields().documentId);
            db.controlBoardDao().noteFieldsSent(item.first, item.second.fields().updatedAt.micros);
            // The cloud took it: the record is there.
            SyncLedger::forgetAbsent(db.connection(), QLatin1String(ControlBoardEntryData::tableName), {item.first});
        });
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (stored[i])
            errors[rows[i]] = stored[i];
    }
}

// What an upload sends of an entry, without the server's ids.
QString exportFingerprint(const ControlBoardEntryDbDTO &entry)
{
    return QStringList{entry.name(),
                       entry.address(),
                       entry.configuration(),
                       entry.firmwareVersion(),
                       QString::number(entry.isDeleted()),
                       entry.controlBoardModel().externalCode()}
        .join(QChar(0x1d));
}

// A deletion the cloud refuses would hide for good a record that lives on
// there: it is given up, and the row shows again with the cloud's values,
// no longer sent, told once. Gives the refusals whose record could not be
// read or stored: kept as saved, as any refusal.
QCoro::Task<QList<Refusal>> giveUpDeletions(std::shared_ptr<AppDatabase> database, ApiClient *client,
                                            BuildVariant variant, QList<Refusal> refused,
                                            QList<ControlBoardEntryDbDTO> rows)
{
    QHash<qint64, QString> documentIds;
    for (const ControlBoardEntryDbDTO &row : rows)
        documentIds.insert(row.id(), row.documentId().value_or(QString()));
    const QList<UploadAnswer<PulledEntry>> read =
        co_await sendThroughWindow<PulledEntry>(refused.size(), [client, &refused, &documentIds](qsizetype i) {
            return fetchLinked(client, documentIds.value(refused[i].id));
        });
    QList<std::pair<Refusal, PulledEntry>> undone;
    QList<Refusal> kept;
    for (qsizetype i = 0; i < refused.size(); ++i) {
        if (read[i].answer) {
            undone.append({refused[i], *read[i].answer});
            continue;
        }
        // Without the cloud's values the row would show what it held when
        // deleted: it stays deleted, sent again and told as refused.
        qCWarning(lcControlBoardEntryService).noquote()
            << QStringLiteral("The cloud refused the deletion of control board entry %1 and could not be read: ")
                       .arg(refused[i].id) +
                   ErrorHooks::describe(read[i].error);
        kept.append(refused[i]);
    }
    const QList<std::exception_ptr> errors =
        co_await writeBatch(*database, undone, [variant](AppDatabase &db, const std::pair<Refusal, PulledEntry> &item) {
            const auto &[refusal, pulled] = item;
            const QString table = QLatin1String(ControlBoardEntryData::tableName);
            db.controlBoardDao().giveUpDeletion(refusal.id);
            // The deletion did not win over the other device's change after all.
            SyncLedger::dropNotices(db.connection(), SyncLedger::NoticeKind::deletedOverChange, table, refusal.id);
            storeWithLinks(db, pulled, variant);
            const QString name = ControlBoardEntryOfflineRepository::findOne(db, refusal.id).name();
            SyncLedger::addNotice(
                db.connection(), {0, SyncLedger::NoticeKind::deletionRefused, table, refusal.id, name, refusal.reason});
        });
    for (qsizetype i = 0; i < undone.size(); ++i) {
        if (errors[i])
            kept.append(undone[i].first);
    }
    co_return kept;
}

} // namespace

ControlBoardEntryService::ControlBoardEntryService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client,
                                                   std::shared_ptr<AppService> app, BuildVariant variant,
                                                   MachineClock clock)
    : m_db(std::move(db)), m_client(std::move(client)), m_app(std::move(app)), m_variant(variant),
      m_clock(std::move(clock))
{
}

QCoro::Task<QList<ControlBoardEntrySimple>> ControlBoardEntryService::findAll(FindAllRequest request)
{
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Finding all control board entries with request: ") + requestText(request);
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline(*m_db);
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
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline(*m_db);
    const ControlBoardEntryDbDTO entry = co_await repository.findOne(id);
    co_return ControlBoardEntry::fromDTO(entry);
}

QCoro::Task<qint64> ControlBoardEntryService::create(ControlBoardEntry entry)
{
    const CreateControlBoardEntryDbRequest request = entry.toCreateDbRequest();
    const std::optional<QString> email = co_await m_app->getCurrentUserEmail();
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline(*m_db);
    const ControlBoardEntryDbDTO created = co_await repository.create(request, email);
    co_return created.id();
}

QCoro::Task<qint64> ControlBoardEntryService::update(ControlBoardEntry entry)
{
    const UpdateControlBoardEntryDbRequest request = entry.toUpdateDbRequest(); // throws before any database work
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline(*m_db);
    const ControlBoardEntryDbDTO updated = co_await repository.update(request);
    co_return updated.id();
}

QCoro::Task<> ControlBoardEntryService::remove(qint64 id)
{
    const ControlBoardEntryOfflineRepository repository = ControlBoardEntryRepository::offline(*m_db);
    co_await repository.remove(id);
}

QCoro::Task<SyncRecordFailures> ControlBoardEntryService::pull(QString account)
{
    const EntityPull<ControlBoardEntrySimpleApiDTO, PulledEntry> pull{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcControlBoardEntryService,
        .dao = [](AppDatabase &db) -> DaoBase & { return db.controlBoardDao(); },
        .kind = "control board entries",
        .pageLine = "Fetching control board entries page with offset: ",
        .failureLine = "Failed to pull control board entry ",
        .list = &listPage,
        .fetch =
            [links = std::make_shared<PullLinks>()](ApiClient *client, ControlBoardEntrySimpleApiDTO item) {
                return fetchOne(client, std::move(item), links);
            },
        .store = m_variant == BuildVariant::previous ? &storeOneWithGateway : &storeOne,
        .key = [](const ControlBoardEntrySimpleApiDTO &item) { return item.fields().documentId; },
        .table = ControlBoardEntryData::tableName,
        .name = [](const ControlBoardEntrySimpleApiDTO &item) { return item.name(); },
        .account = std::move(account),
        .clock = m_clock};
    co_return co_await pull.run();
}

QCoro::Task<qint64> ControlBoardEntryService::pullOne(ControlBoardEntryApiDTO entry)
{
    // The cloud is read first and everything written after in one transaction,
    // so that no transaction waits on the network and a failure stores nothing.
    const PulledEntry pulled = co_await fetchWithLinks(m_client.get(), std::move(entry), nullptr);
    co_return co_await onAppDatabase(
        *m_db, [pulled, variant = m_variant](AppDatabase &db) { return storeWithLinks(db, pulled, variant); });
}

QCoro::Task<UploadOutcome> ControlBoardEntryService::upload(qint64 ownerId, QDateTime runStartedAt)
{
    const auto dao = [](AppDatabase &db) -> DaoBase & { return db.controlBoardDao(); };
    // An entry hidden because the cloud no longer held it, and held again
    // now, goes up with its change.
    const HiddenOnAbsence<PulledEntry> hidden{.db = m_db.get(),
                                              .client = m_client.get(),
                                              .category = &lcControlBoardEntryService,
                                              .dao = dao,
                                              .table = ControlBoardEntryData::tableName,
                                              .read = &fetchLinked,
                                              .store = m_variant == BuildVariant::previous ? &storeOneWithGateway
                                                                                           : &storeOne};
    co_await hidden.readBack(ownerId, runStartedAt);
    const ControlBoardEntryOfflineRepository offline = ControlBoardEntryRepository::offline(*m_db);
    QList<ControlBoardEntryDbDTO> rows = co_await offline.findAllToExport();
    // Another local user's entry is never sent under this account.
    rows.removeIf([ownerId](const ControlBoardEntryDbDTO &row) { return row.user().id() != ownerId; });
    QList<std::pair<qint64, QString>> uploaded;
    UploadOutcome outcome;
    QList<NotFoundRow> notFound;
    QList<Refusal> refusals;
    QList<Refusal> refusedDeletions;
    std::optional<qint64> cloudLead;
    for (qsizetype start = 0; start < rows.size(); start += kUploadBatchSize) {
        const QList<ControlBoardEntryDbDTO> batch = rows.mid(start, kUploadBatchSize);
        QList<std::exception_ptr> errors = co_await noteCreates(m_db, batch);
        // Deleted before it ever reached the cloud: there is nothing to tell it, and
        // creating it there would bring it back, undeleted, with the next pull.
        QList<qsizetype> sending;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!errors[i] && (batch[i].documentId() || !batch[i].isDeleted()))
                sending.append(i);
        }
        const QList<UploadAnswer<Answered<ControlBoardEntryApiDTO>>> answers =
            co_await sendThroughWindow<Answered<ControlBoardEntryApiDTO>>(
                sending.size(), [client = m_client.get(), &batch, &sending](qsizetype i) {
                    return sendOne(client, batch[sending[i]]);
                });
        QList<std::optional<ServerTime>> before;
        for (qsizetype i : sending)
            before.append(batch[i].documentId() ? std::optional(batch[i].updatedAt()) : std::nullopt);
        if (const std::optional<qint64> lead = cloudLeadOf(answers, before, m_clock()))
            cloudLead = std::max(cloudLead.value_or(*lead), *lead);
        co_await storeAnswers(m_db, batch, sending, answers, errors);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const ControlBoardEntryDbDTO &row = batch[i];
            if (!errors[i]) {
                uploaded.append({row.id(), exportFingerprint(row)});
                continue;
            }
            qCWarning(lcControlBoardEntryService).noquote()
                << QStringLiteral("Failed to upload control board entry with id %1: ").arg(row.id()) +
                       ErrorHooks::describe(errors[i]);
            // Refused or not, what the user saved stays here, marked: it is
            // sent again at the next run.
            if (const std::optional<QString> reason = permanentRefusal(errors[i]))
                (row.isDeleted() ? refusedDeletions : refusals).append({row.id(), row.name(), *reason});
            else if (isNotFound(errors[i]) && row.documentId())
                notFound.append({row.id(), row.name(), *row.documentId(), errors[i]});
            else
                outcome.notSent.append(
                    notSentItem(QLatin1String(ControlBoardEntryData::tableName), row.name(), errors[i]));
        }
    }
    const UploadFailures<ControlBoardEntryApiDTO, ControlBoardEntrySimpleApiDTO> failures{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcControlBoardEntryService,
        .dao = dao,
        .table = ControlBoardEntryData::tableName,
        .kind = "control board entries",
        .readBack = &readBack,
        .list = &listPage,
        .key = [](const ControlBoardEntrySimpleApiDTO &item) { return item.fields().documentId; }};
    refusals += co_await giveUpDeletions(m_db, m_client.get(), m_variant, std::move(refusedDeletions), rows);
    outcome.notSent += co_await failures.settle(std::move(refusals), std::move(notFound), runStartedAt);
    co_await keepCloudLead(*m_db, cloudLead);
    QStringList ids;
    for (const auto &[id, sent] : uploaded)
        ids.append(QString::number(id));
    qCDebug(lcControlBoardEntryService).noquote()
        << QStringLiteral("Successfully uploaded control board entries: [") + ids.join(QStringLiteral(", ")) + u']';
    AppDatabase &db = *m_db;
    co_await db.transaction([&db, uploaded](SqliteConnection &) {
        // An entry edited while it was on its way keeps its mark, so the edit
        // goes with the next run.
        QList<qint64> unchanged;
        for (const auto &[id, sent] : uploaded) {
            if (exportFingerprint(ControlBoardEntryOfflineRepository::findOne(db, id)) == sent)
                unchanged.append(id);
        }
        ControlBoardEntryOfflineRepository::markAsExported(db, unchanged);
        return 0;
    });
    outcome.sent = int(uploaded.size());
    co_return outcome;
}

} // namespace kelvora
