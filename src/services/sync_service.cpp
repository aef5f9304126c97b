/*
 * Runs a full sync of the signed-in account: pulls each entity kind in a fixed order, uploads
 * memories and board entries, and checks firmware orphans. It then turns the ledger's notices and
 * the records that failed alone into one SyncReport. Only one run goes at a time: a caller in the
 * same session joins it, and a run from an earlier session is waited out. A counter raised at
 * every auth status change marks the session, and requireSameSession stops a run between steps
 * once the counter moves. A shared alive flag, cleared by the destructor, tells resumed coroutines
 * whether they may still touch the service.
 */
#include "services/sync_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "core/database/app_database.h"
#include "core/database/sync_ledger.h"
#include "core/exceptions/failures/local_database_failure.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "core/utils/crashlytics.h"
#include "core/utils/error_hooks.h"
#include "repositories/offline_database.h"
#include "services/app_service.h"
#include "services/auth_status_source.h"
#include "services/control_board_entry_service.h"
#include "services/control_board_model_service.h"
#include "services/firmware_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_service.h"
#include "services/user_service.h"

namespace kelvora {

// QtFatalMsg as the lowest enabled level keeps the debug and warning lines silent unless logging
// rules turn them on.
Q_LOGGING_CATEGORY(lcSyncService, "kelvora.sync", QtFatalMsg)

namespace {
// Logs the failure with its line and passes it on.
[[noreturn]] void logAndRethrow(const char *line, std::exception_ptr error)
{
    qCWarning(lcSyncService).noquote() << QLatin1String(line) + ErrorHooks::describe(error);
    std::rethrow_exception(error);
}

// A remote clash as MemoryDao notes it.
SyncReport::RemoteClash remoteClashOf(const SyncLedger::Notice &notice)
{
    using Clash = SyncReport::RemoteClash;
    // Invalid or non-object JSON gives an empty object: kind changedOnBoth, an empty remote and no
    // button lists.
    const QJsonObject values = QJsonDocument::fromJson(notice.reason.toUtf8()).object();
    const auto buttons = [&values](const char *key) -> std::optional<Clash::Buttons> {
        const QJsonValue value = values.value(QLatin1String(key));
        if (!value.isArray())
            return std::nullopt;
        Clash::Buttons list;
        // Each button is a two-element array, e.g. [[1, 2], [3, 4]] gives the pairs (1, 2) and (3,
        // 4); a missing key or a non-array gives no list at all, unlike an empty array.
        for (const QJsonValue &button : value.toArray())
            list.append({button.toArray().at(0).toInt(), button.toArray().at(1).toInt()});
        return list;
    };
    const QString kind = values.value(QStringLiteral("clash")).toString();
    // Any clash text other than the three named falls back to changedOnBoth.
    return {kind == u"deleted_here"        ? Clash::Kind::deletedHere
            : kind == u"deleted_elsewhere" ? Clash::Kind::deletedElsewhere
            : kind == u"replaced"          ? Clash::Kind::replacedElsewhere
                                           : Clash::Kind::changedOnBoth,
            notice.name, values.value(QStringLiteral("remote")).toString(), buttons("yours"), buttons("theirs")};
}
// A record and its changes as the stores note them: {"changes": [{"field",
// "value"}]}.
SyncReport::DeletionOverChange deletionOf(const SyncLedger::Notice &notice)
{
    SyncReport::DeletionOverChange deletion{notice.table, notice.name, {}};
    // A missing "changes" array leaves the change list empty.
    for (const QJsonValue &change :
         QJsonDocument::fromJson(notice.reason.toUtf8()).object().value(QStringLiteral("changes")).toArray())
        deletion.changes.append({change.toObject().value(QStringLiteral("field")).toString(),
                                 change.toObject().value(QStringLiteral("value")).toString()});
    return deletion;
}
// A refusal as the stores note it: its reason, or JSON with what the cloud
// holds of the fields refused.
SyncReport::Item refusedOf(const SyncLedger::Notice &notice)
{
    // Only a reason starting with '{' is parsed; one that parses to an empty object is shown as
    // plain text.
    const QJsonObject values =
        notice.reason.startsWith(u'{') ? QJsonDocument::fromJson(notice.reason.toUtf8()).object() : QJsonObject();
    if (values.isEmpty())
        return refusedItem(notice.table, notice.name, notice.reason);
    SyncReport::Item item = refusedItem(notice.table, notice.name, values.value(QStringLiteral("refusal")).toString());
    for (const QJsonValue &field : values.value(QStringLiteral("cloud")).toArray())
        item.cloudHas.append({field.toObject().value(QStringLiteral("field")).toString(),
                              field.toObject().value(QStringLiteral("value")).toString()});
    return item;
}
} // namespace

// The watch object is the connection's context, so the connection ends with the service. Without a
// session source the counter never moves, and no run is stopped for a session change.
SyncService::SyncService(Services services) : m_services(services), m_sessionWatch(std::make_unique<QObject>())
{
    // The sign-in service publishes at every sign-in, logout and expiry.
    if (m_services.session)
        QObject::connect(m_services.session, &AuthStatusSource::statusChanged, m_sessionWatch.get(),
                         [this] { ++m_sessionChanges; });
}

// Coroutines still suspended hold their own copy of m_alive and read false on resume, so they
// leave the service's members alone.
SyncService::~SyncService()
{
    *m_alive = false;
}

void SyncService::requireSameSession() const
{
    // Only a run in progress is checked; outside a run m_runSession is empty and this never
    // throws.
    if (m_runSession && *m_runSession != m_sessionChanges)
        throw UnknownFailure(QStringLiteral("The session changed during the sync; the run stopped"));
}

QCoro::Task<SyncReport> SyncService::syncAll(Audience audience)
{
    // A loop, because by the time an earlier session's run ends, another caller may already have
    // started a new one.
    while (m_running) {
        if (m_running->session == m_sessionChanges) {
            qCDebug(lcSyncService) << "Full sync already running; joining it";
            // A screen caller that joins marks the run as shown on screen, so addNotices takes the
            // notices instead of only peeking at them.
            if (audience == Audience::screen)
                m_running->onScreen = true;
            co_return co_await Join{m_running};
        }
        // The run of an earlier session stops at its next step; its outcome
        // is not this caller's.
        qCDebug(lcSyncService) << "Full sync of an earlier session running; waiting for its end";
        co_await Join{m_running, false};
    }
    // Set before the first suspension, so a second caller always sees it.
    const std::shared_ptr<Run> run = std::make_shared<Run>();
    run->session = m_sessionChanges;
    run->onScreen = audience == Audience::screen;
    m_running = run;
    // Copied so the flag can still be read after the await, even if the service is destroyed
    // meanwhile.
    const std::shared_ptr<const bool> alive = m_alive;
    try {
        run->report = co_await runPhases(run);
    } catch (...) {
        run->error = std::current_exception();
    }
    // The service is gone: its members are not touched, and no joined caller is resumed here.
    if (!*alive) {
        if (run->error)
            std::rethrow_exception(run->error);
        co_return SyncReport(run->report);
    }
    // Cleared before the joined callers resume, so one that loops sees no run and may start the
    // next.
    m_running.reset();
    run->finished = true;
    // exchange empties the list before any resume runs.
    for (std::coroutine_handle<> joined : std::exchange(run->joined, {}))
        joined.resume();
    if (run->error)
        std::rethrow_exception(run->error);
    // Each caller gets its own copy of the report.
    co_return SyncReport(run->report);
}

QCoro::Task<> SyncService::addNotices(SyncReport &report, QString account, bool onScreen) const
{
    // Without a database there is no ledger, so the report gets no notices.
    if (!m_services.database)
        co_return;
    // A timed run that keeps notices for a screen keeps the count of what it
    // sent with them, so that the screen's report counts it too.
    const int sent = report.sent;
    for (const SyncLedger::Notice &notice :
         co_await onAppDatabase(*m_services.database, [account, onScreen, sent](AppDatabase &db) {
             // On screen the notices are taken; a timed run only peeks at the new ones, in a
             // transaction with the sent count it keeps.
             if (onScreen)
                 return SyncLedger::takeNotices(db.connection(), account);
             return db.connection().transaction([&] {
                 QList<SyncLedger::Notice> notices = SyncLedger::peekNewNotices(db.connection(), account);
                 if (!notices.isEmpty() && sent > 0)
                     SyncLedger::keepSentCount(db.connection(), sent);
                 return notices;
             });
         })) {
        if (notice.kind == SyncLedger::NoticeKind::refused) {
            report.refused.append(refusedOf(notice));
        } else if (notice.kind == SyncLedger::NoticeKind::sent) {
            // Any reason not starting with '{' is read as a count: "3" adds 3 to report.sent, and
            // non-numeric text adds 0.
            if (notice.reason.startsWith(u'{'))
                // A record back on the cloud, its row shown again with its change.
                report.backOnCloud.append(deletionOf(notice));
            else
                // Sent by a timed run whose other notices this report shows.
                report.sent += notice.reason.toInt();
        } else if (notice.kind == SyncLedger::NoticeKind::deletionRefused) {
            report.deletionRefused.append(refusedItem(notice.table, notice.name, notice.reason));
        } else if (notice.kind == SyncLedger::NoticeKind::remoteClash) {
            report.remoteClashes.append(remoteClashOf(notice));
        } else if (notice.kind == SyncLedger::NoticeKind::conflict || notice.kind == SyncLedger::NoticeKind::replaced) {
            // Both kinds carry field, yours and theirs; only the list they go to differs.
            const QJsonObject values = QJsonDocument::fromJson(notice.reason.toUtf8()).object();
            (notice.kind == SyncLedger::NoticeKind::conflict ? report.conflicts : report.replaced)
                .append({notice.table, notice.name, values.value(QStringLiteral("field")).toString(),
                         values.value(QStringLiteral("yours")).toString(),
                         values.value(QStringLiteral("theirs")).toString()});
        } else if (notice.kind == SyncLedger::NoticeKind::deletedOverChange) {
            report.deletedOverChange.append(deletionOf(notice));
        } else if (notice.kind == SyncLedger::NoticeKind::changeDropped) {
            // Hidden as gone from the cloud, the change kept; or dropped.
            const bool kept =
                QJsonDocument::fromJson(notice.reason.toUtf8()).object().value(QStringLiteral("kept")).toBool();
            (kept ? report.goneFromCloud : report.changeDropped).append(deletionOf(notice));
        } else {
            // Every kind not matched above lands here as deleted elsewhere.
            report.deletedElsewhere.append({notice.table, notice.name});
        }
    }
}

QCoro::Task<> SyncService::noteRunAccount(QString account)
{
    const std::shared_ptr<const bool> alive = m_alive;
    // A file that cannot be written fails here first: by the file and the reason.
    try {
        co_await onAppDatabase(*m_services.database,
                               [account](AppDatabase &db) { SyncLedger::setRunAccount(db.connection(), account); });
    } catch (...) {
        // With the service gone, the error passes on unchanged, since m_services can no longer
        // give the file's path.
        if (!*alive)
            throw;
        // Errors that LocalDatabaseFailure::of recognizes get the file's path; any other error
        // passes on as it is.
        if (const std::optional<LocalDatabaseFailure> local =
                LocalDatabaseFailure::of(std::current_exception(), m_services.database->path()))
            throw *local;
        throw;
    }
}

QCoro::Task<SyncReport> SyncService::runPhases(std::shared_ptr<Run> run)
{
    const std::shared_ptr<const bool> alive = m_alive;
    qCDebug(lcSyncService) << "Starting full sync";
    // The session that requireSameSession compares against for the rest of the run.
    m_runSession = m_sessionChanges;
    // The clock in Services gives the start when set, else the system time in UTC; uploadAll
    // passes this start to both uploads.
    m_runStartedAt = m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
    co_await AppCrashlytics::instance().log(QStringLiteral("Full sync started"));
    // Cleared at each run start, since the pulls append to it.
    m_recordFailures.clear();
    SyncReport report;
    std::exception_ptr failure;
    try {
        // What the stores note during the run is this account's to be told.
        const QString account = (co_await m_services.app.getCurrentUserEmail()).value_or(QString());
        if (m_services.database)
            co_await noteRunAccount(account);
        co_await pullAll();
        const UploadOutcome uploaded = co_await uploadAll();
        report.sent = uploaded.sent;
        report.notSent = uploaded.notSent;
        co_await checkTasks();
        co_await addNotices(report, account, run->onScreen);
        // A failure without a table or name falls back to its kind and key, e.g. kind "remotes"
        // and a place on a page.
        for (const SyncRecordFailure &record : m_recordFailures)
            report.failedAlone.append({record.table.isEmpty() ? record.kind : record.table,
                                       record.name.isEmpty() ? record.key : record.name, record.reasonKey,
                                       record.reason});
    } catch (...) {
        failure = std::current_exception();
    }
    // The same guard as in syncAll: after destruction only the local outcome is used.
    if (!*alive) {
        if (failure)
            std::rethrow_exception(failure);
        co_return report;
    }
    // Reset before the crash log's await, so requireSameSession no longer checks this run.
    m_runSession.reset();
    m_runStartedAt = {};
    if (failure) {
        const QString text = QStringLiteral("Full sync failed: ") + ErrorHooks::describe(failure);
        qCWarning(lcSyncService).noquote() << text;
        co_await AppCrashlytics::instance().log(text);
        std::rethrow_exception(failure);
    }
    qCDebug(lcSyncService) << "Full sync completed";
    co_await AppCrashlytics::instance().log(QStringLiteral("Full sync completed"));
    co_return report;
}

QCoro::Task<> SyncService::pullAll()
{
    std::exception_ptr failure;
    try {
        // Memories and board entries are listed per account: each keeps its
        // own watermark, so a second account on the machine gets all of its own.
        const QString account = (co_await m_services.app.getCurrentUserEmail()).value_or(QString());
        // Checked before and after every pull, so any auth status change stops the run at the next
        // step.
        requireSameSession();
        m_recordFailures.append(co_await m_services.memoryTypes.pull());
        requireSameSession();
        m_recordFailures.append(co_await m_services.remotes.pull());
        requireSameSession();
        m_recordFailures.append(co_await m_services.controlBoardModels.pull());
        requireSameSession();
        // Memories come after remotes, whose store leaves some records for the memories' pull.
        m_recordFailures.append(co_await m_services.memories.pull(account));
        requireSameSession();
        m_recordFailures.append(co_await m_services.controlBoardEntries.pull(account));
        requireSameSession();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logAndRethrow("Pull failed: ", failure);
}

QCoro::Task<UploadOutcome> SyncService::uploadAll()
{
    const std::shared_ptr<const bool> alive = m_alive;
    const User me = co_await m_services.users.findMe();
    // Outside the try below, so a session change here is not logged as an upload failure.
    requireSameSession();
    // Without cloud access nothing is sent, and the outcome counts zero.
    if (!me.hasCloud) {
        qCDebug(lcSyncService) << "User has no cloud access; skipping upload";
        co_return UploadOutcome{};
    }
    // The run's start when set, else the clock in Services, else the system time in UTC.
    const QDateTime startedAt = m_runStartedAt.isValid() ? m_runStartedAt
                                : m_services.clock       ? m_services.clock()
                                                         : QDateTime::currentDateTimeUtc();
    UploadOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await m_services.memories.upload(me.id, startedAt);
        requireSameSession();
        const UploadOutcome entries = co_await m_services.controlBoardEntries.upload(me.id, startedAt);
        // Counts add up across both uploads.
        outcome.sent += entries.sent;
        outcome.notSent += entries.notSent;
        requireSameSession();
    } catch (...) {
        failure = std::current_exception();
    }
    // After destruction the raw error passes on, since the database path is out of reach.
    if (failure && !*alive)
        std::rethrow_exception(failure);
    // A write here (the ids a create got, the marks cleared) fails as the pull's do: by the
    // file and the reason, not as an unknown error.
    if (failure && m_services.database) {
        if (const std::optional<LocalDatabaseFailure> local =
                LocalDatabaseFailure::of(failure, m_services.database->path()))
            failure = std::make_exception_ptr(*local);
    }
    if (failure)
        logAndRethrow("Upload failed: ", failure);
    co_return outcome;
}

QCoro::Task<> SyncService::checkTasks()
{
    std::exception_ptr failure;
    try {
        // A single step; its failure is logged and ends the run like a pull's.
        co_await m_services.firmware.checkOrphans();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logAndRethrow("Check tasks failed: ", failure);
}

} // namespace kelvora
