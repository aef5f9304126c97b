#include "services/memory_service.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include "core/database/app_database.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/pending_memory_writes.h"
#include "core/database/sync_ledger.h"
#include "core/enums/enum_text.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/utils/error_hooks.h"
#include "models/db/requests/db_requests.h"
#include "models/entities/sync_report.h"
#include "repositories/memory_repository/memory_repository.h"
#include "repositories/offline_database.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_online_repository.h"
#include "repositories/remote_repository/remote_repository.h"
#include "services/content_key.h"
#include "services/entity_pull.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/upload_failures.h"
#include "services/upload_window.h"
#include "services/user_service.h"

namespace kelvora {

Q_LOGGING_CATEGORY(lcMemoryService, "kelvora.memories", QtFatalMsg)

namespace {

// Creates or updates each listed remote, replaces its buttons in this memory
// and links the memory to exactly those remotes. No list, or an empty one,
// keeps the links and buttons the memory has.
void saveRemotes(AppDatabase &db, qint64 memoryId, const std::optional<QList<Remote>> &remotes)
{
    if (!remotes || remotes->isEmpty())
        return;
    const QHash<qint64, QString> before = db.memoryDao().remotesSnapshot(memoryId);
    QList<qint64> linked;
    for (const Remote &remote : *remotes) {
        // A row marked deleted still counts as existing.
        const bool stored = remote.id && RemoteOfflineRepository::exists(db, *remote.id);
        const qint64 remoteId = stored ? RemoteService::update(db, remote) : RemoteService::create(db, remote);
        RemoteButtonRepository::deleteAllByRemoteAndMemory(db, remoteId, memoryId);
        for (const RemoteButton &button : remote.remoteButtons.value_or(QList<RemoteButton>()))
            RemoteButtonService::create(db, button, remoteId, memoryId);
        if (!linked.contains(remoteId))
            linked.append(remoteId);
    }
    MemoryOfflineRepository::linkRemotes(db, memoryId, linked);
    // Buttons are written anew at every save: only a remote whose link or
    // buttons really changed waits for upload, each on its own, so that a
    // pull meanwhile takes the cloud's version of the others.
    const QHash<qint64, QString> after = db.memoryDao().remotesSnapshot(memoryId);
    QList<qint64> changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.value(it.key()) != it.value())
            changed.append(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changed.append(it.key());
    }
    if (changed.isEmpty())
        return;
    std::sort(changed.begin(), changed.end());
    db.memoryDao().noteRemoteEdits(memoryId, changed, before);
}

// A remote's buttons as the memory dao compares them.
QString buttonsText(const std::optional<QList<RemoteButtonApiDTO>> &buttons)
{
    QList<std::pair<int, int>> pairs;
    for (const RemoteButtonApiDTO &button : buttons.value_or(QList<RemoteButtonApiDTO>()))
        pairs.append({button.fields().order, button.fields().channel});
    return MemoryDao::buttonsText(pairs);
}

// The buttons of each remote an upload sent inside the memory.
QHash<qint64, QString> sentButtons(const MemoryDbDTO &memory)
{
    QHash<qint64, QString> sent;
    for (const RemoteDbDTO &remote : memory.remoteRecords().value_or(QList<RemoteDbDTO>())) {
        QList<std::pair<int, int>> pairs;
        for (const RemoteButtonDbDTO &button : remote.buttons().value_or(QList<RemoteButtonDbDTO>()))
            pairs.append({button.order(), button.channel()});
        sent.insert(remote.id(), MemoryDao::buttonsText(pairs));
    }
    return sent;
}

// A pending write's memory as the receiver is to hold it: what the slots and
// the store need, the key bytes a slot was read with included. No password.
QString pendingText(const Memory &memory, bool lockChanged)
{
    QJsonArray remotes;
    for (const Remote &remote : memory.remotes.value_or(QList<Remote>())) {
        QJsonObject json{{QStringLiteral("name"), remote.name},
                         {QStringLiteral("code"), remote.code},
                         {QStringLiteral("type"), enumName(remote.type)}};
        if (remote.id)
            json.insert(QStringLiteral("id"), *remote.id);
        if (remote.counter)
            json.insert(QStringLiteral("counter"), *remote.counter);
        if (remote.slotKeys)
            json.insert(QStringLiteral("slotKeys"), QString::fromLatin1(remote.slotKeys->toHex()));
        if (remote.remoteButtons) {
            QJsonArray buttons;
            for (const RemoteButton &button : *remote.remoteButtons) {
                QJsonObject b{{QStringLiteral("order"), button.order}, {QStringLiteral("channel"), button.channel}};
                if (button.id)
                    b.insert(QStringLiteral("id"), *button.id);
                buttons.append(b);
            }
            json.insert(QStringLiteral("buttons"), buttons);
        }
        remotes.append(json);
    }
    QJsonObject json{{QStringLiteral("name"), memory.name},
                     {QStringLiteral("memoryType"), QJsonObject{{QStringLiteral("id"), memory.memoryType.id},
                                                                {QStringLiteral("size"), memory.memoryType.size},
                                                                {QStringLiteral("type"), memory.memoryType.type}}},
                     {QStringLiteral("user"), memory.user.id},
                     {QStringLiteral("isBlocked"), memory.isBlocked},
                     {QStringLiteral("lockChanged"), lockChanged}};
    if (memory.id)
        json.insert(QStringLiteral("id"), *memory.id);
    if (memory.address)
        json.insert(QStringLiteral("address"), *memory.address);
    if (memory.remotes)
        json.insert(QStringLiteral("remotes"), remotes);
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

std::optional<qint64> optionalId(const QJsonObject &json)
{
    return json.value(QStringLiteral("id")).isDouble()
               ? std::optional<qint64>(json.value(QStringLiteral("id")).toInteger())
               : std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Throws for a text that is no pending write: a broken record is none.
KeptMemoryWrite pendingMemory(const QString &text)
{
    const QJsonObject json = QJsonDocument::fromJson(text.toUtf8()).object();
    if (json.isEmpty())
        throw DbNotFoundFailure(QStringLiteral("The pending memory write does not read"));
    KeptMemoryWrite kept;
    // Kept before the lock choice was: a lock it chose is not known, so none is written again.
    kept.lockChanged = json.value(QStringLiteral("lockChanged")).toBool();
    Memory &memory = kept.memory;
    memory.id = optionalId(json);
    memory.name = json.value(QStringLiteral("name")).toString();
    memory.address = optionalText(json, "address");
    const QJsonObject type = json.value(QStringLiteral("memoryType")).toObject();
    memory.memoryType =
        MemoryType{type.value(QStringLiteral("id")).toInteger(), type.value(QStringLiteral("size")).toInt(),
                   type.value(QStringLiteral("type")).toString()};
    memory.user.id = json.value(QStringLiteral("user")).toInteger();
    memory.isBlocked = json.value(QStringLiteral("isBlocked")).toBool();
    if (json.contains(QStringLiteral("remotes"))) {
        QList<Remote> remotes;
        for (const QJsonValue &value : json.value(QStringLiteral("remotes")).toArray()) {
            const QJsonObject r = value.toObject();
            Remote remote;
            remote.id = optionalId(r);
            remote.name = r.value(QStringLiteral("name")).toString();
            remote.code = r.value(QStringLiteral("code")).toString();
            remote.counter = optionalText(r, "counter");
            remote.type = enumFromName<RemoteType>(r.value(QStringLiteral("type")).toString());
            if (const auto keys = optionalText(r, "slotKeys"))
                remote.slotKeys = QByteArray::fromHex(keys->toLatin1());
            if (r.contains(QStringLiteral("buttons"))) {
                QList<RemoteButton> buttons;
                for (const QJsonValue &b : r.value(QStringLiteral("buttons")).toArray()) {
                    RemoteButton button;
                    button.id = optionalId(b.toObject());
                    button.order = b.toObject().value(QStringLiteral("order")).toInt();
                    button.channel = b.toObject().value(QStringLiteral("channel")).toInt();
                    buttons.append(button);
                }
                remote.remoteButtons = buttons;
            }
            remotes.append(remote);
        }
        memory.remotes = remotes;
    }
    return kept;
}

// What the cloud's record shows of a remote sent with a memory's create:
// its code and its buttons in this memory.
QString remoteKey(const RemoteDTO &remote)
{
    QStringList buttons;
    for (const RemoteButtonDTO *button : remote.remoteButtons().value_or(QList<const RemoteButtonDTO *>()))
        buttons << QStringLiteral("%1/%2").arg(button->order()).arg(button->channel());
    buttons.sort();
    return ContentKey::folded(remote.code()) + u':' + buttons.join(u' ');
}

// What the cloud's record of a memory shows of the create that made it: a
// record and a row with equal keys are one memory.
QString createKey(const MemoryDTO &memory)
{
    QStringList remotes;
    for (const RemoteDTO *remote : memory.remotes().value_or(QList<const RemoteDTO *>()))
        remotes << remoteKey(*remote);
    remotes.sort();
    return QStringList{ContentKey::text(memory.name()), ContentKey::folded(memory.address().value_or(QString())),
                       memory.memoryType().documentId().value_or(QString()), ContentKey::folded(memory.user().email()),
                       remotes.join(u';')}
        .join(QChar(0x1d));
}

// A remote sent with a memory's create is known by that memory as well: one
// hand-held remote learnt into two receivers is two rows with one code.
QString sentRemoteKey(const QString &memoryKey, const RemoteDTO &remote)
{
    return memoryKey + QChar(0x1e) + remoteKey(remote);
}

// The remotes new to the cloud that go out inside the memory, each known by
// the memory (its create key, or its document id for an update): the record
// the cloud makes of one while the answer is lost is bound to the row sent.
// `asNew`: remotes whose records are gone, sent again without their ids.
void noteRemotesSent(AppDatabase &db, const MemoryDbDTO &memory, const QString &memoryKey,
                     const QSet<QString> &asNew = {})
{
    for (const RemoteDbDTO &remote : memory.remoteRecords().value_or(QList<RemoteDbDTO>())) {
        if (!remote.documentId() || asNew.contains(*remote.documentId()))
            SyncLedger::noteCreateSent(db.connection(), QLatin1String(RemoteData::tableName), remote.id(),
                                       sentRemoteKey(memoryKey, remote));
    }
}

// The record the cloud made of a create whose answer never came back: the row
// takes its ids instead of a copy being stored. When nothing changed since,
// the upload is done; else the row waits with all its values, to be sent as
// an update. Gives the row, or none.
std::optional<qint64> adoptSentCreate(AppDatabase &db, const MemoryApiDTO &record)
{
    const std::optional<qint64> row =
        SyncLedger::sentCreate(db.connection(), QLatin1String(MemoryData::tableName), createKey(record));
    if (!row)
        return std::nullopt;
    MemoryOfflineRepository::updateServerMetadata(db, *row, record.fields().id, record.fields().documentId, false);
    if (createKey(MemoryOfflineRepository::findOne(db, *row)) == createKey(record))
        MemoryOfflineRepository::markAsExported(db, {*row});
    return row;
}

// What an upload sends of a memory, without the server's ids: equal texts
// mean nothing changed that the cloud has not seen.
QString exportFingerprint(const MemoryDbDTO &memory)
{
    QStringList parts{memory.name(), memory.address().value_or(QStringLiteral("\x1f")),
                      QString::number(memory.isBlocked()), QString::number(memory.isDeleted()),
                      QString::number(memory.memoryType().id())};
    for (const RemoteDbDTO &remote : memory.remoteRecords().value_or(QList<RemoteDbDTO>())) {
        parts << QString::number(remote.id()) << remote.name() << remote.code()
              << remote.counter().value_or(QStringLiteral("\x1f")) << QString::number(int(remote.type()));
        for (const RemoteButtonDbDTO &button : remote.buttons().value_or(QList<RemoteButtonDbDTO>()))
            parts << QStringLiteral("%1/%2").arg(button.order()).arg(button.channel());
        parts << QStringLiteral("\x1e");
    }
    return parts.join(QChar(0x1d));
}

// The remotes and buttons sent inside a memory take the ids the server gave
// them, so the next pull matches them instead of adding them again. The
// answer lists them in the order they were sent; a remote is matched only
// when its code agrees, a button by its order.
void storeSentRemoteIds(AppDatabase &db, const MemoryDbDTO &sent, const MemoryApiDTO &answer)
{
    const QList<RemoteDbDTO> remotes = sent.remoteRecords().value_or(QList<RemoteDbDTO>());
    const QList<RemoteApiDTO> answered = answer.fields().remotes.value_or(QList<RemoteApiDTO>());
    for (qsizetype i = 0; i < remotes.size() && i < answered.size(); ++i) {
        const RemoteApiDTO::Fields &server = answered[i].fields();
        if (server.code != remotes[i].code())
            continue;
        RemoteOfflineRepository::updateServerMetadata(db, remotes[i].id(), server.id, server.documentId);
        const QList<RemoteButtonApiDTO> serverButtons = server.remoteButtons.value_or(QList<RemoteButtonApiDTO>());
        for (const RemoteButtonDbDTO &button : remotes[i].buttons().value_or(QList<RemoteButtonDbDTO>())) {
            const auto match =
                std::find_if(serverButtons.begin(), serverButtons.end(),
                             [&](const RemoteButtonApiDTO &b) { return b.fields().order == button.order(); });
            if (match != serverButtons.end())
                RemoteButtonRepository::updateServerMetadata(db, button.id(), match->fields().id,
                                                             match->fields().documentId);
        }
    }
}

QCoro::Task<FindAllResponse<MemorySimpleApiDTO>> listPage(ApiClient *client, FindAllRequest request)
{
    co_return co_await MemoryRepository::online(*client).findAllKeepingGood(std::move(request));
}

QCoro::Task<FindAllResponse<RemoteApiDTO>> listRemotes(ApiClient *client, FindAllRequest request)
{
    co_return co_await RemoteOnlineRepository(*client).findAllKeepingGood(std::move(request));
}

// The list shows memories without their remotes: each is read in full.
QCoro::Task<MemoryApiDTO> fetchOne(ApiClient *client, MemorySimpleApiDTO item)
{
    co_return co_await MemoryRepository::online(*client).findOne(item.fields().documentId);
}

QCoro::Task<MemoryApiDTO> readBack(ApiClient *client, QString documentId)
{
    co_return co_await MemoryRepository::online(*client).findOne(std::move(documentId));
}

void storeOne(AppDatabase &db, const MemoryApiDTO &memory)
{
    MemoryService::pullOne(db, memory);
}

// A marked row read for the upload, with what it sent; no memory and no
// error for another local user's row.
struct QueuedMemory {
    std::optional<MemoryDbDTO> memory;
    std::optional<QString> documentId;
    bool withRemotes = false;
    QSet<QString> remotesAsNew;
    QString sent;
    std::exception_ptr error;
};

// The remotes the memory's request names by their document ids.
QSet<QString> remotesNamed(const QueuedMemory &item)
{
    QSet<QString> named;
    if (!item.memory || (item.memory->documentId() && !item.withRemotes))
        return named;
    for (const RemoteDbDTO &remote : item.memory->remoteRecords().value_or(QList<RemoteDbDTO>())) {
        if (remote.documentId())
            named.insert(*remote.documentId());
    }
    return named;
}

// Reads a batch's rows and notes their creates in one transaction, before any
// of them leaves: a record the cloud makes of one whose answer is lost is
// matched by this, not stored a second time.
QCoro::Task<QList<QueuedMemory>> queueBatch(std::shared_ptr<AppDatabase> database, QList<MemorySimpleDbDTO> batch,
                                            qint64 ownerId)
{
    QList<QueuedMemory> queued(batch.size());
    try {
        queued = co_await onAppDatabase(*database, [batch, ownerId](AppDatabase &db) {
            QList<QueuedMemory> read(batch.size());
            db.connection().transaction([&] {
                for (qsizetype i = 0; i < batch.size(); ++i) {
                    QueuedMemory &item = read[i];
                    try {
                        db.connection().transaction([&] {
                            MemoryDbDTO memory = MemoryOfflineRepository::findOne(db, batch[i].id());
                            // Another local user's memory is never sent under this account.
                            if (memory.user().id() != ownerId)
                                return;
                            item.documentId = memory.documentId();
                            item.withRemotes = db.memoryDao().remotesChangedHere(memory.id());
                            item.sent = exportFingerprint(memory);
                            if (!memory.documentId()) {
                                const QString key = createKey(memory);
                                SyncLedger::noteCreateSent(db.connection(), QLatin1String(MemoryData::tableName),
                                                           memory.id(), key);
                                noteRemotesSent(db, memory, key);
                            } else {
                                if (item.withRemotes && memory.remoteRecords())
                                    noteRemotesSent(db, memory, *memory.documentId());
                                db.memoryDao().noteSending(memory.id(), item.withRemotes && memory.remoteRecords()
                                                                            ? sentButtons(memory)
                                                                            : QHash<qint64, QString>());
                            }
                            item.memory = std::move(memory);
                        });
                    } catch (...) {
                        item.memory.reset();
                        item.error = std::current_exception();
                    }
                }
            });
            return read;
        });
    } catch (...) {
        // Nothing of the batch was noted: none of it leaves.
        for (QueuedMemory &item : queued)
            item.error = std::current_exception();
    }
    co_return queued;
}

void sendAsNew(std::optional<QList<UpsertRemoteApiRequest>> &remotes, const QSet<QString> &asNew)
{
    if (!remotes)
        return;
    for (UpsertRemoteApiRequest &remote : *remotes) {
        if (remote.id && asNew.contains(*remote.id))
            remote.id.reset();
    }
}

// Creates (no document id yet) or updates the memory on the server. An update
// carries the memory's type, and its remotes when they changed here: the list
// held here may lack remotes that another device added since. The remotes
// `asNew` go without their ids.
QCoro::Task<Answered<MemoryApiDTO>> sendOne(ApiClient *client, MemoryDbDTO memory, bool withRemotes,
                                            QSet<QString> asNew)
{
    if (!memory.documentId()) {
        CreateMemoryApiRequest request = memory.toCreateApiRequest();
        sendAsNew(request.remotes, asNew);
        co_return co_await MemoryRepository::online(*client).createDated(std::move(request));
    }
    UpdateMemoryApiRequest request = memory.toUpdateApiRequest();
    request.memoryType = memory.memoryType().documentId();
    if (withRemotes && memory.remoteRecords()) {
        request.remotes.emplace();
        for (const RemoteDbDTO &remote : *memory.remoteRecords())
            request.remotes->append(remote.toUpsertApiRequest());
        sendAsNew(request.remotes, asNew);
    }
    co_return co_await MemoryRepository::online(*client).updateDated(std::move(request));
}

// The server's ids for the rows, remotes and buttons the batch sent, in one
// transaction; a row that fails to take them fails alone. The mark is cleared
// after the whole run, for unchanged rows only.
QCoro::Task<> storeAnswers(std::shared_ptr<AppDatabase> database, QList<QueuedMemory> &queued,
                           const QList<qsizetype> &sending, const QList<UploadAnswer<Answered<MemoryApiDTO>>> &answers)
{
    QList<std::pair<MemoryDbDTO, MemoryApiDTO>> answered;
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        QueuedMemory &item = queued[sending[i]];
        if (answers[i].error)
            item.error = answers[i].error;
        else {
            answered.append({*item.memory, answers[i].answer->record});
            rows.append(sending[i]);
        }
    }
    if (answered.isEmpty())
        co_return;
    const QList<std::exception_ptr> errors = co_await writeBatch(
        *database, std::move(answered), [](AppDatabase &db, const std::pair<MemoryDbDTO, MemoryApiDTO> &item) {
            const auto &[memory, answer] = item;
            MemoryOfflineRepository::updateServerMetadata(db, memory.id(), answer.id(), answer.fields().documentId,
                                                          false);
            storeSentRemoteIds(db, memory, answer);
            db.memoryDao().noteRemotesSent(memory.id(), sentButtons(memory), answer.fields().updatedAt.micros);
            db.memoryDao().noteFieldsSent(memory.id(), answer.fields().updatedAt.micros);
            // The cloud took it: the record is there.
            SyncLedger::forgetAbsent(db.connection(), QLatin1String(MemoryData::tableName), {memory.id()});
        });
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (errors[i])
            queued[rows[i]].error = errors[i];
    }
}

// A remote whose record is gone from the cloud makes the create or update of
// every memory that names it fail with a 404 that names no remote. For a
// create, and an update whose read-back finds the memory, the remotes' whole
// list is walked once, and the remotes it does not name go again as new ones.
// A walk that fails or moves leaves the memories as they were answered.
QCoro::Task<> resendWithoutGoneRemotes(std::shared_ptr<AppDatabase> database, ApiClient *client,
                                       QList<QueuedMemory> &items)
{
    QList<qsizetype> refused;
    QList<qsizetype> updates;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].error && isNotFound(items[i].error) && !remotesNamed(items[i]).isEmpty()) {
            refused.append(i);
            if (items[i].documentId)
                updates.append(i);
        }
    }
    if (refused.isEmpty())
        co_return;
    const QList<UploadAnswer<MemoryApiDTO>> readBacks =
        co_await sendThroughWindow<MemoryApiDTO>(updates.size(), [client, &items, &updates](qsizetype i) {
            return readBack(client, *items[updates[i]].documentId);
        });
    QSet<QString> wanted;
    QList<qsizetype> tried;
    for (qsizetype i : refused) {
        const qsizetype update = updates.indexOf(i);
        if (update >= 0 && readBacks[update].error)
            continue;
        tried.append(i);
        wanted += remotesNamed(items[i]);
    }
    if (tried.isEmpty())
        co_return;
    const UploadFailures<RemoteApiDTO, RemoteApiDTO> remotes{
        .db = database.get(),
        .client = client,
        .category = &lcMemoryService,
        .dao = [](AppDatabase &db) -> DaoBase & { return db.remoteDao(); },
        .table = RemoteData::tableName,
        .kind = "remotes",
        .readBack = nullptr,
        .list = &listRemotes,
        .key = [](const RemoteApiDTO &item) { return item.fields().documentId; }};
    QSet<QString> listed;
    try {
        listed = (co_await remotes.listedAmong(wanted)).found;
    } catch (...) {
        qCWarning(lcMemoryService).noquote() << QStringLiteral("The list of remotes could not show which are gone: ") +
                                                    ErrorHooks::describe(std::current_exception());
        co_return;
    }
    QList<qsizetype> resending;
    QList<std::pair<MemoryDbDTO, QSet<QString>>> noted;
    for (qsizetype i : tried) {
        items[i].remotesAsNew = remotesNamed(items[i]) - listed;
        if (items[i].remotesAsNew.isEmpty())
            continue;
        resending.append(i);
        noted.append({*items[i].memory, items[i].remotesAsNew});
    }
    if (resending.isEmpty())
        co_return;
    qCWarning(lcMemoryService) << "Sending again as new" << wanted - listed << "which the cloud no longer lists";
    // Noted before they leave, as the first sending's were.
    try {
        co_await onAppDatabase(*database, [noted](AppDatabase &db) {
            db.connection().transaction([&] {
                for (const auto &[memory, asNew] : noted)
                    noteRemotesSent(db, memory, memory.documentId() ? *memory.documentId() : createKey(memory), asNew);
            });
        });
    } catch (...) {
        co_return;
    }
    const QList<UploadAnswer<Answered<MemoryApiDTO>>> answers =
        co_await sendThroughWindow<Answered<MemoryApiDTO>>(resending.size(), [client, &items, &resending](qsizetype i) {
            const QueuedMemory &item = items[resending[i]];
            return sendOne(client, *item.memory, item.withRemotes, item.remotesAsNew);
        });
    for (qsizetype i : resending)
        items[i].error = nullptr;
    co_await storeAnswers(database, items, resending, answers);
}

} // namespace

MemoryService::MemoryService(std::shared_ptr<AppDatabase> db, std::shared_ptr<ApiClient> client, MachineClock clock)
    : m_db(std::move(db)), m_client(std::move(client)), m_clock(std::move(clock))
{
}

QCoro::Task<QList<MemorySimple>> MemoryService::findAll(FindAllRequest request)
{
    qCDebug(lcMemoryService) << "Finding all memory with request: page" << request.offset;
    const auto page = co_await MemoryRepository::offline(*m_db).findAll(std::move(request));
    QList<MemorySimple> memories;
    memories.reserve(page.data.size());
    for (const MemorySimpleDbDTO &row : page.data)
        memories.append(MemorySimple::fromDTO(row));
    co_return memories;
}

QCoro::Task<Memory> MemoryService::findOne(qint64 id)
{
    qCDebug(lcMemoryService) << "Finding one memory with id:" << id;
    const MemoryDbDTO row = co_await MemoryRepository::offline(*m_db).findOne(id);
    co_return Memory::fromDTO(row);
}

qint64 MemoryService::create(AppDatabase &db, const Memory &memory)
{
    return db.connection().transaction([&] {
        const qint64 id = MemoryOfflineRepository::create(db, memory.toCreateDbRequest()).id();
        saveRemotes(db, id, memory.remotes);
        return id;
    });
}

qint64 MemoryService::update(AppDatabase &db, const Memory &memory, bool skipRemotes)
{
    if (!memory.id)
        throw DbNotFoundFailure(QStringLiteral("Memory id cannot be null for update operation."));
    return db.connection().transaction([&] {
        const qint64 id = MemoryOfflineRepository::update(db, memory.toUpdateDbRequest()).id();
        if (!skipRemotes)
            saveRemotes(db, id, memory.remotes);
        return id;
    });
}

QCoro::Task<qint64> MemoryService::create(Memory memory)
{
    return onAppDatabase(*m_db, [memory = std::move(memory)](AppDatabase &db) { return create(db, memory); });
}

QCoro::Task<qint64> MemoryService::update(Memory memory, bool skipRemotes)
{
    // Checked here too, so that the task fails before any job is posted.
    if (!memory.id)
        throw DbNotFoundFailure(QStringLiteral("Memory id cannot be null for update operation."));
    co_return co_await onAppDatabase(
        *m_db, [memory = std::move(memory), skipRemotes](AppDatabase &db) { return update(db, memory, skipRemotes); });
}

namespace {
// What of a remote reaches its slot: a name or an id does not.
bool sameInSlot(const Remote &a, const Remote &b)
{
    const auto buttons = [](const Remote &remote) {
        QList<QPair<int, int>> pairs;
        for (const RemoteButton &button : remote.remoteButtons.value_or(QList<RemoteButton>()))
            pairs.append({button.order, button.channel});
        return pairs;
    };
    return a.code == b.code && a.type == b.type && a.slotKeys == b.slotKeys && buttons(a) == buttons(b);
}
} // namespace

bool KeptMemoryWrite::writtenBy(const Memory &written, bool writtenLockChanged) const
{
    // Another memory with the same slots would settle this one, whose change is then never stored.
    if (!memory.id || written.id != memory.id)
        return false;
    const QList<Remote> kept = memory.remotes.value_or(QList<Remote>());
    const QList<Remote> now = written.remotes.value_or(QList<Remote>());
    if (written.memoryType.id != memory.memoryType.id || written.memoryType.size != memory.memoryType.size ||
        writtenLockChanged != lockChanged || (lockChanged && written.isBlocked != memory.isBlocked) ||
        kept.size() != now.size())
        return false;
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (!sameInSlot(kept.at(i), now.at(i)))
            return false;
    return true;
}

QCoro::Task<> MemoryService::keepPendingWrite(ConnectionType path, QString deviceId, QString account, Memory memory,
                                              bool lockChanged)
{
    return m_db->run([path = enumName(path), deviceId = std::move(deviceId), account = std::move(account),
                      text = pendingText(memory, lockChanged)](SqliteConnection &c) {
        PendingMemoryWrites::keep(c, path, deviceId, account, text);
    });
}

QCoro::Task<std::optional<KeptMemoryWrite>> MemoryService::pendingWrite(ConnectionType path, QString deviceId,
                                                                        QString account)
{
    const std::optional<PendingMemoryWrites::Kept> found =
        co_await m_db->run([path = enumName(path), deviceId = std::move(deviceId), account = std::move(account)](
                               SqliteConnection &c) { return PendingMemoryWrites::find(c, path, deviceId, account); });
    if (!found)
        co_return std::nullopt;
    try {
        KeptMemoryWrite kept = pendingMemory(found->memory);
        kept.writtenSince = found->writtenSince;
        co_return kept;
    } catch (const DbNotFoundFailure &) {
        // A record that does not read holds nothing to write again.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<KeptMemoryWrite>> MemoryService::pendingWriteAsNew(ConnectionType path, QString deviceId,
                                                                             QString account)
{
    std::optional<KeptMemoryWrite> kept = co_await pendingWrite(path, std::move(deviceId), std::move(account));
    if (!kept)
        co_return std::nullopt;
    Memory &memory = kept->memory;
    memory.id.reset();
    if (!memory.remotes)
        co_return kept;
    QList<qint64> ids;
    for (const Remote &remote : *memory.remotes) {
        if (remote.id)
            ids.append(*remote.id);
    }
    const QSet<qint64> live = co_await onAppDatabase(*m_db, [ids](AppDatabase &db) {
        QSet<qint64> found;
        for (qint64 id : ids) {
            const std::optional<RemoteData> row = db.remoteDao().findOneBy("id", id);
            if (row && !row->isDeleted)
                found.insert(id);
        }
        return found;
    });
    // Linked as it is, a deleted row would stay deleted under the new memory,
    // and its upload would name a record the cloud may no longer hold.
    for (Remote &remote : *memory.remotes) {
        if (!remote.id || live.contains(*remote.id))
            continue;
        remote.id.reset();
        if (remote.remoteButtons) {
            for (RemoteButton &button : *remote.remoteButtons)
                button.id.reset();
        }
    }
    co_return kept;
}

QCoro::Task<> MemoryService::forgetPendingWrite(ConnectionType path, QString deviceId, QString account)
{
    return m_db->run([path = enumName(path), deviceId = std::move(deviceId), account = std::move(account)](
                         SqliteConnection &c) { PendingMemoryWrites::forget(c, path, deviceId, account); });
}

QCoro::Task<qint64> MemoryService::storeWritten(ConnectionType path, QString deviceId, QString account, Memory memory)
{
    co_return co_await onAppDatabase(*m_db, [path = enumName(path), deviceId = std::move(deviceId),
                                             account = std::move(account),
                                             memory = std::move(memory)](AppDatabase &db) {
        return db.connection().transaction([&] {
            const qint64 id = memory.id ? update(db, memory, false) : create(db, memory);
            PendingMemoryWrites::forget(db.connection(), path, deviceId, account);
            PendingMemoryWrites::markWrittenSince(db.connection(), path, deviceId, account,
                                                  QDateTime::currentDateTimeUtc());
            return id;
        });
    });
}

QCoro::Task<bool> MemoryService::existsFromServer(QString documentId)
{
    return MemoryRepository::offline(*m_db).existsFromServer(std::move(documentId));
}

QCoro::Task<SyncRecordFailures> MemoryService::pull(QString account)
{
    const EntityPull<MemorySimpleApiDTO, MemoryApiDTO> pull{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcMemoryService,
        .dao = [](AppDatabase &db) -> DaoBase & { return db.memoryDao(); },
        .kind = "memories",
        .pageLine = "Fetching memory entries page with offset: ",
        .failureLine = "Failed to pull memory entry ",
        .list = &listPage,
        .fetch = &fetchOne,
        .store = &storeOne,
        .key = [](const MemorySimpleApiDTO &item) { return item.fields().documentId; },
        .table = MemoryData::tableName,
        .name = [](const MemorySimpleApiDTO &item) { return item.name(); },
        .account = std::move(account),
        .clock = m_clock};
    co_return co_await pull.run();
}

qint64 MemoryService::pullOne(AppDatabase &db, const MemoryApiDTO &memory)
{
    const MemoryApiDTO::Fields &record = memory.fields();
    const QList<RemoteApiDTO> remotes = record.remotes.value_or(QList<RemoteApiDTO>());
    return db.connection().transaction([&] {
        std::optional<qint64> local;
        if (const auto stored = db.memoryDao().findOneBy("server_document_id", record.documentId))
            local = stored->id;
        // Read before a matched create clears what waited of it.
        QList<std::pair<qint64, QString>> sentRemotes;
        if (!remotes.isEmpty())
            sentRemotes = SyncLedger::sentCreates(db.connection(), QLatin1String(RemoteData::tableName));
        if (!local)
            local = adoptSentCreate(db, memory);
        const qint64 typeId = MemoryTypeService::pullOne(db, record.memoryType);
        const qint64 userId = UserService::pullOne(db, record.user);
        const qint64 memoryId = local ? MemoryOfflineRepository::updateFromServer(db, memory, typeId)
                                      : MemoryOfflineRepository::createFromServer(db, memory, typeId, userId);
        // A remote whose link or buttons changed here and were not uploaded
        // yet stays as it is here: the upload sends it and the next pull
        // brings it back. Every other one is as the cloud lists it.
        const MemoryDao::RemotesHere here = local ? db.memoryDao().remotesHere(memoryId) : MemoryDao::RemotesHere{};
        const QString key = createKey(memory);
        QList<qint64> linked;
        QHash<qint64, QString> listed; // the cloud's buttons of each remote it lists
        for (const RemoteApiDTO &remote : remotes) {
            qint64 remoteId = 0;
            // Sent inside this memory: the row sent takes the ids.
            const auto sent = std::find_if(sentRemotes.begin(), sentRemotes.end(), [&](const auto &row) {
                return here.linked.contains(row.first) && (row.second == sentRemoteKey(key, remote) ||
                                                           row.second == sentRemoteKey(record.documentId, remote));
            });
            if (sent != sentRemotes.end() &&
                !RemoteOfflineRepository::existsFromServer(db, remote.fields().documentId)) {
                RemoteOfflineRepository::updateServerMetadata(db, sent->first, remote.fields().id,
                                                              remote.fields().documentId);
                remoteId = RemoteOfflineRepository::updateFromServer(db, remote);
                sentRemotes.erase(sent);
            } else {
                remoteId = RemoteService::pullOne(db, remote);
            }
            const QString theirs = buttonsText(remote.fields().remoteButtons);
            listed.insert(remoteId, theirs);
            if (here.keeps(remoteId) && (here.all || db.memoryDao().settleRemoteHere(memoryId, remoteId, theirs))) {
                if (here.linked.contains(remoteId) && !linked.contains(remoteId))
                    linked.append(remoteId);
                continue;
            }
            if (local)
                RemoteButtonRepository::deleteAllByRemoteAndMemory(db, remoteId, memoryId);
            RemoteButtonService::pullAll(db, remote.fields().remoteButtons.value_or(QList<RemoteButtonApiDTO>()),
                                         remoteId, memoryId);
            if (!linked.contains(remoteId))
                linked.append(remoteId);
        }
        if (local)
            db.memoryDao().settleRemotesSent(memoryId, record.updatedAt.micros, listed, record.isDeleted);
        if (here.all)
            return memoryId;
        // Changed here and not on the cloud: settled against its absence there.
        QList<qint64> taken;
        for (qint64 remoteId : here.touched) {
            if (!listed.contains(remoteId) && !db.memoryDao().settleRemoteHere(memoryId, remoteId, std::nullopt))
                taken.append(remoteId);
        }
        // Linked here and not on the cloud yet.
        for (qint64 remoteId : here.linked) {
            if (here.keeps(remoteId) && !taken.contains(remoteId) && !linked.contains(remoteId))
                linked.append(remoteId);
        }
        MemoryOfflineRepository::linkRemotes(db, memoryId, linked);
        return memoryId;
    });
}

QCoro::Task<qint64> MemoryService::pullOne(MemoryApiDTO memory)
{
    return onAppDatabase(*m_db, [memory = std::move(memory)](AppDatabase &db) { return pullOne(db, memory); });
}

QCoro::Task<UploadOutcome> MemoryService::upload(qint64 ownerId, QDateTime runStartedAt)
{
    const auto dao = [](AppDatabase &db) -> DaoBase & { return db.memoryDao(); };
    // A memory hidden because the cloud no longer held it, and held again
    // now, goes up with its change.
    const HiddenOnAbsence<MemoryApiDTO> hidden{.db = m_db.get(),
                                               .client = m_client.get(),
                                               .category = &lcMemoryService,
                                               .dao = dao,
                                               .table = MemoryData::tableName,
                                               .read = &readBack,
                                               .store = &storeOne};
    co_await hidden.readBack(ownerId, runStartedAt);
    const QList<MemorySimpleDbDTO> marked = co_await MemoryRepository::offline(*m_db).findAllToExport();
    QList<std::pair<qint64, QString>> uploaded;
    UploadOutcome outcome;
    QList<NotFoundRow> notFound;
    QList<Refusal> refusals;
    std::optional<qint64> cloudLead;
    QList<QueuedMemory> answered;
    for (qsizetype start = 0; start < marked.size(); start += kUploadBatchSize) {
        const QList<MemorySimpleDbDTO> batch = marked.mid(start, kUploadBatchSize);
        QList<QueuedMemory> queued = co_await queueBatch(m_db, batch, ownerId);
        QList<qsizetype> sending;
        for (qsizetype i = 0; i < queued.size(); ++i) {
            if (queued[i].memory && !queued[i].error)
                sending.append(i);
        }
        const QList<UploadAnswer<Answered<MemoryApiDTO>>> answers = co_await sendThroughWindow<Answered<MemoryApiDTO>>(
            sending.size(), [client = m_client.get(), &queued, &sending](qsizetype i) {
                const QueuedMemory &item = queued[sending[i]];
                return sendOne(client, *item.memory, item.withRemotes, {});
            });
        QList<std::optional<ServerTime>> before;
        for (qsizetype i : sending) {
            const MemoryDbDTO &memory = *queued[i].memory;
            before.append(memory.documentId() ? std::optional(memory.updatedAt()) : std::nullopt);
        }
        if (const std::optional<qint64> lead = cloudLeadOf(answers, before, m_clock()))
            cloudLead = std::max(cloudLead.value_or(*lead), *lead);
        co_await storeAnswers(m_db, queued, sending, answers);
        answered += queued;
    }
    co_await resendWithoutGoneRemotes(m_db, m_client.get(), answered);
    for (qsizetype i = 0; i < answered.size(); ++i) {
        const QueuedMemory &item = answered[i];
        const MemorySimpleDbDTO &row = marked[i];
        if (!item.memory && !item.error)
            continue; // another local user's
        if (!item.error) {
            uploaded.append({row.id(), item.sent});
            continue;
        }
        qCWarning(lcMemoryService).noquote()
            << QStringLiteral("Failed to upload memory with id %1: ").arg(row.id()) + ErrorHooks::describe(item.error);
        // Refused or not, what the user saved stays here, marked: it is
        // sent again at the next run.
        if (const std::optional<QString> reason = permanentRefusal(item.error))
            refusals.append({row.id(), row.name(), *reason});
        else if (isNotFound(item.error) && item.documentId)
            notFound.append({row.id(), row.name(), *item.documentId, item.error});
        else
            outcome.notSent.append(notSentItem(QLatin1String(MemoryData::tableName), row.name(), item.error));
    }
    const UploadFailures<MemoryApiDTO, MemorySimpleApiDTO> failures{
        .db = m_db.get(),
        .client = m_client.get(),
        .category = &lcMemoryService,
        .dao = dao,
        .table = MemoryData::tableName,
        .kind = "memories",
        .readBack = &readBack,
        .list = &listPage,
        .key = [](const MemorySimpleApiDTO &item) { return item.fields().documentId; }};
    outcome.notSent += co_await failures.settle(std::move(refusals), std::move(notFound), runStartedAt);
    co_await keepCloudLead(*m_db, cloudLead);
    QList<qint64> ids;
    for (const auto &[id, sent] : uploaded)
        ids.append(id);
    qCDebug(lcMemoryService) << "Successfully uploaded memory entries:" << ids;
    co_await onAppDatabase(*m_db, [uploaded](AppDatabase &db) {
        db.connection().transaction([&] {
            // A row edited while it was on its way keeps its mark, so the
            // edit goes with the next run.
            QList<qint64> unchanged;
            for (const auto &[id, sent] : uploaded) {
                // Deleted meanwhile: not found, so it stays marked.
                try {
                    if (exportFingerprint(MemoryOfflineRepository::findOne(db, id)) == sent)
                        unchanged.append(id);
                } catch (const DbNotFoundFailure &) {
                }
            }
            MemoryOfflineRepository::markAsExported(db, unchanged);
            db.memoryDao().settleRemotesNoneWaitsFor();
        });
    });
    outcome.sent = int(uploaded.size());
    co_return outcome;
}

} // namespace kelvora
