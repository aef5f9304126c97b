/*
 * Tests the connection orchestrator state holder on both links: the simulated Bluetooth board, and
 * a second board reached through the cloud double's relay under gateway kGateway. Each scenario
 * signs a user in with a role, writes one password to both boards, builds a holder for one path
 * and sends ConnectionRequested. It then waits until the status settles on connected,
 * passwordRequested or failure. The fixture records every emitted status in history and collects
 * password reads from the board's journal and from relay requests. The later tests send the PIN
 * sheet's outcome events to a waiting holder and make the password read fail on each link.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/config/env.h"
#include "core/database/app_database.h"
#include "core/network/api_client.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/control_boards_connection/bloc/connection_orchestrator_bloc.h"
#include "features/control_boards_connection/exceptions/failures/password_failures.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "services/app_service.h"
#include "services/mqtt_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/json_support.h"
#include "support/log_capture.h"
#include "support/simulated_bluetooth.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using Status = ConnectionStatus;
using Event = ConnectionOrchestratorEvent;
using Type = BluetoothCharacteristicType;

// The same id attaches the relayed board in SetUp and is the device id for every internet-path
// holder, so relay topics in passwordReads expectations are built from it.
const QString kGateway = QStringLiteral("GW-0005");

// The connection holder over the simulated board and, through the cloud
// double's relay, a second board behind gateway GW-0005, for a signed-in
// user in a real database.
class ConnectionOrchestratorTest : public test::KelvoraTest {
protected:
    // The keychain and the cloud double must be running before the ApiClient is pointed at
    // cloud.baseUrl(). UserService and MqttService share that one client, so their requests reach
    // the double whose request log passwordReads inspects.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(startKeychain());
        ASSERT_TRUE(cloud.start());
        auto client = std::make_shared<ApiClient>();
        client->configure(cloud.baseUrl());
        app = std::make_shared<AppService>(std::make_shared<SecureStorageService>(SecureStore::platform()));
        users = std::make_shared<UserService>(
            std::make_shared<AppDatabase>(tempPath(QStringLiteral("connection.sqlite"))), client, app);
        mqtt = std::make_shared<MqttService>(client);
        ble = std::make_unique<test::SimulatedBluetooth>();
        // The relayed board gets its own address, and its attachment to kGateway is what makes
        // internet-path reads answer with its values.
        relayBoard = std::make_shared<test::SimulatedBoard>(QStringLiteral("D4:3C:5E:00:00:07"));
        cloud.relay().attach(kGateway, relayBoard);
    }
    void TearDown() override
    {
        // The holder is destroyed first so it lets go of its connections. Only then can both
        // boards be expected to fall idle and disconnected, and a board still busy prints its
        // journal.
        bloc.reset();
        for (test::SimulatedBoard *board : {ble->board.get(), relayBoard.get()})
            EXPECT_TRUE(waitUntil([board] { return !board->isBusy() && !board->isConnected(); }))
                << "nothing left connected: " << board->journalText().join(u',').toStdString();
        ble.reset();
        Env::clear();
        KelvoraTest::TearDown();
    }

    // The fixture user JSON gets its role overridden before it is stored and made current. In the
    // table, administrators and holders built with attached false connect without any password
    // read.
    void signIn(const QString &role)
    {
        const QJsonObject user = test::changed(test::jsonObject(test::kUserJson), {{"role", role}});
        test::runTask(users->pullOne(UserApiDTO::fromJson(user)));
        test::runTask(app->setCurrentUserEmail(user.value("email").toString()));
    }
    // Both boards get the same value, so a case works the same whichever path its holder uses.
    void setPassword(const QByteArray &password)
    {
        ble->board->setValue(Type::cbPassword, password);
        relayBoard->setValue(Type::cbPassword, password);
    }
    // Each call replaces and destroys any earlier holder. The device id follows the path: the
    // simulated board's id for Bluetooth, otherwise the gateway. With the holder as context, the
    // history slot goes away with it, but history itself is not cleared here.
    ConnectionOrchestratorBloc &make(ConnectionType path, bool attached)
    {
        bloc = std::make_unique<ConnectionOrchestratorBloc>(
            path, path == ConnectionType::bluetooth ? ble->deviceId() : kGateway, attached,
            ConnectionOrchestratorBloc::Services{users, ble->service, mqtt});
        QObject::connect(bloc.get(), &StateHolderBase::stateChanged, bloc.get(),
                         [this] { history.append(bloc->state().status); });
        return *bloc;
    }
    // connecting is deliberately not a settled status, so a wait on settled() passes over it.
    bool settled() const
    {
        const Status s = bloc->state().status;
        return s == Status::connected || s == Status::passwordRequested || s == Status::failure;
    }
    // What was read for the password: the board's journal or the relay's log.
    QStringList passwordReads() const
    {
        // Bluetooth reads come first, as one "bluetooth" entry per journal line, then one topic
        // per relay request, in request order. A single-path case therefore yields only one kind,
        // e.g. {"devices/GW-0005/get_password"} for one relayed read.
        QStringList reads;
        for (const QString &line : ble->board->journalText())
            if (line == u"read cbPassword")
                reads.append(QStringLiteral("bluetooth"));
        for (const test::CloudRequest &request : cloud.requestsTo("POST", QStringLiteral("/mqtt-handler/receive")))
            reads.append(request.json()[QStringLiteral("topic")].toString());
        return reads;
    }

    test::CloudDouble cloud;
    std::shared_ptr<AppService> app;
    std::shared_ptr<UserService> users;
    std::shared_ptr<MqttService> mqtt;
    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::shared_ptr<test::SimulatedBoard> relayBoard;
    std::unique_ptr<ConnectionOrchestratorBloc> bloc;
    QList<Status> history;
};

TEST_F(ConnectionOrchestratorTest, LetsInOrAsksForThePinByBoardRoleAndPassword)
{
    // Each row gives the link, whether a board is attached, the user's role, the raw password
    // bytes, the status expected once settled and the exact passwordReads list.
    const struct {
        const char *what;
        ConnectionType path;
        bool attached;
        const char *role;
        QByteArray password;
        Status status;
        QStringList reads;
    } cases[] = {
        {"no board attached, technician",
         ConnectionType::bluetooth,
         false,
         "technician",
         "123456",
         Status::connected,
         {}},
        {"no board attached over the relay",
         ConnectionType::internet,
         false,
         "technician",
         "123456",
         Status::connected,
         {}},
        {"administrator", ConnectionType::bluetooth, true, "administrator", "123456", Status::connected, {}},
        {"administrator over the relay",
         ConnectionType::internet,
         true,
         "administrator",
         "123456",
         Status::connected,
         {}},
        {"six digits",
         ConnectionType::bluetooth,
         true,
         "technician",
         "123456",
         Status::passwordRequested,
         {"bluetooth"}},
        {"six characters over the relay",
         ConnectionType::internet,
         true,
         "technician",
         "A1b2C3",
         Status::passwordRequested,
         {"devices/GW-0005/get_password"}},
        {"five characters", ConnectionType::bluetooth, true, "technician", "12345", Status::connected, {"bluetooth"}},
        {"seven characters",
         ConnectionType::internet,
         true,
         "technician",
         "1234567",
         Status::connected,
         {"devices/GW-0005/get_password"}},
        {"an empty password", ConnectionType::bluetooth, true, "technician", "", Status::connected, {"bluetooth"}},
        // Every six-character password is asked for, whatever it holds: a
        // blank, a sign, a character nobody can type (the sheet says so).
        {"a blank among six",
         ConnectionType::bluetooth,
         true,
         "technician",
         "12 456",
         Status::passwordRequested,
         {"bluetooth"}},
        {"a blank among six over the relay",
         ConnectionType::internet,
         true,
         "technician",
         "12 456",
         Status::passwordRequested,
         {"devices/GW-0005/get_password"}},
        {"a sign among six",
         ConnectionType::bluetooth,
         true,
         "technician",
         "12-456",
         Status::passwordRequested,
         {"bluetooth"}},
        {"a sign among six over the relay",
         ConnectionType::internet,
         true,
         "technician",
         "12-456",
         Status::passwordRequested,
         {"devices/GW-0005/get_password"}},
        {"a dot among letters",
         ConnectionType::bluetooth,
         true,
         "technician",
         "ab.cde",
         Status::passwordRequested,
         {"bluetooth"}},
        {"a dot among letters over the relay",
         ConnectionType::internet,
         true,
         "technician",
         "ab.cde",
         Status::passwordRequested,
         {"devices/GW-0005/get_password"}},
        {"a NUL among six",
         ConnectionType::bluetooth,
         true,
         "technician",
         QByteArray("123\0"
                    "56",
                    6),
         Status::passwordRequested,
         {"bluetooth"}},
        {"a control character among six over the relay",
         ConnectionType::internet,
         true,
         "technician",
         "123\t56",
         Status::passwordRequested,
         {"devices/GW-0005/get_password"}},
        {"a sign among six for an administrator",
         ConnectionType::internet,
         true,
         "administrator",
         "12-456",
         Status::connected,
         {}},
    };
    // Each iteration re-signs in with its own role, rewrites both passwords and clears journal,
    // request log and history, so reads and statuses belong to this case alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        signIn(QLatin1String(c.role));
        setPassword(c.password);
        ble->board->clearJournal();
        cloud.clearRequests();
        history.clear();
        // make() destroys the previous case's holder before building the new one.
        make(c.path, c.attached).add(Event::ConnectionRequested);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(bloc->state().status, c.status);
        // Whatever the outcome, the first status emitted is connecting.
        EXPECT_EQ(history.first(), Status::connecting);
        EXPECT_EQ(passwordReads(), c.reads);
        // fromLatin1 maps each byte to one character. So "A1b2C3" is expected back as "A1b2C3",
        // and the NUL case as a six-character string holding U+0000. Every connected case expects
        // an empty password.
        const QString expected = c.status == Status::passwordRequested ? QString::fromLatin1(c.password) : QString();
        EXPECT_EQ(bloc->state().password, expected) << "six bytes as character codes, only while asked for";
    }
}

// Walks one Bluetooth holder through a wrong PIN, a retry and a right PIN, then checks the
// password never reached the logs.
TEST_F(ConnectionOrchestratorTest, ThePinSheetsOutcomeLetsInOrFailsAndThePasswordLeavesTheState)
{
    signIn(QStringLiteral("technician"));
    setPassword("246810");
    // Capturing these four categories for the whole test lets the last check search every message
    // for the password text.
    const test::LogCapture log(QStringList{"kelvora.bluetooth", "kelvora.mqtt", "kelvora.users", "kelvora.network"});
    make(ConnectionType::bluetooth, true).add(Event::ConnectionRequested);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::passwordRequested; }));

    // The outcome events take effect synchronously, so no wait is needed before checking the
    // failure, its error and the emptied password.
    bloc->add(Event::PasswordVerificationFailed);
    EXPECT_EQ(bloc->state().status, Status::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.password_verification"));
    EXPECT_EQ(bloc->state().error->toDebugString(),
              QStringLiteral("PasswordVerificationFailure(message: Wrong password inserted)"));
    EXPECT_TRUE(bloc->state().password.isEmpty()) << "dropped once the sheet closed";

    // A retry reads the password again and asks again.
    bloc->add(Event::ConnectionRequested);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::passwordRequested; }));
    // The journal was not cleared between the two requests, so the count of 2 proves that each
    // request read the board again.
    EXPECT_EQ(ble->board->journalText().count(QStringLiteral("read cbPassword")), 2);
    bloc->add(Event::PasswordVerificationSucceeded);
    EXPECT_EQ(bloc->state().status, Status::connected);
    EXPECT_TRUE(bloc->state().password.isEmpty());
    // The password is searched for in every captured message, including those of the retry.
    EXPECT_FALSE(log.messages().join(u'\n').contains(QStringLiteral("246810"))) << "never logged";
}

TEST_F(ConnectionOrchestratorTest, AFailedPasswordReadShowsTheFailureAndLeavesNothingConnected)
{
    signIn(QStringLiteral("technician"));
    setPassword("123456");
    // failNext makes only the next read fail with a client fault, which turns into a failure keyed
    // failures.bluetooth_operation.
    ble->board->failNext(SimOp::read, SimFault::client(QStringLiteral("Read refused")));
    make(ConnectionType::bluetooth, true).add(Event::ConnectionRequested);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::failure; }));
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.bluetooth_operation"));

    // The second half uses a fresh internet holder, with the relay endpoint answering 500. It
    // checks only that some error is set.
    cloud.setFault("POST", QStringLiteral("/mqtt-handler/receive"), {.status = 500});
    make(ConnectionType::internet, true).add(Event::ConnectionRequested);
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status == Status::failure; }));
    EXPECT_TRUE(bloc->state().error);
}

} // namespace
} // namespace kelvora
