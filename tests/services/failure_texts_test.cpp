/*
 * Checks that failures raised in services, codecs, the secure store, an online repository and the
 * database file end as English sentences a screen can show, never the unknown-error text or a bare
 * key. The fixture starts a keychain and the cloud double, and registers the app's services on one
 * temporary database file. It points cached translations below a plain file, so saving them cannot
 * succeed. Each table case arranges state, then runs its action through
 * ErrorUtils::runWithErrorHandling, whose error callback keeps the raised failure for
 * failureMessage. All cases share that one database, so the disk-full case must stay last.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QJsonArray>

#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"
#include "core/utils/error_utils.h"
#include "core/utils/failure_message.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/record_fixtures.h"
#include "repositories/control_board_model_repository/control_board_model_repository.h"
#include "services/control_board_model_service.h"
#include "services/firmware_service.h"
#include "services/locale_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "support/cloud_double.h"
#include "support/database_support.h"
#include "support/english_texts.h"
#include "support/json_support.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::runTask;

// Drops the task's result, so actions of any return type fit the case table's single Task<> field.
template <class T> QCoro::Task<> awaited(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Runs plain synchronous code inside a coroutine, so what it throws reaches shownFor as the
// action's failure, the same way an awaited service call's failure does.
QCoro::Task<> calling(std::function<void()> work)
{
    work();
    co_return;
}

// Gets the expected text through the same translation singleton the app uses, with placeholders
// filled from args.
QString en(const QString &key, const QHash<QString, QString> &args = {})
{
    return Translations::instance().translate(key, args);
}

// What a user meets when something goes wrong, through the services, codecs
// and the database file the screens use.
class FailureTextsTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        // A file where the cached texts' folder would go: no rights or room mend that, for root too.
        QFile blocking(tempPath(QStringLiteral("blocked")));
        // The plain file named blocked is what makes the folder path below it impossible to
        // create.
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
        // Only the French case depends on the translations folder failing; the other services get
        // a working database file and the cloud double's address.
        ASSERT_TRUE(registerAppServices({.databasePath = tempPath(QStringLiteral("failures.sqlite")),
                                         .cloudBaseUrl = cloud.baseUrl(),
                                         .translationsDirectory = tempPath(QStringLiteral("blocked/translations"))}));
        texts.use();
    }
    void TearDown() override
    {
        // Undone before the base teardown, the reverse of SetUp's order.
        texts.restore();
        KelvoraTest::TearDown();
    }

    static AppDatabase &db() { return serviceLocator().get<AppDatabase>(); }
    static void exec(const QString &sql)
    {
        // Runs the SQL on the database's worker connection, bypassing the services, so cases can
        // damage or limit the file directly.
        test::onWorker(db(), [sql](SqliteConnection &c) {
            c.exec(sql);
            return 0;
        });
    }

    // The text a screen shows for the failure of the action.
    static QString shownFor(QCoro::Task<> action)
    {
        // Stays null when the action succeeds, so the result becomes "(no failure)" and the case's
        // text comparison fails.
        FailurePtr failure;
        // The callback keeps a clone because raised is only a reference for the length of the
        // call.
        runTask(ErrorUtils::runWithErrorHandling(
            std::move(action),
            [&failure](const CustomException &raised, const ApiError *) { failure = raised.clone(); }, {}));
        return failure ? failureMessage(failure, false) : QStringLiteral("(no failure)");
    }

    test::CloudDouble cloud;
    test::EnglishTexts texts;
};

TEST_F(FailureTextsTest, WhatWentWrongReachesTheUserInWordsRatherThanAsAnUnknownError)
{
    // Each case names itself for SCOPED_TRACE, prepares state, builds its action only when called,
    // and gives the exact text expected.
    const struct {
        const char *what;
        std::function<void()> arrange;
        std::function<QCoro::Task<>()> action;
        QString text;
    } cases[] = {
        {"board model settings damaged in the database file",
         [] {
             // Pulling one model first gives the database a stored row; the UPDATE then leaves its
             // settings as unterminated JSON, which reading must report as damaged local data.
             runTask(serviceLocator().get<ControlBoardModelService>().pullOne(
                 ControlBoardModelApiDTO::fromJson(test::jsonObject(test::modelJson()))));
             exec(QStringLiteral("UPDATE control_board_model SET settings = '{\"parameters\": ['"));
         },
         [] { return awaited(serviceLocator().get<ControlBoardModelService>().findOneByBoardId(u"12.3"_s)); },
         en(u"failures.damaged_local_data"_s)},
        {"a remote code that is no number, on its way to a receiver", [] {},
         [] {
             return calling([] {
                 Remote remote;
                 // The letter a keeps the code from being read as a number while encoding.
                 remote.code = u"12a"_s;
                 serviceLocator().get<RemoteCodec>().encodeRemoteData(0, remote);
             });
         },
         en(u"failures.invalid_remote_code"_s)},
        {"a memory password beyond one-byte characters", [] {},
         [] { return calling([] { serviceLocator().get<MemoryCodec>().encodePassword(u"\u0141\u00f3d\u017a"_s); }); },
         en(u"failures.invalid_memory_password"_s)},
        {"a remote button map in the secure store that cannot be parsed",
         [] {
             // Written straight into the secure store, bypassing the settings service, so only the
             // read path meets the unparseable value.
             runTask(serviceLocator().get<SecureStorageService>().writeValue(
                 SecureStorageService::remotesConfigurationKey, u"{\"1\":\"one\"}"_s));
         },
         [] { return awaited(serviceLocator().get<SettingsService>().getRemotesDefaultConfiguration()); },
         en(u"failures.invalid_remotes_configuration"_s)},
        {"a remote looked up that is not stored", [] {},
         [] { return awaited(serviceLocator().get<RemoteService>().findOneByCode(u"999"_s)); },
         en(u"failures.db_not_found"_s)},
        {"a firmware path from the cloud that leaves the firmware folder", [] {},
         [] { return serviceLocator().get<FirmwareService>().download(u"../evil.hex"_s); },
         en(u"failures.invalid_cloud_data"_s)},
        {"an identifier that would name another cloud address", [] {},
         [] {
             // The repository is built directly on the ApiClient, so its own identifier check is
             // what fails, with no service in front.
             return awaited(
                 ControlBoardModelRepository::online(serviceLocator().get<ApiClient>()).findOneByBoardId(u".."_s));
         },
         en(u"failures.invalid_identifier"_s)},
        {"a language whose texts cannot be kept on this computer",
         [this] {
             // The cloud double offers French texts, so the switch gets as far as saving them,
             // which the blocked folder prevents.
             cloud.state().translations.insert(u"fr"_s, QJsonObject{{"hello", "Bonjour"}});
         },
         [] { return serviceLocator().get<LocaleService>().switchLanguage(u"fr"_s); },
         en(u"failures.local_file_write"_s)},
        // Last: the file keeps no room for the cases after it.
        {"virtual remotes the cloud made, stored on a full disk",
         [this] {
             QJsonArray made;
             // Makes 300 distinct virtual remotes, with documentId v0 to v299 and codes 800000 to
             // 800299.
             for (int i = 0; i < 300; ++i)
                 made.append(
                     test::changed(test::jsonObject(test::remoteJson()), {{"documentId", QStringLiteral("v%1").arg(i)},
                                                                          {"code", QString::number(800000 + i)},
                                                                          {"type", "virtual"}}));
             cloud.addRoute("POST", "/remotes/create-virtual",
                            [made](const test::CloudRequest &) { return test::CloudResponse::json(made, 201); });
             // Reads the file's current size in pages; capping max_page_count at that number lets
             // nothing claim a new page, so storing the remotes fails as a full database.
             const qint64 pages = test::onWorker(db(), [](SqliteConnection &c) {
                 SqlQuery query(c, QStringLiteral("PRAGMA page_count"));
                 return query.next() ? query.row().integer(0) : qint64(0);
             });
             exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
         },
         [] { return awaited(serviceLocator().get<RemoteService>().createVirtuals(300)); },
         en(u"failures.local_database_full"_s, {{u"file"_s, db().path()}})},
    };
    const QString unknown = en(u"failures.unknown"_s);
    // One database and one cloud double serve all cases in table order, so earlier arrangements
    // stay in place for later ones.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const QString shown = shownFor(c.action());
        EXPECT_EQ(shown.toStdString(), c.text.toStdString());
        // Guards against an expected text that is itself the unknown-error text.
        EXPECT_NE(shown.toStdString(), unknown.toStdString());
        EXPECT_FALSE(shown.startsWith(u"failures."_s)) << "a key without its text";
    }
}

} // namespace
} // namespace kelvora
