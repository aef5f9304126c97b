/*
 * Exercises the memory configuration document and the cubits built on it against a real SQLite
 * database and a cloud double. Every test shares one MemoryConfigurationDocument made in SetUp.
 * The cubits get that document through their constructors or service bundles and change the memory
 * it holds, and the tests read the result back through holder(). SetUp seeds a signed-in user and
 * three memory types before any cubit runs, so startNew and the type listing have rows to find.
 * runTask drives each coroutine to completion, and the last test closes each cubit mid-task under
 * both build variants.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/config/build_variant.h"
#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/platform/secure_store.h"
#include "core/presentation/bloc/live_holder.h"
#include "core/storage/secure_storage_service.h"
#include "features/memory_configuration/bloc/memory_configuration_cubits.h"
#include "features/memory_configuration/memory_configuration_document.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/memory_service.h"
#include "services/memory_type_service.h"
#include "services/remote_button_service.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/json_support.h"
#include "support/memory_services_support.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

// Builds a remote with exactly one button on channel 1. The order argument lets two remotes of the
// same code differ by button, which the two-button editing case needs.
Remote remote(const QString &code, const QString &name, int order = 1)
{
    Remote r;
    r.code = code;
    r.name = name;
    RemoteButton button;
    button.order = order;
    button.channel = 1;
    r.remoteButtons = QList<RemoteButton>{button};
    return r;
}

// Renders each remote as code:name in list order, so one comparison checks both which remotes are
// held and their sequence.
QStringList namesOf(const QList<Remote> &remotes)
{
    QStringList names;
    for (const Remote &r : remotes)
        names.append(r.code + QLatin1Char(':') + r.name);
    return names;
}

// The memory flow's holder and small state holders over a real database; the
// cloud double refuses what it has no route for.
class MemoryConfigurationCubitsTest : public test::KelvoraTest {
protected:
    // The order matters here. The keychain and cloud double start before the services are
    // registered. The user is pulled locally and set as current before any type or document is
    // used.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        test::useCloudDouble(cloud);
        test::registerMemoryConfigurationServices(tempPath(QStringLiteral("cubits.sqlite")));
        const QJsonObject user = test::jsonObject(test::kUserJson);
        // Seeds the cloud double with the user and marks it current, so service calls that ask the
        // cloud for the signed-in user get an answer.
        cloud.state().seed(QJsonObject{{"users", QJsonArray{user}}, {"currentUser", "u3"}});
        runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(user)));
        // Types are pulled as 250, 30, 120, out of order, so the ascending listing checked later
        // is not just insertion order.
        for (int size : {250, 30, 120}) {
            // Each type copies the fixture JSON with id, documentId and size all set to the same
            // number, which keeps the three rows' keys distinct.
            QJsonObject type = test::changed(test::jsonObject(test::kMemoryTypeJson),
                                             {{"id", size}, {"documentId", QString::number(size)}, {"size", size}});
            runTask(serviceLocator().get<MemoryTypeService>().pullOne(MemoryTypeApiDTO::fromJson(type)));
        }
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
        document = test::newMemoryDocument();
    }
    // The fixture drops its reference to the shared document before Env is cleared and the base
    // fixture tears down.
    void TearDown() override
    {
        document.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    MemoryConfigurationDocument &holder() const { return *document; }
    // Bundles the shared document with the registered RemoteService and RemoteCodec, the three
    // things RemotesAddCubit takes. Each call builds a fresh bundle from the locator.
    RemotesAddCubit::Services addingServices() const
    {
        return {document, serviceLocator().getShared<RemoteService>(), serviceLocator().getShared<RemoteCodec>()};
    }
    std::shared_ptr<RemoteService> remotes() const { return serviceLocator().getShared<RemoteService>(); }
    std::shared_ptr<MemoryTypeService> types() const { return serviceLocator().getShared<MemoryTypeService>(); }
    std::shared_ptr<MemoryService> memories() const { return serviceLocator().getShared<MemoryService>(); }

    // Shared with every cubit a test builds. It is replaced in each SetUp, so no test sees another
    // test's memory.
    std::shared_ptr<MemoryConfigurationDocument> document;

    test::CloudDouble cloud;
};

TEST_F(MemoryConfigurationCubitsTest, FoundRemotesReplaceHeldOnesOfTheirCodeAndComeFirst)
{
    // The test expects the new memory to carry the size-30 type, the smallest of the three seeded.
    runTask(holder().startNew(QStringLiteral("Via Roma 1"), QStringLiteral("Gate")));
    ASSERT_TRUE(holder().memory());
    EXPECT_EQ(holder().memory()->memoryType.size, 30);
    // In the overlap case the found remote 2 replaces the held remote 2, and found remotes go
    // first. Held {2, 3} plus found {1, 2} gives 1:A, 2:found B, 3:C. Finding nothing still ends
    // in success, but remotesAdded stays false.
    const struct {
        const char *what;
        QList<Remote> held;
        QList<Remote> found;
        QStringList after;
        bool added;
    } cases[] = {
        {"overlap",
         {remote("2", "held B"), remote("3", "C")},
         {remote("1", "A"), remote("2", "found B")},
         {"1:A", "2:found B", "3:C"},
         true},
        {"nothing found", {remote("2", "B")}, {}, {"2:B"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own held list, so the second case does not inherit the first
        // case's result.
        holder().replaceRemotes(c.held);
        const Memory before = *holder().memory();
        RemotesAddCubit cubit(addingServices());
        runTask(cubit.saveRemotes(c.found));
        EXPECT_EQ(cubit.state().status, RemotesAddStatus::success);
        EXPECT_EQ(namesOf(*holder().memory()->remotes), c.after);
        EXPECT_EQ(holder().remotesAdded(), c.added);
        // The holder replaced the memory: a copy taken before is untouched.
        EXPECT_EQ(namesOf(*before.remotes), namesOf(c.held));
    }

    MemoryConfigurationDocument &edit = holder();
    // The held list is 2:B, left by the last case. An edit at index 0 carrying a different code
    // (9) and an edit at index 1, past the end, both leave the list unchanged. Only an edit whose
    // code matches the remote at that index renames it.
    edit.editRemote(0, remote("9", "unknown"));
    edit.editRemote(1, remote("2", "past the end"));
    EXPECT_EQ(namesOf(*holder().memory()->remotes), QStringList{"2:B"});
    edit.editRemote(0, remote("2", "renamed"));
    EXPECT_EQ(namesOf(*holder().memory()->remotes), QStringList{"2:renamed"});

    // Two remotes of one code (two buttons) are edited apart, by position.
    holder().replaceRemotes({remote("5", "Top", 1), remote("5", "Bottom", 2)});
    edit.editRemote(1, remote("5", "Lower", 2));
    EXPECT_EQ(namesOf(*holder().memory()->remotes), (QStringList{"5:Top", "5:Lower"}));
    // A remote keeps the key bytes it was read with until its buttons change.
    Remote read = remote("5", "Top", 1);
    // The key bytes only need to be present, so their survival through an edit can be checked.
    read.slotKeys = QByteArray("\x41\x00", 2);
    holder().replaceRemotes({read});
    // A name-only change through copyWith keeps the buttons as read, so slotKeys survive. The next
    // edit changes the button's order from 1 to 3, and slotKeys become nullopt.
    edit.editRemote(0, read.copyWith({.name = QStringLiteral("Renamed")}));
    EXPECT_EQ(holder().memory()->remotes->first().slotKeys, read.slotKeys);
    edit.editRemote(0, remote("5", "Moved", 3));
    EXPECT_EQ(holder().memory()->remotes->first().slotKeys, std::nullopt);

    holder().chooseLock(MemoryConfigurationDocument::LockChoice::lock);
    // reset empties the memory and clears both flags, including the lock chosen just before it.
    holder().reset();
    EXPECT_FALSE(holder().memory());
    EXPECT_FALSE(holder().lockChanged());
    EXPECT_FALSE(holder().remotesAdded());

    // After reset no memory is held, so saveRemotes has nothing to merge into. It ends in failure
    // and does not create a memory.
    RemotesAddCubit withoutMemory(addingServices());
    runTask(withoutMemory.saveRemotes({remote("1", "A")}));
    EXPECT_EQ(withoutMemory.state().status, RemotesAddStatus::failure);
}

// A lock chosen on the write summary and left there (back to the memory's
// information, Next again) belongs to the memory given up on: the new memory
// starts with no change, so a write neither locks nor unlocks the receiver.
TEST_F(MemoryConfigurationCubitsTest, ANewMemoryAfterAnAbandonedLockChoiceStartsWithNoChange)
{
    using LockChoice = MemoryConfigurationDocument::LockChoice;
    // Both non-default choices are tried. Each run starts a memory, makes the choice, then starts
    // another memory, which must read back noChange, no lock change, no new password needed and
    // not blocked.
    for (const LockChoice abandoned : {LockChoice::lock, LockChoice::unlock}) {
        SCOPED_TRACE(static_cast<int>(abandoned));
        runTask(holder().startNew(std::nullopt, QStringLiteral("Gate")));
        holder().chooseLock(abandoned);
        ASSERT_EQ(holder().lockChoice(), abandoned);
        runTask(holder().startNew(std::nullopt, QStringLiteral("Gate")));
        EXPECT_EQ(holder().lockChoice(), LockChoice::noChange);
        EXPECT_FALSE(holder().lockChanged());
        EXPECT_FALSE(holder().needsNewPassword());
        EXPECT_FALSE(holder().memory()->isBlocked);
    }
}

TEST_F(MemoryConfigurationCubitsTest, ListsTypesLoadsMemoriesAndKeepsRemotesWhenVirtualsFail)
{
    // The types come back ascending by size, although SetUp pulled them as 250, 30, 120.
    MemoryTypeSelectorCubit types(this->types());
    QList<int> sizes;
    for (const MemoryType &type : runTask(types.findAll()))
        sizes.append(type.size);
    EXPECT_EQ(sizes, (QList<int>{30, 120, 250}));
    EXPECT_EQ(types.state().status, MemoryTypeSelectorStatus::success);

    runTask(holder().startNew(std::nullopt, QStringLiteral("Gate")));
    holder().replaceRemotes({remote("5", "E")});
    // The memory is stored first, so the list cubit has an id to load later.
    const qint64 id = runTask(serviceLocator().get<MemoryService>().create(*holder().memory()));

    MemorySetupCubit setup(document, remotes());
    // createVirtuals(2) returns the held remote followed by two virtual ones. One held plus two
    // made gives three, with the physical code 5 first.
    const QList<Remote> withVirtuals = runTask(setup.createVirtuals(2));
    ASSERT_EQ(withVirtuals.size(), 3);
    EXPECT_EQ(withVirtuals.first().code, QStringLiteral("5"));
    EXPECT_EQ(withVirtuals.last().type, RemoteType::virtual_);
    EXPECT_EQ(setup.state().status, MemorySetupStatus::success);
    // The cubit leaves the holder to its caller.
    EXPECT_EQ(holder().memory()->remotes->size(), 1);

    MemoryListCubit list(document, memories());
    // loadMemory puts the stored memory into the shared document, replacing whatever the document
    // held.
    runTask(list.loadMemory(id));
    EXPECT_EQ(list.state().status, MemoryListStatus::success);
    ASSERT_TRUE(holder().memory());
    EXPECT_EQ(holder().memory()->id, std::optional<qint64>(id));
    EXPECT_EQ(namesOf(holder().memory()->remotes.value_or(QList<Remote>())), QStringList{"5:E"});

    // An id with no row fails and empties the holder. The previously loaded memory is not kept.
    runTask(list.loadMemory(id + 100));
    EXPECT_EQ(list.state().status, MemoryListStatus::failure);
    EXPECT_FALSE(holder().memory());

    // Without the cloud no virtual remote is made and the list stays as it was.
    holder().open(runTask(serviceLocator().get<MemoryService>().findOne(id)));
    cloud.stop();
    MemorySetupCubit offline(document, remotes());
    EXPECT_EQ(namesOf(runTask(offline.createVirtuals(2))), QStringList{"5:E"});
    EXPECT_EQ(offline.state().status, MemorySetupStatus::failure);
}

// Each holder is closed while its method waits; the result comes late. The
// current build drops it; the earlier build refuses it with the closed-holder
// error, on the success and on the failure path alike.
TEST_F(MemoryConfigurationCubitsTest, ResultAfterCloseIsDroppedOrInTheEarlierBuildRefused)
{
    runTask(holder().startNew(std::nullopt, QStringLiteral("Gate")));
    holder().replaceRemotes({remote("5", "E")});
    const qint64 id = runTask(serviceLocator().get<MemoryService>().create(*holder().memory()));

    // Starts the method, closes the holder at once and awaits the task.
    struct Run {
        // Records whether the status was loading before close, whether awaiting the task threw
        // StateClosedError, and whether the status was still loading afterwards.
        bool loadingBefore = false;
        bool refused = false;
        bool loadingAfter = false;
    };
    // Generic over every cubit type. Each cubit's status enum has a loading value, found here
    // through decltype. The task is created before close, so the method has already emitted
    // loading, and its result arrives on a closed cubit.
    const auto closeEarly = [](auto &cubit, auto task) {
        const auto loading = decltype(cubit.state().status)::loading;
        Run run;
        run.loadingBefore = cubit.state().status == loading;
        cubit.close();
        try {
            runTask(std::move(task));
        } catch (const StateClosedError &error) {
            run.refused = true;
            EXPECT_STREQ(error.what(), "Cannot emit new states after calling close");
        }
        run.loadingAfter = cubit.state().status == loading;
        return run;
    };
    // Discards the result of value-returning tasks, so every case can hand closeEarly a void task.
    const auto toVoid = [](auto task) -> QCoro::Task<> { (void)co_await std::move(task); };
    // Each case builds its cubit inside its lambda, so the cubit is destroyed after its run. The
    // two loadMemory cases cover the found path and the not-found path (id + 100).
    const struct {
        const char *what;
        std::function<Run()> run;
    } cases[] = {
        {"types listed",
         [&] {
             MemoryTypeSelectorCubit cubit(types());
             return closeEarly(cubit, toVoid(cubit.findAll()));
         }},
        {"memory loaded",
         [&] {
             MemoryListCubit cubit(document, memories());
             return closeEarly(cubit, cubit.loadMemory(id));
         }},
        {"memory not found",
         [&] {
             MemoryListCubit cubit(document, memories());
             return closeEarly(cubit, cubit.loadMemory(id + 100));
         }},
        {"remotes saved",
         [&] {
             RemotesAddCubit cubit(addingServices());
             return closeEarly(cubit, cubit.saveRemotes({remote("1", "A")}));
         }},
        {"virtuals created",
         [&] {
             MemorySetupCubit cubit(document, remotes());
             return closeEarly(cubit, toVoid(cubit.createVirtuals(2)));
         }},
    };
    // The current variant runs first with the default config. Then a BuildConfig for the previous
    // variant is registered as a singleton, and it stays for every case after it.
    for (const BuildVariant variant : {BuildVariant::current, BuildVariant::previous}) {
        if (variant == BuildVariant::previous)
            serviceLocator().registerSingleton(std::make_shared<BuildConfig>(BuildConfig{variant}));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (variant == BuildVariant::previous ? " (earlier build)" : ""));
            const Run run = c.run();
            // Under both variants the status is still loading after close, because no state is
            // emitted. Only the previous variant also turns the late result into a thrown
            // StateClosedError.
            EXPECT_TRUE(run.loadingBefore);
            EXPECT_EQ(run.refused, variant == BuildVariant::previous);
            EXPECT_TRUE(run.loadingAfter) << "no state after close";
        }
    }
}

} // namespace
} // namespace kelvora
