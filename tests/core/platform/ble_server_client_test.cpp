#include <gtest/gtest.h>

#include <csignal>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/enums/bluetooth_characteristic_type.h"
#include "core/platform/ble_server_client.h"
#include "support/run_task.h"
#include "support/simulated_ble_server.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Type = BluetoothCharacteristicType;

const QString kBoard = QStringLiteral("D4:3C:5E:00:00:21");

QString failureOf(QCoro::Task<> task)
{
    try {
        test::runTask(std::move(task));
    } catch (const BleServerException &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class BleServerClientTest : public test::KelvoraTest {};

QCoro::Task<> withoutResult(QCoro::Task<QByteArray> read)
{
    co_await std::move(read);
}

// Connected and discovered, so that every request reaches the board.
void connectBoard(test::SimulatedBleServer &server)
{
    server.addDevice(kBoard, "Lumivane", 1, {{Type::eeType, "\x01"}});
    runTask(server.client->connect(kBoard));
    runTask(server.client->discoverServices(kBoard));
}

TEST_F(BleServerClientTest, AServerThatDiesIsStartedAgainOnceAndWhenItDiesAgainEveryRequestFails)
{
    test::SimulatedBleServer server;
    runTask(server.client->initialize(server.client->serverPath()));
    const auto &status = bluetoothCharacteristic(Type::eeType);
    const auto readStatus = [&] {
        return withoutResult(server.client->read(kBoard, bluetoothServiceUuid(status.service), status.uuid));
    };
    QSignalSpy exited(server.client.get(), &BleServerClient::serverExited);
    QSignalSpy lost(server.client.get(), &BleServerClient::serverLost);

    connectBoard(server);
    const qint64 firstServer = server.client->serverProcessId();
    server.control("sim.dieOn", {{"method", "read"}});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(readStatus()), "BLE server exited with code 3");
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(exited.count(), 1);
    // A request made while it restarts waits for the new server.
    runTask(server.client->stopScan());
    EXPECT_TRUE(server.client->isRunning());
    EXPECT_NE(server.client->serverProcessId(), firstServer);
    EXPECT_EQ(server.client->adapterState(), "on");
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(server.client->lostReason().isEmpty());

    connectBoard(server);
    server.control("sim.dieOn", {{"method", "read"}});
    EXPECT_EQ(failureOf(readStatus()), "BLE server exited with code 3");
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.at(0).at(0).toString(), "BLE server exited with code 3");
    EXPECT_EQ(server.client->lostReason(), "BLE server exited with code 3");
    QTest::qWait(200); // no third server comes
    EXPECT_FALSE(server.client->isRunning());
    // No radio without the server.
    EXPECT_EQ(server.client->adapterState(), "off");
    EXPECT_EQ(failureOf(server.client->disconnect(kBoard)), "BLE server exited with code 3");
}

// A stalled server process (stopped, as by a debugger or a stuck driver call)
// answers nothing: each request fails within its bound with the time-out the
// retry handles, and the hung server is ended and started again.
TEST_F(BleServerClientTest, AStalledServerFailsEachRequestWithinItsBoundAndIsStartedAgain)
{
    using namespace std::chrono_literals;
    const auto &status = bluetoothCharacteristic(Type::eeType);
    const QString service = bluetoothServiceUuid(status.service);
    const struct {
        const char *method;
        std::function<QCoro::Task<>(BleServerClient &)> request;
        bool restarted = true;
    } cases[] = {
        {"startScan", [](BleServerClient &c) { return c.startScan(); }},
        {"stopScan", [](BleServerClient &c) { return c.stopScan(); }},
        {"disconnect", [](BleServerClient &c) { return c.disconnect(kBoard); }},
        {"discoverServices", [](BleServerClient &c) { return c.discoverServices(kBoard); }},
        {"read", [&](BleServerClient &c) { return withoutResult(c.read(kBoard, service, status.uuid)); }},
        {"write", [&](BleServerClient &c) { return c.write(kBoard, service, status.uuid, "\x01", true); }},
        {"subscribe", [&](BleServerClient &c) { return c.subscribe(kBoard, service, status.uuid); }},
        {"unsubscribe", [&](BleServerClient &c) { return c.unsubscribe(kBoard, service, status.uuid); }},
        // A slow device is no sign of a hung server: connect fails on its own bound alone.
        {"connect", [](BleServerClient &c) { return c.connect(kBoard); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        test::SimulatedBleServer server;
        runTask(server.client->initialize(server.client->serverPath()));
        connectBoard(server);
        const qint64 stalled = server.client->serverProcessId();
        ASSERT_EQ(::kill(static_cast<pid_t>(stalled), SIGSTOP), 0);

        // The short bounds hold for the stalled request alone: a loaded
        // machine can keep a server that answers past them, and would end it
        // as hung.
        server.client->setRequestTimeout(400ms);
        server.client->setConnectTimeout(400ms);
        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf(c.request(*server.client));
        const qint64 elapsed = clock.elapsed();
        server.client->setRequestTimeout(BleServerClient::defaultRequestTimeout);
        server.client->setConnectTimeout(BleServerClient::defaultConnectTimeout);
        EXPECT_TRUE(failure.contains("timeout after 400 ms")) << failure.toStdString();
        EXPECT_GE(elapsed, 360); // a coarse timer may fire 5% early
        EXPECT_LT(elapsed, 3000);
        if (!c.restarted) {
            EXPECT_EQ(server.client->serverProcessId(), stalled);
            ::kill(static_cast<pid_t>(stalled), SIGCONT);
            continue;
        }
        // The request right after it waits for the server that replaces it,
        // instead of reaching the ended one.
        EXPECT_EQ(failureOf(server.client->stopScan()).toStdString(), "");
        EXPECT_TRUE(server.client->isRunning());
        EXPECT_NE(server.client->serverProcessId(), stalled);
        EXPECT_EQ(server.control("sim.scanState").toObject().value("scanning").toBool(), false);
    }
}

// The server writes a line far over the cap before its answer: the line is
// dropped, never kept whole, and the answer still arrives.
TEST_F(BleServerClientTest, AnOverLongLineIsDroppedAndTheNextReplyStillArrives)
{
    test::SimulatedBleServer server;
    runTask(server.client->initialize(server.client->serverPath()));
    QSignalSpy scanned(server.client.get(), &BleServerClient::scanResultReceived);
    const struct {
        const char *name;
        int bytes;
        int delivered;
    } cases[] = {
        {"within the cap", int(BleServerProtocol::maxLineBytes) - 100, 1},
        {"over the cap", 16 * 1024 * 1024, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scanned.clear();
        EXPECT_NO_THROW(server.control("sim.longLine", {{"bytes", c.bytes}}));
        EXPECT_EQ(scanned.count(), c.delivered);
        EXPECT_TRUE(server.client->isRunning());
    }
    // Nor does a request over the cap go out: it fails here, and the server goes on.
    const QString tooLong = failureOf([&]() -> QCoro::Task<> {
        co_await server.client->call("sim.value",
                                     {{"pad", QString(BleServerProtocol::maxLineBytes, QLatin1Char('x'))}});
    }());
    EXPECT_TRUE(tooLong.contains("over the line limit")) << tooLong.toStdString();
    EXPECT_NO_THROW(server.control("sim.scanState"));
}

TEST(BleServerLineReaderTest, KeepsNoMoreThanOneCappedLineAndScansEachReadOnce)
{
    BleServerProtocol::LineReader reader(16);
    QStringList lines;
    QList<qsizetype> dropped;
    const auto feed = [&](QByteArrayView data) {
        reader.feed(
            data, [&](const QByteArray &line) { lines << QString::fromUtf8(line); },
            [&](qsizetype length) { dropped << length; });
    };
    feed("{\"a\":");
    feed("1}\n\n  \n0123456789abcdef\n");
    EXPECT_EQ(lines, (QStringList{"{\"a\":1}", "0123456789abcdef"}));
    // A line without end, in many reads: nothing of it is kept past the cap.
    for (int i = 0; i < 1000; ++i) {
        feed("xxxxxxxxxx");
        ASSERT_LE(reader.bufferedBytes(), 16);
    }
    feed("xyz\n{\"b\":2}\n{\"c\"");
    EXPECT_EQ(dropped, QList<qsizetype>{10003});
    EXPECT_EQ(lines.mid(2), QStringList{"{\"b\":2}"});
    EXPECT_EQ(reader.bufferedBytes(), 4);
}

TEST_F(BleServerClientTest, AServerThatCannotBeStartedFailsTheStart)
{
    BleServerClient missing(tempPath(QStringLiteral("no_such_server")));
    EXPECT_TRUE(failureOf(missing.initialize(missing.serverPath())).startsWith("BLE server not found at "));
    // Requests before a start fail at once instead of waiting.
    EXPECT_EQ(failureOf(missing.stopScan()), "BLE server is not running");
}

// Without a Bluetooth adapter here the real server can only start and say so.
TEST_F(BleServerClientTest, TheInstalledServerStartsAndReportsTheAdapter)
{
    BleServerClient real(test::SimulatedBleServer::realServerPath());
    runTask(real.initialize(real.serverPath()));
    EXPECT_TRUE(real.isRunning());
    EXPECT_TRUE(real.adapterState() == "on" || real.adapterState() == "off") << real.adapterState().toStdString();
    const QString unknown = failureOf([&]() -> QCoro::Task<> { co_await real.call("noSuchMethod"); }());
    EXPECT_EQ(unknown, "Unknown method: noSuchMethod");
    EXPECT_TRUE(BleServerClient::installedServerPath().endsWith("/kelvora_ble_server"));
}

} // namespace
} // namespace kelvora
