#include "core/database/app_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "core/database/board_entry_model_order.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/daos/control_board_model_dao.h"
#include "core/database/daos/file_dao.h"
#include "core/database/daos/gateway_dao.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/memory_type_dao.h"
#include "core/database/daos/remote_button_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/daos/user_dao.h"
#include "core/database/earlier_database_error.h"
#include "core/database/migrations/schema_migrations.h"
#include "core/database/pending_memory_writes.h"
#include "core/database/sqlite/sqlite_error.h"
#include "core/database/sync_ledger.h"
#include "core/database/trigram_search.h"
#include "core/utils/error_hooks.h"

Q_LOGGING_CATEGORY(lcAppDatabase, "kelvora.database", QtWarningMsg)

namespace kelvora {

namespace {

// SQLite's folder for temporary files is process-wide: set it once, before the
// first connection opens.
void setTemporaryDirectoryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QDir::tempPath();
        if (!temp.isEmpty() && !sqlite3_temp_directory)
            sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

// Indexes an earlier build made that others now stand in for: each would only slow writes.
const char *const kRetiredIndexes[] = {"control_board_entry_server_order", "remote_server_document_id"};

// Indexes the store queries need, kept apart from the versioned tables: table and statement.
std::vector<std::pair<QString, QString>> supportingIndexes()
{
    const QString serverOrder = QStringLiteral(
        "(CASE WHEN \"updated_at_server\" IS NULL THEN \"updated_at_local\" ELSE \"updated_at_server\" END DESC)");
    const auto index = [](const QString &name, const QString &table, const QString &columns) {
        return std::pair(table,
                         QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" %3").arg(name, table, columns));
    };
    return {
        index(QStringLiteral("memory_server_order"), QStringLiteral("memory"), serverOrder),
        // The entries list scans this in list order; with the name and the
        // deleted flag in it, a search skips the rows that do not match
        // without reading them from the table. The id comes before them so
        // that entries of equal times keep their order.
        index(QStringLiteral("control_board_entry_list_order"), QStringLiteral("control_board_entry"),
              serverOrder.chopped(1) + QStringLiteral(", \"id\", \"is_deleted\", \"name\")")),
        index(QStringLiteral("remote_code"), QStringLiteral("remote"), QStringLiteral("(\"code\")")),
        index(QStringLiteral("remote_button_remote_memory"), QStringLiteral("remote_button"),
              QStringLiteral("(\"remote\", \"memory\")")),
        index(QStringLiteral("memory_remote_relation_remote"), QStringLiteral("memory_remote_relation"),
              QStringLiteral("(\"remote\")")),
        index(QStringLiteral("file_path"), QStringLiteral("file"), QStringLiteral("(\"path\")")),
        // A pull looks every record up by its server document id.
        index(QStringLiteral("memory_server_document_id"), QStringLiteral("memory"),
              QStringLiteral("(\"server_document_id\")")),
        index(QStringLiteral("memory_type_server_document_id"), QStringLiteral("memory_type"),
              QStringLiteral("(\"server_document_id\")")),
        // Remotes are written here in bulk, before they have a document id:
        // left out, they cost the writes nothing, and "= ?" still finds the rest.
        index(QStringLiteral("remote_server_document_id_known"), QStringLiteral("remote"),
              QStringLiteral("(\"server_document_id\") WHERE \"server_document_id\" IS NOT NULL")),
        index(QStringLiteral("remote_button_server_document_id"), QStringLiteral("remote_button"),
              QStringLiteral("(\"server_document_id\")")),
        index(QStringLiteral("control_board_entry_server_document_id"), QStringLiteral("control_board_entry"),
              QStringLiteral("(\"server_document_id\")")),
        index(QStringLiteral("control_board_model_server_document_id"), QStringLiteral("control_board_model"),
              QStringLiteral("(\"server_document_id\")")),
    };
}

// How long the adoption waits for a program that holds the earlier file.
constexpr int adoptionBusyWaitMs = 2000;

EarlierDatabaseError::Reason reasonOf(int code)
{
    using Reason = EarlierDatabaseError::Reason;
    if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
        return Reason::interrupted;
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Reason::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Reason::locked;
    default:
        return Reason::unreadable;
    }
}

// The first problem quick_check finds in a copy, or none when it reads back whole.
std::optional<QString> damageIn(sqlite3 *copy)
{
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(copy, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(copy));
    std::optional<QString> damage;
    if (sqlite3_step(check) == SQLITE_ROW) {
        const QString verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        if (verdict != QLatin1String("ok"))
            damage = verdict;
    } else {
        damage = QString::fromUtf8(sqlite3_errmsg(copy));
    }
    sqlite3_finalize(check);
    return damage;
}

// Copies through SQLite rather than the file system, so that a journal left
// beside the source cannot leave the copy half-written. The source is opened
// read-only and only read: a write it did not finish is left for the earlier
// build to roll back. The copy appears under its name only once it is whole.
void copyDatabase(const QString &from, const QString &to)
{
    const QString partial = to + QStringLiteral(".partial");
    QFile::remove(partial);
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    const auto closeBoth = [&] {
        sqlite3_close_v2(target);
        sqlite3_close_v2(source);
        QFile::remove(partial);
    };
    // The earlier file's own problem, in SQLite's words for it.
    const auto refuse = [&](int code, const QString &detail) {
        closeBoth();
        throw EarlierDatabaseError(reasonOf(code), from, detail);
    };
    const auto sourceFailed = [&](int rc) {
        if (!source)
            refuse(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        refuse(sqlite3_extended_errcode(source), QString::fromUtf8(sqlite3_errmsg(source)));
    };
    // The copy's side: this build's folder.
    const auto targetFailed = [&](int rc) {
        const std::string message = "Cannot write the copy of the earlier build's database at " +
                                    partial.toStdString() + ": " +
                                    (target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
        closeBoth();
        throw SqliteError(rc, message);
    };

    int rc = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        sourceFailed(rc);
    sqlite3_extended_result_codes(source, 1);
    sqlite3_busy_timeout(source, adoptionBusyWaitMs);
    // A read transaction that has read the schema: a lock, a hot journal or a
    // damaged header shows here, on the source, before anything is copied.
    rc = sqlite3_exec(source, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        sourceFailed(rc);

    rc = sqlite3_open_v2(partial.toUtf8().constData(), &target,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        targetFailed(rc);
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup)
        targetFailed(sqlite3_errcode(target));
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            refuse(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        targetFailed(rc);
    }
    // Pages are copied as they are: a damaged page shows only when read.
    if (const std::optional<QString> damage = damageIn(target))
        refuse(SQLITE_CORRUPT, *damage);
    sqlite3_close_v2(target);
    target = nullptr;
    sqlite3_close_v2(source);
    source = nullptr;
    if (!QFile::rename(partial, to)) {
        QFile::remove(partial);
        throw std::runtime_error("Cannot put the copy of the earlier build's database at " + to.toStdString());
    }
}

// Taken by the worker's last job and by the destructor once the worker ended,
// so that a thread checker sees the one after the other: QThread::wait() on a
// thread that has already finished synchronises through no lock it can see.
std::mutex &closingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// After a job that changed rows, the search indexes take them in, a batch a
// job, queued behind what callers post meanwhile. Runs on the worker, whose
// own thread each database has, so the state is the thread's; the connection
// is gone once the database closes.
void scheduleIndexing(DatabaseMailbox &worker, std::unique_ptr<SqliteConnection> &connection)
{
    thread_local bool posted = false;
    thread_local qint64 changesSeen = -1;
    if (posted || !connection)
        return;
    const qint64 changes = sqlite3_total_changes64(connection->handle());
    if (changes == changesSeen)
        return;
    changesSeen = changes;
    try {
        if (!TrigramSearch::hasPending(*connection))
            return;
    } catch (const std::exception &error) {
        qCWarning(lcAppDatabase) << "Cannot read the rows waiting for the search indexes:" << error.what();
        return;
    }
    posted = true;
    worker.post([&worker, &connection] {
        posted = false;
        if (!connection)
            return; // closed
        try {
            TrigramSearch::indexPending(*connection, TrigramSearch::batchRows);
        } catch (const std::exception &error) {
            // The rows stay noted: the next write tries again, and searches scan meanwhile.
            qCWarning(lcAppDatabase) << "The search indexes could not take rows in:" << error.what();
            return;
        }
        scheduleIndexing(worker, connection);
    });
}

} // namespace

AppDatabase::AppDatabase(QString path, int schemaVersion, QObject *parent)
    : AppDatabase(std::move(path), schemaVersion, QString(), parent)
{
}

AppDatabase::AppDatabase(QString path, int schemaVersion, QString adoptFrom, QObject *parent)
    : QObject(parent), m_path(path.isEmpty() ? defaultPath() : std::move(path)), m_schemaVersion(schemaVersion),
      m_adoptFrom(std::move(adoptFrom)), m_thread(std::make_unique<QThread>()),
      m_toWorker(std::make_unique<DatabaseMailbox>())
{
    m_thread->setObjectName(QStringLiteral("AppDatabase"));
    m_toWorker->moveToThread(m_thread.get());
    m_thread->start();
}

AppDatabase::AppDatabase(BuildVariant variant, QObject *parent)
    : AppDatabase(defaultPath(variant), schemaVersionOf(variant),
                  variant == BuildVariant::current ? defaultPath(BuildVariant::previous) : QString(), parent)
{
    if (variant == BuildVariant::previous)
        m_takenOverBy = defaultPath(BuildVariant::current);
}

AppDatabase::~AppDatabase()
{
    // Queued behind every job already posted, so they finish first and no write is lost.
    m_toWorker->post([this] {
        std::lock_guard lock(closingMutex());
        m_connection.reset();
        QThread::currentThread()->quit();
    });
    m_thread->wait();
    {
        std::lock_guard lock(closingMutex());
    }
    m_toWorker.reset();
    // Their answers wait in the caller's mailbox and die with it. The callers
    // resume now with a failure, so their frames unwind; what they call on the
    // way out fails at once.
    m_closed = true;
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto &[id, waiter] : waiters) {
        waiter->closed = true;
        waiter->handle.resume();
    }
}

QString AppDatabase::defaultPath(BuildVariant variant)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(variant == BuildVariant::previous ? previousFileName : fileName);
}

int AppDatabase::schemaVersionOf(BuildVariant variant)
{
    return variant == BuildVariant::previous ? kPreviousSchemaVersion : kSchemaVersion;
}

SqliteConnection &AppDatabase::connection()
{
    if (!isWorkerThread())
        throw std::logic_error("The database connection is used outside its worker thread");
    openIfNeeded();
    return *m_connection;
}

void DatabaseMailbox::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    // Woken once the lock is let go: woken under it, the other thread would
    // run, find it taken and sleep, and letting go would wake it once more,
    // each time taking this thread's CPU. Every call takes the oldest job.
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void DatabaseMailbox::runNext()
{
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        work = std::move(m_queue.front());
        m_queue.pop_front();
    }
    work();
}

void AppDatabase::JobAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    AppDatabase *db = m_db;
    m_waiter = std::make_shared<Waiter>(Waiter{db->m_nextWaiter++, handle});
    db->m_waiters.emplace(m_waiter->id, m_waiter);
    db->m_toWorker->post([db, job = std::move(m_job), waiter = m_waiter]() {
        db->reopenIfWritableAgain();
        job();
        scheduleIndexing(*db->m_toWorker, db->m_connection);
        // Resumed on the caller's side, unless closing has resumed it already.
        db->m_toCaller.post([db, waiter] {
            if (db->m_waiters.erase(waiter->id))
                waiter->handle.resume();
        });
    });
}

void AppDatabase::JobAwaiter::await_resume() const
{
    if (!m_waiter || m_waiter->closed)
        throw DatabaseClosedError();
}

void AppDatabase::runDetachedJob(std::function<void(SqliteConnection &)> job)
{
    if (m_closed) {
        ErrorHooks::reportUncaught(std::make_exception_ptr(DatabaseClosedError()));
        return;
    }
    m_toWorker->post([this, job = std::move(job)]() {
        reopenIfWritableAgain();
        std::exception_ptr error;
        try {
            job(connection());
        } catch (...) {
            error = std::current_exception();
        }
        // Handed over whole once the handler is left, so that the caller's side
        // frees the error and this thread holds no reference to it.
        if (error)
            m_toCaller.post([error = std::move(error)] { ErrorHooks::reportUncaught(error); });
        scheduleIndexing(*m_toWorker, m_connection);
    });
}

void AppDatabase::openIfNeeded()
{
    if (m_openError)
        std::rethrow_exception(m_openError);
    if (m_connection)
        return;
    try {
        setTemporaryDirectoryOnce();
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Cannot create the database folder " + folder.toStdString());
        const bool adopting = !m_adoptFrom.isEmpty() && !QFileInfo::exists(m_path) && QFileInfo::exists(m_adoptFrom);
        if (adopting)
            copyDatabase(m_adoptFrom, m_path);
        auto connection = std::make_unique<SqliteConnection>(m_path);
        // A page cache of 16 MiB rather than SQLite's 2: a pull or a search
        // index batch touches more pages than that, and rereading them through
        // the system was a good part of their time.
        connection->exec(QStringLiteral("PRAGMA cache_size = -16384"));
        const int stored = connection->userVersion();
        if (stored == 0) {
            connection->transaction([&] {
                for (const TableDef &table : schemaTables(m_schemaVersion))
                    connection->exec(table.createStatement());
                connection->setUserVersion(m_schemaVersion);
            });
        } else if (stored > m_schemaVersion) {
            // This schema cannot know what the newer steps changed; writing its
            // version over theirs would leave tables it misreads, and the newer
            // build would run its steps over them again.
            throw NewerSchemaError(stored, m_schemaVersion);
        } else if (stored != m_schemaVersion) {
            upgradeSchema(*connection, stored, m_schemaVersion);
        }
        for (const auto &[table, index] : supportingIndexes()) {
            if (connection->hasTable(table))
                connection->exec(index);
        }
        for (const char *index : kRetiredIndexes)
            connection->exec(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(QLatin1String(index)));
        TrigramSearch::ensure(*connection);
        BoardEntryModelOrder::ensure(*connection);
        SyncLedger::ensure(*connection, m_takenOverBy);
        if (adopting)
            SyncLedger::noteTakeOver(*connection);
        PendingMemoryWrites::ensure(*connection);
        m_openedReadOnly = sqlite3_db_readonly(connection->handle(), "main") == 1;
        m_connection = std::move(connection);
    } catch (...) {
        m_openError = std::current_exception();
        throw;
    }
}

// Every write fails on a connection SQLite opened read-only, even once the file
// may be written: the next job after that opens the file again. Between jobs,
// so that no statement or transaction holds the old connection. An open that
// failed stays failed for the process (an upgrade is tried at the next start).
void AppDatabase::reopenIfWritableAgain()
{
    if (!m_connection || !m_openedReadOnly ||
        ::faccessat(AT_FDCWD, QFile::encodeName(m_path).constData(), W_OK, AT_EACCESS) != 0)
        return;
    qCInfo(lcAppDatabase) << "The database file may be written again; reopening" << m_path;
    m_connection.reset();
    m_openedReadOnly = false;
}

template <class Dao> Dao &AppDatabase::dao(std::unique_ptr<Dao> &slot, std::once_flag &flag)
{
    std::call_once(flag, [&] {
        slot = std::make_unique<Dao>(*this);
        slot->init();
    });
    return *slot;
}

ControlBoardDao &AppDatabase::controlBoardDao()
{
    return dao(m_controlBoardDao, m_controlBoardDaoOnce);
}
ControlBoardModelDao &AppDatabase::controlBoardModelDao()
{
    return dao(m_controlBoardModelDao, m_controlBoardModelDaoOnce);
}
GatewayDao &AppDatabase::gatewayDao()
{
    return dao(m_gatewayDao, m_gatewayDaoOnce);
}
MemoryDao &AppDatabase::memoryDao()
{
    return dao(m_memoryDao, m_memoryDaoOnce);
}
MemoryTypeDao &AppDatabase::memoryTypeDao()
{
    return dao(m_memoryTypeDao, m_memoryTypeDaoOnce);
}
RemoteDao &AppDatabase::remoteDao()
{
    return dao(m_remoteDao, m_remoteDaoOnce);
}
RemoteButtonDao &AppDatabase::remoteButtonDao()
{
    return dao(m_remoteButtonDao, m_remoteButtonDaoOnce);
}
UserDao &AppDatabase::userDao()
{
    return dao(m_userDao, m_userDaoOnce);
}
FileDao &AppDatabase::fileDao()
{
    return dao(m_fileDao, m_fileDaoOnce);
}

} // namespace kelvora
