/*
 * Exercises the offline repositories for memories, memory types, control board models and file
 * entries against a real SQLite file made for each test. SetUp seeds one memory type of size 30
 * that carries a server document id, plus one technician user; the memory tests refer to both as
 * id 1. Database work runs through onWorker, and runTask drives repository coroutines to
 * completion, so each assertion sees either the finished result or the thrown failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/database/app_database.h"
#include "core/database/tables/table_writer.h"
#include "core/di/service_locator.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/unknown_failure.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/file_system_repository/file_system_offline_repository.h"
#include "repositories/memory_repository/memory_offline_repository.h"
#include "repositories/memory_type_repository/memory_type_offline_repository.h"
#include "support/database_support.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::onWorker;
using test::runTask;

class OfflineRepositoriesTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // A fresh file per test, so the seeded type and user are the first rows of their tables
        // and later requests can name them as id 1.
        database = std::make_shared<AppDatabase>(tempPath(QStringLiteral("repo.sqlite")));
        onWorker(db(), [](SqliteConnection &c) {
            MemoryTypeCompanion type = MemoryTypeCompanion::insert(30, QStringLiteral("standard"));
            type.serverDocumentId = QStringLiteral("type-doc");
            insertRow(c, type);
            insertRow(c, UserCompanion::insert("a@x.io", "Ada", "Rossi", "a@x.io", Role::technician));
            return 0;
        });
    }
    void TearDown() override
    {
        // Dropping the shared pointer ends this test's database before the base fixture tears
        // down; the next SetUp replaces it.
        database.reset();
        KelvoraTest::TearDown();
    }
    static AppDatabase &db() { return *database; }
    // Static so that capture-less lambdas run on the worker can still reach the database through
    // db(), as the file clean-up test does.
    static inline std::shared_ptr<AppDatabase> database;
    // Passes only when the task throws DbNotFoundFailure with exactly this message and flagged as
    // an error. Finishing normally records a failure, and any other exception escapes and fails
    // the test.
    template <class T> static void expectNotFound(QCoro::Task<T> task, const QString &message)
    {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "expected a not-found failure";
        } catch (const DbNotFoundFailure &failure) {
            EXPECT_EQ(failure.message(), message);
            EXPECT_TRUE(failure.isError());
        }
    }
};

TEST_F(OfflineRepositoriesTest, MemoryCreateUpdateAndExportThroughTheRepository)
{
    const MemoryOfflineRepository repository(db());
    // The two 1s point at the seeded memory type and user, and the last flag blocks the memory. No
    // remotes are given, so none come back.
    const MemoryDbDTO created = runTask(repository.create({QStringLiteral("Garage"), QStringLiteral("7"), 1, 1, true}));
    EXPECT_EQ(created.name(), QStringLiteral("Garage"));
    EXPECT_EQ(created.address(), QStringLiteral("7"));
    EXPECT_TRUE(created.isBlocked());
    EXPECT_FALSE(created.remotes().has_value());
    EXPECT_EQ(created.createdAt().toDateTime().timeSpec(), Qt::UTC);
    // The create request resolves the memory type to its server document id, not to the local id.
    EXPECT_EQ(created.toCreateApiRequest().memoryType, QStringLiteral("type-doc"));

    const MemoryDbDTO renamed =
        runTask(repository.update({created.id(), QStringLiteral("Box"), std::nullopt, 1, false}));
    EXPECT_EQ(renamed.address(), QStringLiteral("7")) << "no address keeps the stored one";
    EXPECT_EQ(
        runTask(repository.update({created.id(), QStringLiteral("Box"), QStringLiteral("  "), 1, false})).address(),
        std::nullopt)
        << "an emptied address is stored as none";
    EXPECT_EQ(renamed.name(), QStringLiteral("Box"));

    EXPECT_EQ(runTask(repository.findAllToExport()).size(), 1);
    // Recording server metadata removes the memory from the export list and makes it findable by
    // its server document id, which update requests then carry as their id.
    runTask(repository.updateServerMetadata(created.id(), 5, QStringLiteral("mem-doc")));
    EXPECT_TRUE(runTask(repository.findAllToExport()).isEmpty());
    EXPECT_TRUE(runTask(repository.existsFromServer(QStringLiteral("mem-doc"))));
    EXPECT_EQ(runTask(repository.findOne(created.id())).toUpdateApiRequest().id, QStringLiteral("mem-doc"));

    FindAllRequest page;
    page.offset = 0;
    // search matches "bo" against "Box" regardless of case, and userId narrows the list to the
    // seeded user.
    page.filters = {{QStringLiteral("search"), QStringLiteral("bo")}, {QStringLiteral("userId"), 1}};
    const auto response = runTask(repository.findAll(page));
    EXPECT_EQ(response.data.size(), 1);
    EXPECT_EQ(response.pagination.total, 1);
}

TEST_F(OfflineRepositoriesTest, LookupsThatFindNothingFailWithTheirMessages)
{
    expectNotFound(MemoryOfflineRepository(db()).findOne(42),
                   QStringLiteral("Memory with id 42 not found in local database."));
    expectNotFound(MemoryOfflineRepository(db()).update({42, QStringLiteral("x"), std::nullopt, 1, false}),
                   QStringLiteral("Memory with id 42 not found in local database."));
    expectNotFound(ControlBoardModelOfflineRepository(db()).findOneByBoardId(QStringLiteral("b1")),
                   QStringLiteral("Control board model with boardId b1 not found in local database."));
    // With the only type moved off size 30, findOneBySize finds nothing. It takes no argument, and
    // its message shows it looks for size 30.
    onWorker(db(), [](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("UPDATE memory_type SET size = 31")).execute();
        return 0;
    });
    expectNotFound(MemoryTypeOfflineRepository(db()).findOneBySize(),
                   QStringLiteral("Memory type with size 30 not found in local database."));
}

TEST_F(OfflineRepositoriesTest, FilterValuesOfTheWrongKindFailBeforeAnyQuery)
{
    struct Case {
        const char *name;
        QVariant value;
    };
    // Each filter gets a value of the wrong kind: a number for search, a string for
    // remoteCodeSearch, and a numeric string for userId, which is refused rather than converted.
    for (const Case &item :
         {Case{"search", 5}, Case{"remoteCodeSearch", QStringLiteral("yes")}, Case{"userId", QStringLiteral("1")}}) {
        SCOPED_TRACE(item.name);
        FindAllRequest request;
        request.filters = {{QLatin1String(item.name), item.value}};
        EXPECT_THROW(runTask(MemoryOfflineRepository(db()).findAll(request)), UnknownFailure);
    }
}

TEST_F(OfflineRepositoriesTest, MemoryTypesListSmallestFirstAndPageByTen)
{
    // Together with the seeded size-30 type this gives twelve types, of sizes 30 and 100 to 1100.
    onWorker(db(), [](SqliteConnection &c) {
        for (int size = 1; size <= 11; ++size)
            insertRow(c, MemoryTypeCompanion::insert(size * 100, QStringLiteral("t%1").arg(size)));
        return 0;
    });
    FindAllRequest request;
    // offset counts pages here. Sorted smallest first at ten per page, page 1 holds the 11th and
    // 12th types, sizes 1000 and 1100.
    request.offset = 1;
    const auto page = runTask(MemoryTypeOfflineRepository(db()).findAll(request));
    ASSERT_EQ(page.data.size(), 2);
    EXPECT_EQ(page.data.first().size(), 1000);
    // The test expects total to equal the rows on this page.
    EXPECT_EQ(page.pagination.total, 2);
    EXPECT_EQ(page.pagination.offset, 1);
}

TEST_F(OfflineRepositoriesTest, FileCleanUpDeletesOnlyInsideTheFirmwareFolder)
{
    const QString folder = tempPath(QStringLiteral("docs/firmware"));
    const QString outside = tempPath(QStringLiteral("docs/keep.txt"));
    QDir().mkpath(folder + QStringLiteral("/boards"));
    for (const QString &path : {folder + QStringLiteral("/boards/a.hex"), outside}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    // Rows are saved for a file inside the folder, a relative path that climbs out of it, an
    // absolute path, and a file that does not exist.
    const auto ids = onWorker(db(), [](SqliteConnection &) {
        AppDatabase &d = db();
        QList<qint64> out;
        for (const char *path : {"boards/a.hex", "../keep.txt", "/etc/hostname", "boards/gone.hex"})
            out.append(*FileSystemOfflineRepository::save(d, QLatin1String(path)).id());
        return out;
    });
    onWorker(db(), [&](SqliteConnection &) {
        // The unknown id 999 is accepted alongside the real ones; only paths that resolve inside
        // folder are acted on.
        FileSystemOfflineRepository::deleteMany(db(), ids + QList<qint64>{999}, folder);
        return 0;
    });
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/boards/a.hex")));
    EXPECT_TRUE(QFile::exists(outside)) << "a path that climbs out deletes nothing";
    const QList<FileSystemEntryDbDTO> left = runTask(FileSystemOfflineRepository(db()).findAll(QString()));
    QStringList paths;
    for (const auto &entry : left)
        paths << entry.path();
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"../keep.txt", "/etc/hostname"})) << "refused rows stay, a missing file still marks";
}

} // namespace
} // namespace kelvora
