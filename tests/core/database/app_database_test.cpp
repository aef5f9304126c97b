/*
 * Tests the database wrapper AppDatabase against real SQLite files in each test's temporary
 * folder. It covers what a new or reopened file holds, and how files at unknown, older or newer
 * schema versions, foreign, locked or read-only files fail or recover. It also covers how
 * transactions nest, how closing ends waiting calls, and how the current build takes over the
 * previous build's file. Most checks hand a lambda to the database's worker through onWorker,
 * which returns its result while the caller's event loop keeps running, and inspect the file with
 * plain SQL. Constructing an AppDatabase leaves the file untouched; the first call opens, creates
 * or migrates it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

#include "core/database/app_database.h"
#include "core/database/board_entry_model_order.h"
#include "core/database/daos/control_board_dao.h"
#include "core/database/daos/control_board_model_dao.h"
#include "core/database/daos/memory_dao.h"
#include "core/database/daos/memory_type_dao.h"
#include "core/database/daos/remote_button_dao.h"
#include "core/database/daos/remote_dao.h"
#include "core/database/daos/user_dao.h"
#include "core/database/pending_memory_writes.h"
#include "core/database/sqlite/sqlite_error.h"
#include "core/database/sync_ledger.h"
#include "core/database/tables/row_records.h"
#include "core/database/tables/table_writer.h"
#include "core/database/trigram_search.h"
#include "support/database_support.h"
#include "support/read_only_file.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::runTask;
using test::scalar;

// Fixture helpers: open a database under the temporary folder, touch every store so its first-use
// setup runs, list the sync_status keys, and read a file's raw bytes for before and after
// comparisons.
class AppDatabaseTest : public test::KelvoraTest {
protected:
    // Only builds the object; the file is not opened until the first call on it, so a test can
    // still prepare the path after this returns.
    std::unique_ptr<AppDatabase> open(const QString &name = QStringLiteral("db.sqlite"))
    {
        return std::make_unique<AppDatabase>(tempPath(name));
    }
    // Calls each store accessor once. The first access of a store adds its sync_status row, so
    // calling this fills that table; only six of the nine stores add a key, as the first test
    // checks.
    static void useAllDaos(AppDatabase &db)
    {
        db.controlBoardDao();
        db.controlBoardModelDao();
        db.gatewayDao();
        db.memoryDao();
        db.memoryTypeDao();
        db.remoteDao();
        db.remoteButtonDao();
        db.userDao();
        db.fileDao();
    }
    // Runs on the worker and returns the entity keys sorted by name, so comparisons do not depend
    // on the order the stores were first used.
    static QStringList syncKeys(AppDatabase &db)
    {
        return onWorker(db, [](SqliteConnection &c) {
            QStringList keys;
            SqlQuery q(c, QStringLiteral("SELECT entity FROM sync_status ORDER BY entity"));
            while (q.next())
                keys << q.row().text(0);
            return keys;
        });
    }
    // Returns the whole file, or an empty array when it cannot be opened, so a file that is
    // missing compares equal to an empty one.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AppDatabaseTest, NewFileGetsEveryTableInOrderAtVersion16AndOneSyncRowPerKey)
{
    // The nested folders do not exist yet, so the first call must create them along with the file.
    const QString path = tempPath(QStringLiteral("nested/deeper/kelvora.sqlite"));
    {
        AppDatabase db(path);
        EXPECT_FALSE(QFile::exists(path)) << "the file is not touched before the first call";
        // The first thirteen names must be the versioned tables in exactly this order; the names
        // after them are checked only against the allowed side tables.
        const QStringList tables = onWorker(db, [](SqliteConnection &c) { return test::tableNames(c); });
        EXPECT_EQ(
            tables.mid(0, 13),
            (QStringList{"control_board_entry", "control_board_model", "user", "control_board_entry_user_relation",
                         "control_board_entry_model_relation", "sync_status", "gateways", "memory_type", "memory",
                         "remote", "remote_button", "memory_remote_relation", "file"}));
        // Then the search indexes, the entries of each model in list order, the
        // synchronisation's ledger and the memory writes kept until stored,
        // outside the versioned tables.
        for (const QString &table : tables.mid(13))
            EXPECT_TRUE(table.startsWith(QLatin1String(TrigramSearch::memoryNames)) ||
                        table.startsWith(QLatin1String(TrigramSearch::remoteCodes)) ||
                        table.startsWith(QLatin1String(TrigramSearch::boardEntryNames)) ||
                        table == QLatin1String(BoardEntryModelOrder::table) || table == u"sync_change" ||
                        table == u"sync_notice" || table == u"pending_memory_write" || table == u"sync_base" ||
                        table == u"sync_sent" || table == u"sync_refused" || table == u"sync_absent" ||
                        table == u"sync_read")
                << table.toStdString();
        // A file made by this build is stamped with the current schema version, 16.
        EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), 16);
        EXPECT_TRUE(syncKeys(db).isEmpty()) << "sync rows come with the first use of each store";

        useAllDaos(db);
        useAllDaos(db); // built once: init does not run again
        // Sorted as syncKeys returns them; gateways, users and files add no key.
        const QStringList expected{"control-board-models", "control-boards", "memories",
                                   "memory-types",         "remote-buttons", "remotes"};
        EXPECT_EQ(syncKeys(db), expected);
        // The accessor hands back the same store object each time, which is why the second
        // useAllDaos adds nothing.
        EXPECT_EQ(&db.memoryDao(), &db.memoryDao());
        // Marks every key row with one value, so the reopen below can show the rows were kept and
        // not reset.
        onWorker(db, [](SqliteConnection &c) {
            SqlQuery(c, QStringLiteral("UPDATE sync_status SET last_sync_server = 1700000000")).execute();
        });
    }
    // Reopening and touching the stores again must neither duplicate keys (still six) nor
    // overwrite the marked value (all six keep it).
    AppDatabase again(path);
    useAllDaos(again);
    EXPECT_EQ(syncKeys(again).size(), 6);
    EXPECT_EQ(onWorker(again,
                       [](SqliteConnection &c) {
                           return scalar(
                               c,
                               QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE last_sync_server = 1700000000"));
                       }),
              6);
}

// Eight calls are made before any has run, so all of them meet an unopened file at once; each must
// still find every table of a single finished setup, at least thirteen.
TEST_F(AppDatabaseTest, SeveralFirstCallsTogetherOpenOnce)
{
    auto db = open();
    // Every task is created first and awaited only afterwards, so none of them has run before the
    // last is queued.
    std::vector<QCoro::Task<qint64>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(db->run([](SqliteConnection &c) {
            return scalar(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
        }));
    for (auto &call : calls)
        EXPECT_GE(runTask(std::move(call)), 13);
}

// One file shape to reject: the user_version written into the file and the exact exception text
// expected for it.
struct BadVersionCase {
    int version;
    const char *message;
    int schemaVersion = kSchemaVersion; // of the build that opens the file
};

class AppDatabaseBadVersionTest : public AppDatabaseTest, public ::testing::WithParamInterface<BadVersionCase> {};

TEST_P(AppDatabaseBadVersionTest, FailsEveryCallAndLeavesFileUntouched)
{
    const QString path = tempPath(QStringLiteral("old.sqlite"));
    {
        // A bare connection writes a file with one unrelated table and the given version, and is
        // closed at the end of this scope before AppDatabase opens it.
        SqliteConnection raw(path);
        raw.exec(QStringLiteral("CREATE TABLE keep (x INTEGER)"));
        raw.setUserVersion(GetParam().version);
    }
    // Kept to show at the end that a refused open wrote nothing to the file.
    const QByteArray before = fileBytes(path);
    AppDatabase db(path, GetParam().schemaVersion);
    // Two attempts: the first failure is not remembered as an open file, and the second call fails
    // with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            onWorker(db, [](SqliteConnection &) { return 1; });
            FAIL() << "opening should fail";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), GetParam().message);
        }
    }
    EXPECT_EQ(fileBytes(path), before);
}

// Versions 1 and -3 have no migration path from either build's schema; 21 is newer than this
// build's 16; a file at 16 is newer than the previous build's 15.
INSTANTIATE_TEST_SUITE_P(Versions, AppDatabaseBadVersionTest,
                         ::testing::Values(BadVersionCase{1, "Unknown migration from 1"},
                                           BadVersionCase{-3, "Unknown migration from -3"},
                                           BadVersionCase{1, "Unknown migration from 1", kPreviousSchemaVersion},
                                           // no build writes its version over a newer one
                                           BadVersionCase{21,
                                                          "The database file is at schema version 21, newer than the "
                                                          "version 16 this build reads"},
                                           BadVersionCase{16,
                                                          "The database file is at schema version 16, newer than the "
                                                          "version 15 this build reads",
                                                          kPreviousSchemaVersion}));

// A file of an earlier build, without the table of the memory writes kept
// until stored, with one that did not note their account or one that did not
// note a whole write of the receiver since, opens and gains them, at either
// schema; a write kept before goes to the owner of its memory, and is then
// told of a whole write of its receiver under another account.
TEST_F(AppDatabaseTest, AFileWithoutTheKeptMemoryWritesOrTheirAccountOpensAndGainsThem)
{
    // none leaves the table absent; withoutAccount recreates it keyed by path and device only;
    // withoutWrittenSince recreates it with an account column but without the written-since
    // column.
    enum class Earlier { none, withoutAccount, withoutWrittenSince };
    // Its user field is 1, the id of the user row inserted below, whose email the migrated row
    // must then be filed under.
    const QString owned = QStringLiteral(R"({"name":"Garage","user":1})");
    const auto memoryOf = [](const std::optional<PendingMemoryWrites::Kept> &kept) {
        return kept ? std::optional<QString>(kept->memory) : std::nullopt;
    };
    // Both schemas are tried, with each of the three earlier shapes, on a separate file each time.
    for (const int version : {kSchemaVersion, kPreviousSchemaVersion}) {
        for (const Earlier earlier : {Earlier::none, Earlier::withoutAccount, Earlier::withoutWrittenSince}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(version).arg(int(earlier)).toStdString());
            const QString path = tempPath(QStringLiteral("earlier_%1_%2.sqlite").arg(version).arg(int(earlier)));
            {
                // A fresh file of this schema is made first, then reshaped into the earlier layout
                // before it is closed.
                AppDatabase db(path, version);
                onWorker(db, [&](SqliteConnection &c) {
                    // For Earlier::none, dropping the table is the whole change; the other cases
                    // recreate an older layout and leave one kept write in it.
                    c.exec(QStringLiteral("DROP TABLE pending_memory_write"));
                    if (earlier == Earlier::none)
                        return;
                    c.exec(QStringLiteral("INSERT INTO user (id, username, firstname, lastname, email, role) VALUES "
                                          "(1, 'ada', 'Ada', 'L', 'ada@example.com', 'technician')"));
                    if (earlier == Earlier::withoutAccount) {
                        c.exec(QStringLiteral(
                            "CREATE TABLE \"pending_memory_write\" (\"path\" TEXT NOT NULL, \"device_id\" TEXT NOT "
                            "NULL, \"memory\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY "
                            "(\"path\", \"device_id\"))"));
                        SqlQuery(c, QStringLiteral("INSERT INTO pending_memory_write (path, device_id, memory) VALUES "
                                                   "('internet', 'GW-7', ?)"))
                            .bindAll(owned)
                            .execute();
                        return;
                    }
                    c.exec(QStringLiteral(
                        "CREATE TABLE \"pending_memory_write\" (\"path\" TEXT NOT NULL, \"device_id\" TEXT NOT NULL, "
                        "\"account\" TEXT NOT NULL DEFAULT '', \"memory\" TEXT NOT NULL, \"created_at\" INTEGER NOT "
                        "NULL DEFAULT 0, PRIMARY KEY (\"path\", \"device_id\", \"account\"))"));
                    SqlQuery(c, QStringLiteral("INSERT INTO pending_memory_write (path, device_id, account, memory) "
                                               "VALUES ('internet', 'GW-7', 'ada@example.com', ?)"))
                        .bindAll(owned)
                        .execute();
                });
            }
            AppDatabase db(path, version);
            const QDateTime since = QDateTime::fromSecsSinceEpoch(1'700'000'000);
            const auto kept = onWorker(db, [&](SqliteConnection &c) {
                // A new kept write under the current columns proves the table was rebuilt usable,
                // whatever layout was there before.
                PendingMemoryWrites::keep(c, QStringLiteral("bluetooth"), QStringLiteral("AA:BB"),
                                          QStringLiteral("ada@example.com"), QStringLiteral("{}"));
                // A whole write of the same receiver by another account; the old kept write under
                // the first account must then carry this time as its writtenSince.
                PendingMemoryWrites::markWrittenSince(c, QStringLiteral("internet"), QStringLiteral("GW-7"),
                                                      QStringLiteral("bea@example.com"), since);
                return std::make_pair(PendingMemoryWrites::find(c, QStringLiteral("bluetooth"), QStringLiteral("AA:BB"),
                                                                QStringLiteral("ada@example.com")),
                                      PendingMemoryWrites::find(c, QStringLiteral("internet"), QStringLiteral("GW-7"),
                                                                QStringLiteral("ada@example.com")));
            });
            EXPECT_EQ(memoryOf(kept.first), std::optional<QString>(QStringLiteral("{}")));
            ASSERT_TRUE(kept.first);
            EXPECT_FALSE(kept.first->writtenSince);
            // Without an earlier table there was no old row to carry, so nothing is found;
            // otherwise the old row is found under its owner's account.
            EXPECT_EQ(memoryOf(kept.second), earlier != Earlier::none ? std::optional<QString>(owned) : std::nullopt);
            if (kept.second)
                EXPECT_EQ(kept.second->writtenSince, std::optional<QDateTime>(since));
            // The repair leaves user_version as it was, so the file stays at the schema it was
            // opened with.
            EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), version);
        }
    }
}

// The entries list's order index of an earlier build is replaced by the one
// that holds the names too; kept, it would make every entry write dearer.
TEST_F(AppDatabaseTest, EntriesListOrderIndexOfAnEarlierBuildIsReplaced)
{
    const QString path = tempPath(QStringLiteral("earlier-index.sqlite"));
    // Lists the explicitly created indexes on the entry table; `sql IS NOT NULL` leaves out the
    // automatic ones SQLite makes for UNIQUE and PRIMARY KEY constraints.
    const auto indexes = [](AppDatabase &db) {
        return onWorker(db, [](SqliteConnection &c) {
            return test::firstColumn(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                       "tbl_name = 'control_board_entry' AND sql IS NOT NULL "
                                                       "ORDER BY name"));
        });
    };
    {
        AppDatabase db(path);
        onWorker(db, [](SqliteConnection &c) {
            // Recreates the earlier build's order index under its old name in a file this build
            // made.
            c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS control_board_entry_server_order ON "
                                  "control_board_entry (CASE WHEN updated_at_server IS NULL THEN updated_at_local "
                                  "ELSE updated_at_server END DESC)"));
        });
    }
    AppDatabase db(path);
    // After reopening, only the two current indexes remain, so the old one was dropped on open.
    EXPECT_EQ(indexes(db), (QStringList{"control_board_entry_list_order", "control_board_entry_server_document_id"}));
}

// A file of either build without each model's list order of the entries (an
// earlier build made it) opens with it, holding the entries it already had.
TEST_F(AppDatabaseTest, AFileWithoutTheEntriesModelOrderOpensWithItFilled)
{
    // Run for both schemas, each on its own file.
    for (const int version : {kSchemaVersion, kPreviousSchemaVersion}) {
        SCOPED_TRACE(version);
        const QString path = tempPath(QStringLiteral("earlier_order_%1.sqlite").arg(version));
        {
            AppDatabase db(path, version);
            onWorker(db, [](SqliteConnection &c) {
                // The order table is dropped, then a model, an entry and their link are written
                // straight into the tables, so only the reopen can put the entry into the order.
                BoardEntryModelOrder::drop(c);
                const qint64 model = insertRow(c, ControlBoardModelCompanion::insert("B1", "{}", "M"));
                const qint64 entry = insertRow(c, ControlBoardEntryCompanion::insert("Gate", "Via 1"));
                insertRow(c, ControlBoardEntryModelRelationCompanion::insert(entry, model));
            });
        }
        AppDatabase db(path, version);
        // After the reopen the order table is present again.
        EXPECT_TRUE(onWorker(db, [](SqliteConnection &c) { return BoardEntryModelOrder::available(c); }));
        EXPECT_EQ(onWorker(db,
                           [](SqliteConnection &c) {
                               // The entry written before appears exactly once in it, so the
                               // rebuild filled it from the existing rows without duplicating
                               // them.
                               return scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE name = 'Gate'")
                                                    .arg(QLatin1String(BoardEntryModelOrder::table)));
                           }),
                  1);
        EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), version);
    }
}

// Remotes made here have no document id until their upload: the index that
// finds pulled ones by theirs leaves them out, so that writing them costs no
// index entry, and the full index of an earlier build goes. Lookups stay
// index searches either way.
TEST_F(AppDatabaseTest, RemoteLookupIndexesLeaveOutRowsWithoutDocumentIdAndStillServe)
{
    const QString path = tempPath(QStringLiteral("remote-lookups.sqlite"));
    {
        // An earlier build's index on every remote's document id, rows without one included.
        AppDatabase earlier(path);
        onWorker(earlier, [](SqliteConnection &c) {
            c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS remote_server_document_id ON remote "
                                  "(server_document_id)"));
        });
    }
    AppDatabase db(path);
    const QStringList fullIndexes = onWorker(db, [](SqliteConnection &c) {
        return test::firstColumn(c, QStringLiteral("SELECT l.name FROM pragma_index_list('remote') l, "
                                                   "pragma_index_info(l.name) i WHERE i.name = "
                                                   "'server_document_id' AND NOT l.partial"));
    });
    EXPECT_TRUE(fullIndexes.isEmpty()) << fullIndexes.join(u' ').toStdString();
    // For each lookup column, the query plan of the single-row lookup must be one step that
    // searches remote through an index rather than scanning it.
    for (const char *column : {"server_document_id", "code"}) {
        const QStringList plan = onWorker(db, [column](SqliteConnection &c) {
            QStringList details;
            SqlQuery query(c, QStringLiteral("EXPLAIN QUERY PLAN ") + findOneBySql("remote", column, false));
            while (query.next())
                details << query.row().text(3);
            return details;
        });
        ASSERT_EQ(plan.size(), 1) << column;
        EXPECT_TRUE(plan.first().startsWith(QStringLiteral("SEARCH remote USING INDEX"))) << plan.first().toStdString();
    }
}

// A lone surrogate (text cut in the middle of a pair) becomes U+FFFD and
// the character after it stays: it used to be merged into one with it.
TEST_F(AppDatabaseTest, TextsReadBackAsWritten)
{
    const struct {
        const char *what;
        QString written;
        QString read;
    } cases[] = {
        {"plain", QStringLiteral("Gate 7"), QStringLiteral("Gate 7")},
        {"accents and a pair", QStringLiteral("Cancello è \U0001F6AA"), QStringLiteral("Cancello è \U0001F6AA")},
        {"empty", QStringLiteral(""), QStringLiteral("")},
        {"null is empty text", QString(), QStringLiteral("")},
        {"lone surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b")},
    };
    // One database for all cases; each case writes a new row and reads only that row back by its
    // id.
    auto db = open();
    for (const auto &c : cases) {
        const QString read = onWorker(*db, [&c](SqliteConnection &connection) {
            // The text goes into the type column of a new memory_type row.
            const qint64 id = insertRow(connection, MemoryTypeCompanion::insert(1, c.written));
            SqlQuery query(connection, QStringLiteral("SELECT type FROM memory_type WHERE id = ?"));
            query.bindAll(id);
            query.next();
            // A stored NULL reads as "<null>", so the null case passes only if a null QString is
            // stored as empty text.
            return query.row().isNull(0) ? QStringLiteral("<null>") : query.row().text(0);
        });
        EXPECT_EQ(read, c.read) << c.what;
    }
}

TEST_F(AppDatabaseTest, FileThatIsNotADatabaseFailsClearlyAndStaysAsItWas)
{
    const QString path = tempPath(QStringLiteral("notes.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text repeated to give the file some size; its bytes are compared after the failed
    // open.
    f.write(QByteArray("These are my notes, not a database. ").repeated(40));
    f.close();
    const QByteArray before = fileBytes(path);
    AppDatabase db(path);
    try {
        onWorker(db, [](SqliteConnection &) { return 0; });
        FAIL() << "a foreign file must not open";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(AppDatabaseTest, LockedFileFailsClearlyAtFirstCall)
{
    const QString path = tempPath(QStringLiteral("locked.sqlite"));
    SqliteConnection holder(path);
    // A file already at version 16, so opening it needs no migration and the failure comes only
    // from the lock.
    holder.exec(QStringLiteral("CREATE TABLE t (x INTEGER); PRAGMA user_version = 16;"));
    // The holder's exclusive transaction keeps the file locked while AppDatabase makes its first
    // call.
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    AppDatabase db(path);
    try {
        onWorker(db, [](SqliteConnection &) { return 0; });
        FAIL() << "a locked file must not open";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    // Releases the lock before the holder goes out of scope.
    holder.exec(QStringLiteral("ROLLBACK"));
}

// A file that may not be written opens for reading, one written before this
// build without the side tables each open adds included, and takes writes,
// with those tables made, once it may be written again.
TEST_F(AppDatabaseTest, AFileReadOnlyAtOpenTakesWritesOnceItMayBeWrittenAgain)
{
    // Once with a file exactly as this build makes it, once with one missing the side tables,
    // triggers and column each open adds.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "written before this build" : "as this build made it");
        const QString name = QStringLiteral("read_only_%1.sqlite").arg(earlier);
        const QString path = tempPath(name);
        // The temporary AppDatabase from open(name) is destroyed at the end of this statement, so
        // the file is closed before it is made read-only.
        onWorker(*open(name), [earlier](SqliteConnection &c) {
            // Removes what an open would add, so the read-only open finds these missing and cannot
            // make them yet.
            if (earlier)
                c.exec(QStringLiteral("DROP TABLE pending_memory_write; DROP TRIGGER memory_sync_base_delete; "
                                      "DROP TRIGGER control_board_entry_sync_base_delete; DROP TRIGGER "
                                      "remote_sync_base_delete; DROP TABLE sync_base; ALTER TABLE sync_notice DROP "
                                      "COLUMN account;"));
            return 0;
        }); // created, closed
        test::ReadOnlyFile readOnly(path);
        // Where the system still lets the file be written, the read-only case cannot be tested.
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this system lets the test write any file";
        AppDatabase db(path);
        const auto write = [&] {
            onWorker(db, [](SqliteConnection &c) {
                c.exec(QStringLiteral("INSERT INTO sync_status (entity) VALUES ('written')"));
                return 0;
            });
        };
        EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), kSchemaVersion) << "it reads";
        // The lookup answers that nothing is kept, even in the earlier file where its table does
        // not exist yet.
        EXPECT_EQ(onWorker(db,
                           [](SqliteConnection &c) {
                               return PendingMemoryWrites::find(c, QStringLiteral("bluetooth"), QStringLiteral("AA"),
                                                                QStringLiteral("a@example.com"));
                           }),
                  std::nullopt);
        // Both attempts fail with SQLITE_READONLY as the primary code, so the first failure leaves
        // the database in the same state for the second.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                write();
                ADD_FAILURE() << "a read-only file took a write";
            } catch (const SqliteError &e) {
                EXPECT_EQ(e.primaryCode(), SQLITE_READONLY) << e.what();
            }
        }

        // Write permission comes back; the same AppDatabase must then take writes without being
        // reopened.
        readOnly.release();
        EXPECT_NO_THROW(write());
        EXPECT_EQ(onWorker(db,
                           [](SqliteConnection &c) {
                               return scalar(
                                   c, QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity = 'written'"));
                           }),
                  1);
        // Both side tables present give 2, the account column gives 1 more, so 3 means everything
        // was made.
        const qint64 made = onWorker(db, [](SqliteConnection &c) {
            return scalar(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'pending_memory_write' "
                                            "OR name = 'sync_base'")) +
                   scalar(c, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('sync_notice') WHERE name = "
                                            "'account'"));
        });
        EXPECT_EQ(made, 3) << "the side tables are made once the file may be written";
    }
}

TEST_F(AppDatabaseTest, TransactionsCommitRollBackAndNestAsSavepoints)
{
    auto db = open();
    const auto count = [&] {
        return onWorker(
            *db, [](SqliteConnection &c) { return scalar(c, QStringLiteral("SELECT COUNT(*) FROM memory_type")); });
    };
    const auto add = [](SqliteConnection &c, qint64 size) {
        insertRow(c, MemoryTypeCompanion::insert(size, QStringLiteral("t")));
    };
    // A transaction that returns normally commits its row: count 1.
    runTask(db->transaction([&](SqliteConnection &c) { add(c, 1); }));
    EXPECT_EQ(count(), 1);

    // The exception escapes the transaction, rolls back its row and reaches the caller unchanged.
    EXPECT_THROW(runTask(db->transaction([&](SqliteConnection &c) {
                     add(c, 2);
                     throw std::runtime_error("abort");
                 })),
                 std::runtime_error);
    EXPECT_EQ(count(), 1) << "a failed transaction undoes its writes";

    // An inner failure undoes only the inner writes when the outer one handles it.
    runTask(db->transaction([&](SqliteConnection &c) {
        add(c, 3);
        try {
            c.transaction([&] {
                add(c, 4);
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error &) {
        }
    }));
    EXPECT_EQ(
        onWorker(*db,
                 [](SqliteConnection &c) { return scalar(c, QStringLiteral("SELECT SUM(size) FROM memory_type")); }),
        4);

    // An inner failure passed on undoes the whole outer transaction.
    EXPECT_THROW(runTask(db->transaction([&](SqliteConnection &c) {
                     add(c, 5);
                     c.transaction([&] { add(c, 6); });
                     c.transaction([&] { throw std::runtime_error("inner"); });
                 })),
                 std::runtime_error);
    EXPECT_EQ(count(), 2);
}

TEST_F(AppDatabaseTest, LongJobDoesNotBlockTheCallersEventLoop)
{
    auto db = open();
    // The open is done first, so the measured call is only the sleeping job.
    onWorker(*db, [](SqliteConnection &) { return 0; }); // opened
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { ++ticks; });
    // A 10 ms timer would tick about 40 times during the 400 ms job; requiring 10 ticks leaves
    // room for a slow machine while still failing if the loop were blocked.
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    onWorker(*db, [](SqliteConnection &) {
        QThread::msleep(400);
        return 0;
    });
    EXPECT_GE(elapsed.elapsed(), 400);
    EXPECT_GE(ticks, 10) << "the event loop kept running while the worker was busy";
}

// Calls the database and notes how the call ended and when its frame unwound.
QCoro::Task<> callAndNote(AppDatabase *db, std::shared_ptr<QStringList> notes, QString name,
                          std::function<void(SqliteConnection &)> job, bool callAgain)
{
    // The guard notes "unwound" when the coroutine's body exits, on every path including the early
    // co_return, so the note shows the frame finished.
    const auto unwound = qScopeGuard([notes, name] { *notes << name + QStringLiteral(": unwound"); });
    try {
        // The call is created before it is awaited, so it is queued on the worker right away.
        auto call = db->run(std::move(job));
        co_await std::move(call);
        *notes << name + QStringLiteral(": answered");
    } catch (const DatabaseClosedError &error) {
        *notes << name + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
    if (!callAgain)
        co_return;
    try {
        // A call made after the close must fail at once with the same error instead of waiting.
        co_await db->run([](SqliteConnection &) {});
        *notes << name + QStringLiteral(": answered again");
    } catch (const DatabaseClosedError &error) {
        *notes << name + QStringLiteral(": again ") + QString::fromUtf8(error.what());
    }
}

TEST_F(AppDatabaseTest, ClosingFailsTheWaitingCallersSoTheyUnwindAndKeepsTheQueuedWrites)
{
    const QString path = tempPath(QStringLiteral("db.sqlite"));
    auto db = std::make_unique<AppDatabase>(path);
    // Opened first, so the jobs below queue behind each other and not behind the open.
    onWorker(*db, [](SqliteConnection &) { return 0; }); // opened
    const struct {
        QString name;
        std::function<void(SqliteConnection &)> job;
        bool callAgain;
    } cases[] = {
        {QStringLiteral("slow"), [](SqliteConnection &) { QThread::msleep(100); }, false},
        {QStringLiteral("write"),
         [](SqliteConnection &c) {
             c.transaction([&] { c.exec(QStringLiteral("INSERT INTO sync_status (entity) VALUES ('queued')")); });
         },
         false},
        {QStringLiteral("retry"), [](SqliteConnection &) {}, true},
    };
    auto notes = std::make_shared<QStringList>();
    std::vector<QCoro::Task<>> callers;
    // Each caller runs up to its first co_await and then waits on its queued call.
    for (const auto &c : cases)
        callers.push_back(callAndNote(db.get(), notes, c.name, c.job, c.callAgain));

    // Destroying the database while slow is still running must complete every waiting caller
    // before reset returns.
    db.reset();
    for (const auto &caller : callers)
        EXPECT_TRUE(caller.isReady());
    // Each caller, the writer too, sees the closed error and then unwinds, in the order they were
    // started; retry's second call fails as well.
    EXPECT_EQ(notes->join(QLatin1Char('\n')).toStdString(), "slow: The database is closed\n"
                                                            "slow: unwound\n"
                                                            "write: The database is closed\n"
                                                            "write: unwound\n"
                                                            "retry: The database is closed\n"
                                                            "retry: again The database is closed\n"
                                                            "retry: unwound");

    AppDatabase reopened(path);
    // Although its caller was told the database closed, the queued write was stored before the
    // file closed, so the row is there after reopening.
    EXPECT_EQ(onWorker(reopened,
                       [](SqliteConnection &c) {
                           return scalar(c, QStringLiteral("SELECT COUNT(*) FROM sync_status WHERE entity = 'queued'"));
                       }),
              1);
}

TEST_F(AppDatabaseTest, EachBuildHasItsOwnFileInTheApplicationSupportFolderAtItsOwnVersion)
{
    // The folder the platform gives for writable application data.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath();
    EXPECT_EQ(AppDatabase::defaultPath(), QDir(folder).filePath(QStringLiteral("kelvora.sqlite")));
    EXPECT_EQ(AppDatabase::defaultPath(BuildVariant::current), AppDatabase::defaultPath());
    EXPECT_EQ(AppDatabase::defaultPath(BuildVariant::previous),
              QDir(folder).filePath(QStringLiteral("kelvora_previous.sqlite")));
    EXPECT_EQ(AppDatabase::schemaVersionOf(BuildVariant::current), 16);
    EXPECT_EQ(AppDatabase::schemaVersionOf(BuildVariant::previous), 15);
    // Only the current build carries the other one's file forward.
    EXPECT_EQ(AppDatabase(BuildVariant::current).adoptFrom(), AppDatabase::defaultPath(BuildVariant::previous));
    // The previous build adopts from nothing.
    EXPECT_TRUE(AppDatabase(BuildVariant::previous).adoptFrom().isEmpty());
}

// A technician moving from the earlier build keeps what it had not uploaded.
TEST_F(AppDatabaseTest, TheCurrentBuildsFirstStartAdoptsACopyOfTheEarlierFileUpgradedAndLeavesThatFileAsItWas)
{
    // Both files live in the temporary folder, under the default file names.
    const QString earlier = tempPath(QStringLiteral("kelvora_previous.sqlite"));
    const QString current = tempPath(QStringLiteral("kelvora.sqlite"));
    test::buildFixture(earlier, kPreviousSchemaVersion); // its board entry is still to upload
    const QByteArray before = fileBytes(earlier);
    // Counts the board entries still to upload, read through the entries store on the worker.
    const auto toUpload = [](AppDatabase &db) {
        return onWorker(db, [&db](SqliteConnection &) { return db.controlBoardDao().findAllToExport().size(); });
    };
    {
        // The third argument names the file to adopt when the current one does not exist yet.
        AppDatabase db(current, kSchemaVersion, earlier);
        EXPECT_EQ(toUpload(db), 1);
        // The adopted copy is upgraded to schema 16.
        EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), 16);
        const QString gateways = onWorker(db, [](SqliteConnection &c) {
            return test::columnShapes(c, QStringLiteral("gateways")).join(QStringLiteral(", "));
        });
        // At 16 the gateways table has a control_board_model column, which the previous build's
        // schema does not have.
        EXPECT_TRUE(gateways.contains(QStringLiteral("control_board_model"))) << gateways.toStdString();
        // Empties the current file, so a second adoption would show up as one entry to upload
        // again.
        onWorker(db, [](SqliteConnection &c) { c.exec(QStringLiteral("DELETE FROM control_board_entry")); });
    }
    // Adoption works on a copy: the earlier file's bytes are unchanged.
    EXPECT_EQ(fileBytes(earlier), before);
    // No working copy with the ".partial" suffix is left beside the adopted file.
    EXPECT_FALSE(QFile::exists(current + QStringLiteral(".partial")));
    {
        // The earlier build still finds its own entry to upload.
        AppDatabase earlierAgain(earlier, kPreviousSchemaVersion);
        EXPECT_EQ(toUpload(earlierAgain), 1);
    }
    // Adopted once: later starts keep the current build's own file.
    AppDatabase later(current, kSchemaVersion, earlier);
    // Zero entries shows the emptied current file was kept and not copied over again.
    EXPECT_EQ(toUpload(later), 0);
}

// A notice the earlier build kept untold (a record deleted elsewhere) goes
// with the file the current build takes over and is told there; the earlier
// build, started again, does not tell it a second time, and tells what it
// notes from then on.
TEST_F(AppDatabaseTest, ANoticeCarriedOverToTheCurrentBuildIsToldOnce)
{
    // This test uses the real default paths, so both files are removed before and after to keep
    // other runs unaffected.
    const auto removeFiles = [] {
        QFile::remove(AppDatabase::defaultPath(BuildVariant::previous));
        QFile::remove(AppDatabase::defaultPath(BuildVariant::current));
    };
    removeFiles();
    const auto atEnd = qScopeGuard(removeFiles);
    const QString account = QStringLiteral("ada@example.com");
    // Sets the run's account, then adds a deleted-elsewhere notice for memory record 7 under the
    // given name.
    const auto note = [account](AppDatabase &db, const QString &name) {
        onWorker(db, [account, name](SqliteConnection &c) {
            SyncLedger::setRunAccount(c, account);
            SyncLedger::addNotice(
                c, {0, SyncLedger::NoticeKind::deletedElsewhere, QStringLiteral("memory"), 7, name, QString()});
        });
    };
    // Takes the account's notices and returns their names; a notice taken once is not returned
    // again.
    const auto told = [account](AppDatabase &db) {
        return onWorker(db, [account](SqliteConnection &c) {
            QStringList names;
            for (const SyncLedger::Notice &notice : SyncLedger::takeNotices(c, account))
                names << notice.name;
            return names;
        });
    };
    {
        // Opens the previous build's default file at its own schema version.
        AppDatabase earlier(BuildVariant::previous);
        note(earlier, QStringLiteral("Garage"));
    }
    {
        // The current build adopts the earlier file on first start and tells its carried notice
        // there.
        AppDatabase current(BuildVariant::current);
        EXPECT_EQ(told(current), QStringList{"Garage"});
    }
    AppDatabase earlierAgain(BuildVariant::previous);
    // The earlier file still held Garage when it was copied; only Gate may come back, so the
    // earlier build must not tell the carried notice a second time.
    note(earlierAgain, QStringLiteral("Gate"));
    EXPECT_EQ(told(earlierAgain), QStringList{"Gate"});
}

TEST_F(AppDatabaseTest, WithoutAnEarlierFileTheFirstStartCreatesAnEmptyFile)
{
    // An adoption source is named but does not exist.
    AppDatabase db(tempPath(QStringLiteral("kelvora.sqlite")), kSchemaVersion,
                   tempPath(QStringLiteral("kelvora_previous.sqlite")));
    EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), 16);
    // With no earlier file, a new empty one is created, and the missing earlier file is not
    // created.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("kelvora_previous.sqlite"))));
}

TEST_F(AppDatabaseTest, NewFileOfTheEarlierBuildIsCreatedAtVersion15WithGatewaysLinkedToEntries)
{
    // A new file for the previous build's schema.
    AppDatabase db(tempPath(QStringLiteral("previous.sqlite")), kPreviousSchemaVersion);
    EXPECT_EQ(onWorker(db, [](SqliteConnection &c) { return c.userVersion(); }), 15);
    const QString gateways = onWorker(db, [](SqliteConnection &c) {
        return test::columnShapes(c, QStringLiteral("gateways")).join(QStringLiteral(", "));
    });
    // At 15, gateways link to board entries through a nullable column and have no
    // control_board_model column.
    EXPECT_TRUE(gateways.contains(QStringLiteral("control_board_entry INTEGER NULL"))) << gateways.toStdString();
    EXPECT_FALSE(gateways.contains(QStringLiteral("control_board_model"))) << gateways.toStdString();
    // The file table already exists at schema 15.
    EXPECT_TRUE(onWorker(db, [](SqliteConnection &c) { return test::tableNames(c); }).contains(QStringLiteral("file")));
}

} // namespace
} // namespace kelvora
