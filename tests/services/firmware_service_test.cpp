/*
 * Exercises FirmwareService's listing, downloading and orphan cleanup against the cloud double, a
 * real SQLite file and an application data folder that HOME redirects into the test's temporary
 * folder. The fixture wires one database, an ApiClient aimed at the double and a fake connectivity
 * source into the service. Tests switch connectivity, set faults on the double and seed records
 * through helpers. record ages rows so the newest-first order is fixed, while recordedPaths,
 * placeOf, filesUnder and downloads read back what the service kept, wrote and asked for. The
 * cases cover merged local and server listings, all-or-nothing downloads, refusal of paths leaving
 * the firmware folder, and cleanup driven by the server's check answer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/exceptions/failures/cloud_data_failures.h"
#include "core/exceptions/failures/firmware_failures.h"
#include "core/network/api_client.h"
#include "core/utils/firmware_folder.h"
#include "models/api/json_record_error.h"
#include "repositories/file_system_repository/file_system_repository.h"
#include "repositories/firmware_repository/firmware_repository.h"
#include "services/firmware_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/fake_connectivity_source.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::CloudDouble;
using test::CloudFault;
using test::CloudResponse;
using test::runTask;

// "file:path" or "directory:path", in the listing's order.
QStringList describe(const QList<FileSystemEntry> &entries)
{
    QStringList out;
    for (const FileSystemEntry &entry : entries)
        out << enumValue(entry.type) + u':' + entry.path;
    return out;
}

QByteArray readAll(const QString &path)
{
    // A missing or unreadable file reads as empty, so a comparison fails on content instead of
    // aborting the test.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &content)
{
    // Parent folders are made first so nested firmware paths can be seeded.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT here returns only from this helper, but the failure still marks the test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every file under a folder, relative to it, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are included so a leftover temporary download file would be listed
    // too, and Subdirectories descends into nested firmware folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A real data folder of the application in the test's temporary folder (the
// platform's data location follows HOME), a database file and the cloud double.
class FirmwareServiceTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // HOME is saved, then replaced before anything asks for a standard location, so the data
        // folder lands under the temporary folder; TearDown puts it back.
        m_home = qgetenv("HOME");
        qputenv("HOME", tempPath(QStringLiteral("home")).toUtf8());
        m_firmware = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/firmware");
        // Stops the test before anything is written if the location did not follow HOME.
        ASSERT_TRUE(m_firmware.startsWith(tempPath(QStringLiteral("home/")))) << m_firmware.toStdString();
        // The test's folder must match FirmwareFolder's, since placeOf builds expected places from
        // it.
        ASSERT_EQ(FirmwareFolder::path(), m_firmware);

        // A fresh database file for each test, so records never carry over.
        database = std::make_shared<AppDatabase>(tempPath(QStringLiteral("db.sqlite")));
        ASSERT_TRUE(cloud.start());
        client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        // The service shares the connectivity object the tests keep, so changes to its kinds reach
        // the service at once.
        service = std::make_unique<FirmwareService>(database, client, connectivity);
    }

    void TearDown() override
    {
        service.reset();
        qputenv("HOME", m_home);
        KelvoraTest::TearDown();
    }

    // Offline here means a connectivity list holding only none.
    void goOffline() { connectivity->kinds = {ConnectionKind::none}; }

    // A downloaded file's record, made `age` seconds old so that the
    // newest-first order is fixed.
    qint64 record(const QString &path, qint64 age = 0) const
    {
        // Saves the path through the offline repository and takes the new row id, which the age
        // update then targets.
        const qint64 id = *runTask(FileSystemRepository::offline(*database).save(path)).id();
        test::onWorker(*database, [id, age](SqliteConnection &c) {
            // Subtracts age from the local update time, so a row saved with age 20 ranks older
            // than one with age 10.
            SqlQuery(c, QStringLiteral("UPDATE file SET updated_at_local = updated_at_local - ? WHERE id = ?"))
                .bindAll(age, id)
                .execute();
            return 0;
        });
        return id;
    }

    QStringList recordedPaths() const
    {
        QStringList paths;
        // An empty path returns every record, nested ones included, as the deep download path
        // shows; sorting makes the comparison independent of order.
        for (const auto &entry : runTask(FileSystemRepository::offline(*database).findAll(QString())))
            paths << entry.path();
        paths.sort();
        return paths;
    }

    // With an empty path this yields the firmware folder itself plus a slash, used for
    // whole-folder checks.
    QString placeOf(const QString &path) const { return m_firmware + u'/' + path; }
    // Counts GET requests to the download route, which shows whether anything was fetched.
    qsizetype downloads() const { return cloud.requestsTo("GET", QStringLiteral("/firmware/download")).size(); }

    CloudDouble cloud;
    std::shared_ptr<test::FakeConnectivitySource> connectivity = std::make_shared<test::FakeConnectivitySource>();
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<ApiClient> client;
    std::unique_ptr<FirmwareService> service;

private:
    QByteArray m_home;
    QString m_firmware;
};

TEST_F(FirmwareServiceTest, ListingPutsDownloadedEntriesFirstThenTheServersOnce)
{
    // The ages make a.hex newest, and b.hex and b2.hex both fall under dir.
    record(QStringLiteral("dir/b.hex"), 20);
    record(QStringLiteral("dir/b2.hex"), 15);
    record(QStringLiteral("a.hex"), 10);
    // The server adds dir/x.hex, under the same dir, and c.hex, which only it has.
    cloud.state().firmware = {{"dir/x.hex", "x"}, {"c.hex", "c"}};

    const QList<FileSystemEntry> root = runTask(service->findAll(QString()));
    // Downloaded entries lead, then server-only ones; dir appears once although three paths fall
    // under it.
    EXPECT_EQ(describe(root), (QStringList{"file:a.hex", "directory:dir", "file:c.hex"}));
    EXPECT_EQ(root.first().name(), QStringLiteral("a"));
    EXPECT_TRUE(root.first().id.has_value()) << "a downloaded file keeps its row id";
    EXPECT_FALSE(root.last().id.has_value()) << "a file only the server has is not marked downloaded";
    const auto sent = cloud.requestsTo("GET", QStringLiteral("/firmware"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().query.query(QUrl::FullyEncoded), QStringLiteral("path=")) << "the root is asked for";
}

TEST_F(FirmwareServiceTest, ListingOfAFolderKeepsToItsOwnSegments)
{
    record(QStringLiteral("fw"), 25); // shorter than the level
    record(QStringLiteral("fw/sub/deep/c.hex"), 20);
    record(QStringLiteral("fw2/z.hex"), 15); // same leading text, another folder
    record(QStringLiteral("fw/b.hex"), 10);
    cloud.state().firmware = {{"fw/x.hex", "x"}, {"fw/sub/y.hex", "y"}, {"fw2/z.hex", "z"}};

    // At level fw, fw/sub/deep/c.hex collapses to the folder fw/sub, the record fw itself and
    // fw2/z.hex are left out, and the downloaded fw/b.hex comes before the server's fw/x.hex.
    EXPECT_EQ(describe(runTask(service->findAll(QStringLiteral("fw")))),
              (QStringList{"file:fw/b.hex", "directory:fw/sub", "file:fw/x.hex"}));
    // One level down, the deep record shows as the directory fw/sub/deep and the server's y.hex as
    // a file.
    EXPECT_EQ(describe(runTask(service->findAll(QStringLiteral("fw/sub")))),
              (QStringList{"directory:fw/sub/deep", "file:fw/sub/y.hex"}));
    EXPECT_EQ(cloud.requests().last().query.query(QUrl::FullyEncoded), QStringLiteral("path=fw%2Fsub"))
        << "the slash travels encoded";
}

TEST_F(FirmwareServiceTest, OfflineListingShowsOnlyDownloadedEntriesAndAFailedServerListingFailsAll)
{
    record(QStringLiteral("a.hex"));
    cloud.state().firmware = {{"c.hex", "c"}};
    goOffline();
    // Offline, only records are listed and the double receives no request.
    EXPECT_EQ(describe(runTask(service->findAll(QString()))), (QStringList{"file:a.hex"}));
    EXPECT_TRUE(cloud.requests().isEmpty());

    connectivity->kinds = {ConnectionKind::wifi};
    // One failed server answer fails the whole listing rather than falling back to the downloaded
    // entries.
    cloud.setFault("GET", "/firmware", {.status = 503, .times = 1});
    EXPECT_THROW(runTask(service->findAll(QString())), ApiError);

    // A data object instead of a list, a bare list, and an unknown entry type each fail as a
    // malformed record.
    for (const QByteArray &body : {QByteArray(R"({"data": {"path": "a.hex"}})"), QByteArray(R"([])"),
                                   QByteArray(R"({"data": [{"path": "a.hex", "type": "link"}]})")}) {
        SCOPED_TRACE(body.toStdString());
        cloud.setFault("GET", "/firmware", {.body = body, .times = 1});
        EXPECT_THROW(runTask(service->findAll(QString())), JsonRecordError);
    }
}

TEST_F(FirmwareServiceTest, DownloadWritesTheFileWithProgressAndRecordsItOnce)
{
    QByteArray content;
    // 20000 lines of 45 bytes make a 900000-byte file.
    for (int i = 0; i < 20000; ++i)
        content += ":10010000214601360121470136007EFE09D2190140\r\n";
    cloud.state().firmware = {{"boards/a/fw_1.2.hex", content}};

    QList<std::pair<qint64, qint64>> progress;
    runTask(service->download(QStringLiteral("boards/a/fw_1.2.hex"), [&progress](qint64 received, qint64 total) {
        progress.append({received, total});
    }));

    EXPECT_EQ(readAll(placeOf(QStringLiteral("boards/a/fw_1.2.hex"))), content);
    EXPECT_EQ(recordedPaths(), (QStringList{"boards/a/fw_1.2.hex"}));
    ASSERT_FALSE(progress.isEmpty());
    // The last report must cover the whole file, every report carries the full size as total, and
    // received never goes back.
    EXPECT_EQ(progress.last(), std::make_pair(qint64(content.size()), qint64(content.size())));
    for (qsizetype i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, content.size());
        if (i > 0) {
            EXPECT_GE(progress[i].first, progress[i - 1].first);
        }
    }
    // Slashes in the requested path travel percent-encoded.
    EXPECT_EQ(cloud.requestsTo("GET", QStringLiteral("/firmware/download")).first().query.query(QUrl::FullyEncoded),
              QStringLiteral("path=boards%2Fa%2Ffw_1.2.hex"));

    // Already local: nothing is fetched or recorded again, online or not.
    progress.clear();
    runTask(service->download(QStringLiteral("boards/a/fw_1.2.hex"), [&progress](qint64 received, qint64 total) {
        progress.append({received, total});
    }));
    // Offline as well, an existing file is answered without touching the network.
    goOffline();
    runTask(service->download(QStringLiteral("boards/a/fw_1.2.hex"), [&progress](qint64 received, qint64 total) {
        progress.append({received, total});
    }));
    // Neither repeat reported progress, and the double saw only the first download.
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(recordedPaths(), (QStringList{"boards/a/fw_1.2.hex"}));
}

TEST_F(FirmwareServiceTest, RepositoryDownloadAnswersThePlaceUnderTheDataFolder)
{
    cloud.state().firmware = {{"x/y.hex", "y"}};
    // The repository answers a path relative to the data folder, not an absolute one.
    EXPECT_EQ(runTask(FirmwareRepository::online(*client).download(QStringLiteral("x/y.hex"), {})),
              QStringLiteral("firmware/x/y.hex"));
    EXPECT_EQ(readAll(placeOf(QStringLiteral("x/y.hex"))), QByteArray("y"));
    EXPECT_TRUE(recordedPaths().isEmpty()) << "recording is the service's";
}

TEST_F(FirmwareServiceTest, OfflineWithoutTheFileFailsWithTheDownloadFailure)
{
    cloud.state().firmware = {{"a.hex", "a"}};
    goOffline();
    try {
        runTask(service->download(QStringLiteral("a.hex")));
        ADD_FAILURE() << "expected FirmwareDownloadFailure";
    } catch (const FirmwareDownloadFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("No internet connection"));
        EXPECT_EQ(failure.toString(), QStringLiteral("failures.firmware_download_failure"));
        EXPECT_EQ(failure.toDebugString(), QStringLiteral("FirmwareDownloadFailure(message: No internet connection)"));
        EXPECT_TRUE(failure.isError());
    }
    // No request was sent and no record was made before the failure.
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(recordedPaths().isEmpty());
}

TEST_F(FirmwareServiceTest, ADatabaseThatCannotAnswerFailsTheDownloadInsteadOfFetchingAgain)
{
    cloud.state().firmware = {{"a.hex", "a"}};
    // Without the file table the service cannot tell whether a.hex is held, and the test expects
    // that error to surface before any fetch.
    test::onWorker(*database, [](SqliteConnection &c) {
        SqlQuery(c, QStringLiteral("DROP TABLE file")).execute();
        return 0;
    });
    EXPECT_ANY_THROW(runTask(service->download(QStringLiteral("a.hex"))));
    EXPECT_EQ(downloads(), 0);
}

TEST_F(FirmwareServiceTest, ARecordWhoseFileWasRemovedIsFetchedAgainUnderTheSameRecord)
{
    record(QStringLiteral("a.hex"));
    cloud.state().firmware = {{"a.hex", "fresh"}};

    // A record alone is not enough offline: the missing file still has to be fetched, so the
    // download fails.
    goOffline();
    EXPECT_THROW(runTask(service->download(QStringLiteral("a.hex"))), FirmwareDownloadFailure);

    // An empty connectivity list is not taken as offline, so the fetch proceeds.
    connectivity->kinds = {};
    runTask(service->download(QStringLiteral("a.hex")));
    EXPECT_EQ(readAll(placeOf(QStringLiteral("a.hex"))), QByteArray("fresh"));
    // The fetch reuses the existing record instead of adding a second one.
    EXPECT_EQ(recordedPaths(), (QStringList{"a.hex"}));
}

TEST_F(FirmwareServiceTest, ACutShortOrRefusedDownloadKeepsNothing)
{
    // 64 KiB of content gives the cut-off fault a body to break partway through.
    const QByteArray content(64 * 1024, 'f');
    cloud.state().firmware = {{"boards/new.hex", content}, {"boards/old.hex", content}};
    // A copy from before whose record is gone: a failed download must not spoil it.
    write(placeOf(QStringLiteral("boards/old.hex")), "earlier copy");

    struct Case {
        const char *name;
        CloudFault fault;
    };
    // Each fault meets two paths: one never downloaded, and one whose earlier copy sits on disk
    // without a record.
    for (const Case &c : {Case{"cut off", {.cutOff = true}}, Case{"server error", {.status = 500}},
                          Case{"not found", {.status = 404}}}) {
        SCOPED_TRACE(c.name);
        cloud.setFault("GET", "/firmware/download", c.fault);
        EXPECT_THROW(runTask(service->download(QStringLiteral("boards/new.hex"))), ApiError);
        EXPECT_THROW(runTask(service->download(QStringLiteral("boards/old.hex"))), ApiError);
        // Faults are cleared so the next case starts without leftover faults.
        cloud.clearFaults();
        EXPECT_EQ(filesUnder(placeOf(QString())), (QStringList{"boards/old.hex"})) << "no partial or temporary file";
        EXPECT_EQ(readAll(placeOf(QStringLiteral("boards/old.hex"))), QByteArray("earlier copy"));
        EXPECT_TRUE(recordedPaths().isEmpty());
    }
}

TEST_F(FirmwareServiceTest, PathsThatWouldLeaveTheFirmwareFolderAreRefusedBeforeAnythingIsSent)
{
    const QString outside = tempPath(QStringLiteral("outside"));
    write(outside + QStringLiteral("/existing.hex"), "outside");
    QDir().mkpath(placeOf(QString()));
    // linked is a folder link and linked.hex a file link, both pointing outside the firmware
    // folder, so containment must hold once links are followed.
    ASSERT_TRUE(QFile::link(outside, placeOf(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/existing.hex"), placeOf(QStringLiteral("linked.hex"))));

    // Relative escapes, absolute paths, the empty path and the two links all count as leaving the
    // folder.
    const QStringList paths{QStringLiteral("../evil.hex"),
                            QStringLiteral("../../evil.hex"),
                            QStringLiteral("a/../../evil.hex"),
                            QStringLiteral("a/b/../../../Documents/evil.hex"),
                            tempPath(QStringLiteral("outside/abs.hex")),
                            QStringLiteral("/evil.hex"),
                            QString(),
                            QStringLiteral("linked/evil.hex"),
                            QStringLiteral("linked.hex")};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Because the server would serve the path, the refusal can only come from the service.
        cloud.state().firmware.insert(path, "payload"); // the server would serve it
        EXPECT_THROW(runTask(service->download(path)), InvalidCloudDataFailure);
    }
    // Refusal comes before any request, record or write, inside or outside the data folder.
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(recordedPaths().isEmpty());
    EXPECT_EQ(filesUnder(outside), (QStringList{"existing.hex"}));
    EXPECT_EQ(readAll(outside + QStringLiteral("/existing.hex")), QByteArray("outside"));
    // The parent of the firmware folder is where ../evil.hex would have landed.
    EXPECT_FALSE(QFile::exists(QFileInfo(FirmwareFolder::path()).path() + QStringLiteral("/evil.hex")));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("home/evil.hex"))));

    // The same paths in a listing are left out; the rest of it stays.
    QJsonArray data{QJsonObject{{"path", "ok.hex"}, {"type", "file"}}};
    // Only the first seven paths, the ones without links, go into the listing as directories, next
    // to one valid file.
    for (const QString &path : paths.mid(0, 7))
        data.append(QJsonObject{{"path", path}, {"type", "directory"}});
    cloud.addRoute("GET", "/firmware", [data](const test::CloudRequest &) {
        return CloudResponse::json(QJsonObject{{"data", data}});
    });
    test::LogCapture log(QStringLiteral("kelvora.firmware"));
    EXPECT_EQ(describe(runTask(service->findAll(QString()))), (QStringList{"file:ok.hex"}));
    // Each dropped entry is logged once, giving seven messages.
    EXPECT_EQ(log.messages().filter(QStringLiteral("leaves the firmware folder")).size(), 7);
}

TEST_F(FirmwareServiceTest, CleanUpRemovesWhatTheServerNoLongerHas)
{
    // keep.hex and gone/old.hex each get a record and a file, and kept-without-file.hex gets only
    // a record.
    record(QStringLiteral("keep.hex"));
    record(QStringLiteral("gone/old.hex"));
    record(QStringLiteral("kept-without-file.hex"));
    write(placeOf(QStringLiteral("keep.hex")), "k");
    write(placeOf(QStringLiteral("gone/old.hex")), "o");
    cloud.state().firmware = {{"keep.hex", "k"}, {"kept-without-file.hex", "w"}};

    runTask(service->checkOrphans());

    const auto sent = cloud.requestsTo("POST", QStringLiteral("/firmware/check"));
    ASSERT_EQ(sent.size(), 1);
    QStringList asked;
    for (const QJsonValue &path : sent.first().json().toObject().value("paths").toArray())
        asked << path.toString();
    asked.sort();
    // Every recorded path is asked about in a single POST, whether or not its file exists.
    EXPECT_EQ(asked, (QStringList{"gone/old.hex", "keep.hex", "kept-without-file.hex"}));
    // Only gone/old.hex, which the server lacks, loses its record and its file; a record without a
    // file is kept while the server still has the path.
    EXPECT_EQ(recordedPaths(), (QStringList{"keep.hex", "kept-without-file.hex"}));
    EXPECT_EQ(filesUnder(placeOf(QString())), (QStringList{"keep.hex"}));
}

TEST_F(FirmwareServiceTest, CleanUpSkipsPathsItDoesNotHoldAndAsksNothingWhenEmpty)
{
    runTask(service->checkOrphans());
    EXPECT_TRUE(cloud.requests().isEmpty()) << "nothing local: no call";

    record(QStringLiteral("a.hex"));
    record(QStringLiteral("b.hex"));
    write(placeOf(QStringLiteral("a.hex")), "a");
    test::LogCapture log(QStringLiteral("kelvora.firmware"));
    // The answer repeats a.hex, names elsewhere.hex, which has no record, and keeps b.hex; the
    // duplicate still ends in one deletion, and the unknown path is only logged.
    cloud.setFault("POST", "/firmware/check",
                   {.body = R"({"data": {"paths": {"a.hex": false, "a.hex": false, "elsewhere.hex": false,
                                                  "b.hex": true}}})",
                    .times = 1});
    runTask(service->checkOrphans());
    EXPECT_EQ(recordedPaths(), (QStringList{"b.hex"}));
    EXPECT_FALSE(QFile::exists(placeOf(QStringLiteral("a.hex"))));
    EXPECT_TRUE(
        log.messages().contains(QStringLiteral("Local firmware entry with path elsewhere.hex not found, skipping")));
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("Local firmware entry with path a.hex not found online, deleting local entry")));
}

TEST_F(FirmwareServiceTest, AFailedOrMisshapenCheckFailsTheCleanUpAndDeletesNothing)
{
    record(QStringLiteral("a.hex"));
    write(placeOf(QStringLiteral("a.hex")), "a");

    // A 502 answer fails the cleanup with ApiError.
    cloud.setFault("POST", "/firmware/check", {.status = 502, .times = 1});
    EXPECT_THROW(runTask(service->checkOrphans()), ApiError);
    // A non-boolean value, a list instead of a map, and null data each fail as a malformed record.
    for (const QByteArray &body : {QByteArray(R"({"data": {"paths": {"a.hex": "no"}}})"),
                                   QByteArray(R"({"data": {"paths": ["a.hex"]}})"), QByteArray(R"({"data": null})")}) {
        SCOPED_TRACE(body.toStdString());
        cloud.setFault("POST", "/firmware/check", {.body = body, .times = 1});
        EXPECT_THROW(runTask(service->checkOrphans()), JsonRecordError);
    }
    // After all four failures the record and its file are still there.
    EXPECT_EQ(recordedPaths(), (QStringList{"a.hex"}));
    EXPECT_TRUE(QFile::exists(placeOf(QStringLiteral("a.hex"))));
}

using FirmwareServiceContainerTest = test::KelvoraTest;

TEST_F(FirmwareServiceContainerTest, OneSharedServiceIsCreatedOnFirstLookup)
{
    // The base URL points at port 1 on the loopback address; nothing is fetched, and only
    // registration is checked.
    Env::loadFromText(QStringLiteral("BASE_URL=http://127.0.0.1:1"));
    ASSERT_TRUE(configureServices());
    ASSERT_TRUE(serviceLocator().isRegistered<FirmwareService>());
    // Two lookups give the same address, so a single instance is shared.
    EXPECT_EQ(&serviceLocator().get<FirmwareService>(), &serviceLocator().get<FirmwareService>());
}

} // namespace
} // namespace kelvora
