/*
 * Tests drive MqttService end to end: most tests send a typed MQTT request through the service,
 * which posts JSON over real HTTP to a cloud double whose relay hands it to a simulated gateway
 * and board. A test then checks the decoded reply, the one recorded HTTP call (its path and body)
 * and the board's stored values or journal. The fixture starts the double before each test, points
 * the shared ApiClient at it and attaches a fresh board under GW-1. Faults injected on the double
 * (status, body, delay, cut-off, stop) or on the board show how failures reach callers, both as
 * the raw ApiError and after ErrorUtils wrapping. Other tests cover per-call timeouts, password
 * masking in logs, rejection of ids that break the topic, and the single service the locator hands
 * out.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QJsonArray>

#include "app/injection.h"
#include "core/config/env.h"
#include "core/di/service_locator.h"
#include "core/network/api_client.h"
#include "core/utils/error_utils.h"
#include "models/api/json_record_error.h"
#include "models/mqtt/requests/get_diagnostics_mqtt_request.h"
#include "models/mqtt/requests/get_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/get_firmware_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/get_parameters_mqtt_request.h"
#include "models/mqtt/requests/get_password_mqtt_request.h"
#include "models/mqtt/requests/get_rc_password_mqtt_request.h"
#include "models/mqtt/requests/load_firmware_mqtt_request.h"
#include "models/mqtt/requests/lock_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/read_eeprom_rc_mqtt_request.h"
#include "models/mqtt/requests/set_firmware_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_m2_mqtt_request.h"
#include "models/mqtt/requests/set_parameters_mqtt_request.h"
#include "models/mqtt/requests/set_password_mqtt_request.h"
#include "models/mqtt/requests/set_rc_password_mqtt_request.h"
#include "models/mqtt/requests/start_firmware_mqtt_request.h"
#include "models/mqtt/requests/write_eeprom_rc_mqtt_request.h"
#include "repositories/mqtt_repository/mqtt_repository.h"
#include "services/mqtt_service.h"
#include "support/cloud_double.h"
#include "support/cloud_relay.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using test::CloudFault;
using test::runTask;
using test::SimFault;
using test::SimOp;
using Type = BluetoothCharacteristicType;

// Device id used by most cases; body() hardcodes the "devices/GW-1/" topic prefix, so the two must
// agree.
const QString gw = QStringLiteral("GW-1");
// The relay's two endpoints: in the cases below, most writes go to publish, while reads and
// lock_EEpromRC go to receive.
const char *const publishPath = "/mqtt-handler/publish";
const char *const receivePath = "/mqtt-handler/receive";

// Turns a hex literal into raw bytes, e.g. "0102ff" becomes the three bytes 1, 2, 255.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A gateway GW-1 with a simulated board behind it, reached through the cloud
// double over real HTTP.
class MqttServiceTest : public test::KelvoraTest {
protected:
    // Order matters: the double must be running before its base URL is handed to the client. The
    // board is attached last, and the returned gateway handle is what tests use to take it offline
    // or change its reply id. ASSERT_TRUE ends SetUp early if the double cannot start.
    void SetUp() override
    {
        KelvoraTest::SetUp();
        ASSERT_TRUE(cloud.start());
        client->configure(cloud.baseUrl());
        board = std::make_shared<test::SimulatedBoard>();
        gateway = cloud.relay().attach(gw, board);
    }

    void TearDown() override
    {
        // Environment settings are cleared before the base teardown so none carry into the next
        // test.
        Env::clear();
        KelvoraTest::TearDown();
    }

    // The body of the only relay call made so far, and where it went.
    QJsonObject onlyCall(QString *path = nullptr) const
    {
        // EXPECT rather than ASSERT, so a wrong call count is reported and the test goes on. With
        // no calls, an empty object is returned, and the caller's body comparison fails instead of
        // indexing an empty list.
        EXPECT_EQ(cloud.requests().size(), 1);
        if (cloud.requests().isEmpty())
            return {};
        if (path)
            *path = cloud.requests().last().path;
        return cloud.requests().last().json().toObject();
    }

    // Builds the request JSON the service is expected to send. A defaulted timeout is a null
    // QJsonValue, which is what commands without their own limit carry; load_firmware and
    // start_firmware pass 60000 and 300000.
    static QJsonObject body(const QString &command, const QJsonObject &message, const QJsonValue &timeout = {})
    {
        return {{"topic", QStringLiteral("devices/GW-1/") + command}, {"message", message}, {"timeout", timeout}};
    }

public:
    test::CloudDouble cloud;
    std::shared_ptr<test::SimulatedBoard> board;
    std::shared_ptr<test::SimulatedGateway> gateway;
    // Declared before service so it is constructed first; the service keeps this same client,
    // which SetUp later points at the double.
    std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>();
    MqttService service{client};
};

TEST_F(MqttServiceTest, ReadCommandsBringBackTheBoardsBytes)
{
    // Each row pairs a read command's topic suffix with the board characteristic it reads and a
    // sender that returns the reply's bytes.
    const struct {
        const char *command;
        Type type;
        std::function<QByteArray(MqttService &)> send;
    } cases[] = {
        {"get_diagnostics", Type::cbDiagnostics,
         [](MqttService &s) { return runTask(s.sendCommand(GetDiagnosticsMqttRequest(gw))).data; }},
        {"get_parameters", Type::cbParameters,
         [](MqttService &s) { return runTask(s.sendCommand(GetParametersMqttRequest(gw))).data; }},
        {"get_parametersM2", Type::cbParametersM2,
         [](MqttService &s) { return runTask(s.sendCommand(GetParametersM2MqttRequest(gw))).data; }},
        {"get_EEpromRC", Type::eeType,
         [](MqttService &s) { return runTask(s.sendCommand(GetEepromRcMqttRequest(gw))).data; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // Requests and journal are cleared per row so onlyCall and the journal check see only this
        // row's traffic.
        cloud.clearRequests();
        board->clearJournal();
        board->setValue(c.type, QByteArray::fromHex("0a1bff0080"));

        EXPECT_EQ(c.send(service), bytes("0a1bff0080"));

        QString path;
        EXPECT_EQ(onlyCall(&path), body(QLatin1String(c.command), {{"ID", gw}}));
        EXPECT_EQ(path, QLatin1String(receivePath));
        // Each read is its own BLE session on the board: connect, discover, one read of the
        // matching characteristic, disconnect.
        EXPECT_EQ(board->journalText(),
                  (QStringList{"connect", "discover", QStringLiteral("read ") + enumName(c.type), "disconnect"}));
    }
}

TEST_F(MqttServiceTest, TextRepliesCarryTheBoardsCharacterCodes)
{
    board->setValue(Type::cbPassword, "482916");
    board->setValue(Type::eePassword, "123456");
    // The firmware name is stored padded with NULs to 16 bytes; the reply keeps the padding, so
    // the decoded name has 16 characters and only starts with ctl_v2.
    board->setValue(Type::fwName, QByteArray("ctl_v2").leftJustified(16, '\0'));

    EXPECT_EQ(runTask(service.sendCommand(GetPasswordMqttRequest(gw))).password, QStringLiteral("482916"));
    EXPECT_EQ(runTask(service.sendCommand(GetRcPasswordMqttRequest(gw))).password, QStringLiteral("123456"));
    const QString name = runTask(service.sendCommand(GetFirmwareMqttRequest(gw))).name;
    EXPECT_EQ(name.size(), 16);
    EXPECT_TRUE(name.startsWith(QStringLiteral("ctl_v2")));
    // All three text reads go through the receive endpoint.
    for (const test::CloudRequest &request : cloud.requests())
        EXPECT_EQ(request.path, QLatin1String(receivePath));
}

TEST_F(MqttServiceTest, WriteCommandsChangeTheBoard)
{
    // Each row gives the topic suffix, the endpoint it must use, the expected message, the
    // characteristic written and the bytes it must hold afterwards. An empty RC password is sent
    // as "" and leaves the eight bytes listed in its row.
    const struct {
        const char *command;
        std::function<void(MqttService &)> send;
        const char *path;
        QJsonObject message;
        Type type;
        QByteArray stored;
    } cases[] = {
        {"set_parameters",
         [](MqttService &s) { runTask(s.sendCommand(SetParametersMqttRequest(gw, bytes("0102ff")))); },
         publishPath,
         {{"ID", gw}, {"Dati", QJsonArray{1, 2, 255}}},
         Type::cbParameters,
         QByteArray::fromHex("0102ff")},
        {"set_parametersM2",
         [](MqttService &s) { runTask(s.sendCommand(SetParametersM2MqttRequest(gw, bytes("09")))); },
         publishPath,
         {{"ID", gw}, {"Dati", QJsonArray{9}}},
         Type::cbParametersM2,
         QByteArray::fromHex("09")},
        {"set_password",
         [](MqttService &s) { runTask(s.sendCommand(SetPasswordMqttRequest(gw, "482916"))); },
         publishPath,
         {{"ID", gw}, {"Password", "482916"}},
         Type::cbPassword,
         "482916"},
        {"set_RC_password",
         [](MqttService &s) { runTask(s.sendCommand(SetRcPasswordMqttRequest(gw, "123456"))); },
         publishPath,
         {{"ID", gw}, {"Password", "123456"}},
         Type::eePassword,
         "123456"},
        {"set_RC_password",
         [](MqttService &s) { runTask(s.sendCommand(SetRcPasswordMqttRequest(gw, QString()))); },
         publishPath,
         {{"ID", gw}, {"Password", ""}},
         Type::eePassword,
         QByteArray::fromHex("ffffffffffffff00")},
        {"set_firmware",
         [](MqttService &s) {
             runTask(s.sendCommand(SetFirmwareMqttRequest{gw, "ctl_v2"}));
         },
         publishPath,
         {{"ID", gw}, {"Name", "ctl_v2"}},
         Type::fwName,
         QByteArray("ctl_v2").leftJustified(16, '\0')},
        {"lock_EEpromRC",
         [](MqttService &s) {
             runTask(s.sendCommand(LockEepromRcMqttRequest{gw, true}));
         },
         receivePath,
         {{"ID", gw}, {"Lock", true}},
         Type::eeToggleLock,
         QByteArray::fromHex("01")},
        {"lock_EEpromRC",
         [](MqttService &s) {
             runTask(s.sendCommand(LockEepromRcMqttRequest{gw, false}));
         },
         receivePath,
         {{"ID", gw}, {"Lock", false}},
         Type::eeToggleLock,
         QByteArray::fromHex("00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        cloud.clearRequests();
        // The characteristic is preset to "old" so the final check proves the write replaced it.
        board->setValue(c.type, "old");

        c.send(service);

        QString path;
        EXPECT_EQ(onlyCall(&path), body(QLatin1String(c.command), c.message));
        EXPECT_EQ(path, QLatin1String(c.path));
        // Compared as hex so a mismatch prints readably.
        EXPECT_EQ(board->value(c.type).toHex(), c.stored.toHex());
    }
}

TEST_F(MqttServiceTest, MemorySlotsTravelAsAcknowledgedWrites)
{
    // The board answers a slot request (2-byte index, low byte first) with the slot's 9 bytes.
    QByteArray requested;
    // With slot 258 (0x0102) the board receives 02 01. It answers with the first index byte plus
    // eight data bytes, so the slot comes back as 02 followed by 0011223344556677.
    board->onWrite(Type::eeRead, [&requested](const QByteArray &index) {
        requested = index;
        return QList<QByteArray>{index.left(1) + QByteArray::fromHex("0011223344556677")};
    });
    const auto slot = runTask(service.sendCommand(ReadEepromRcMqttRequest{gw, 258}));
    EXPECT_EQ(requested.toHex(), "0201");
    EXPECT_EQ(slot.data, bytes("020011223344556677"));
    EXPECT_EQ(onlyCall(), body("read_EEpromRC", {{"ID", gw}, {"RC", 258}}));

    // A slot record is accepted when the acknowledgement starts with 0.
    const struct {
        QByteArray ack;
        bool success;
    } acks[] = {
        {QByteArray::fromHex("00"), true}, {QByteArray::fromHex("0005"), true}, {QByteArray::fromHex("03"), false}};
    for (const auto &c : acks) {
        board->onWrite(Type::eeWrite, [ack = c.ack](const QByteArray &) { return QList<QByteArray>{ack}; });
        EXPECT_EQ(runTask(service.sendCommand(WriteEepromRcMqttRequest(gw, bytes("050001020304000000")))).success,
                  c.success)
            << c.ack.toHex().constData();
    }
    // The written record travels as a JSON array with one integer per byte.
    EXPECT_EQ(cloud.requests().last().json()["message"]["Dati"], QJsonValue(QJsonArray{5, 0, 1, 2, 3, 4, 0, 0, 0}));
}

TEST_F(MqttServiceTest, FirmwareIsLoadedPieceByPieceAndStarted)
{
    QStringList received;
    int refuseAt = 0;
    // Records each firmware line written to the board and acknowledges it with 0, or with 1 once
    // the count reaches refuseAt. A refuseAt of 0 never matches, since the count is at least 1
    // after the append.
    board->onWrite(Type::fwLoad, [&](const QByteArray &record) {
        received.append(QString::fromLatin1(record));
        return QList<QByteArray>{QByteArray(1, received.size() == refuseAt ? 1 : 0)};
    });
    // Three records split on CRLF; each reaches the board as its own write, so received must equal
    // the split list.
    const QString piece = QStringLiteral(":020000040000FA\r\n:10000000FF\r\n:00000001FF");

    EXPECT_TRUE(runTask(service.sendCommand(LoadFirmwareMqttRequest{gw, piece})).success);
    EXPECT_EQ(received, piece.split(QStringLiteral("\r\n")));
    EXPECT_EQ(onlyCall(), body("load_firmware", {{"ID", gw}, {"Load", piece}}, 60000));

    // A refused record fails the piece and stops it.
    received.clear();
    // The second record is refused, so loading stops there and the third record is never written:
    // two records received, and the result is a failure.
    refuseAt = 2;
    EXPECT_FALSE(runTask(service.sendCommand(LoadFirmwareMqttRequest{gw, piece})).success);
    EXPECT_EQ(received.size(), 2);

    // Cleared so onlyCall sees only the start_firmware call.
    cloud.clearRequests();
    EXPECT_TRUE(runTask(service.sendCommand(StartFirmwareMqttRequest(gw))).success);
    EXPECT_EQ(board->value(Type::fwStart).toHex(), "01");
    EXPECT_EQ(onlyCall(), body("start_firmware", {{"ID", gw}}, 300000));
}

TEST_F(MqttServiceTest, CommandsToOneGatewayMayOverlap)
{
    board->setValue(Type::cbParameters, QByteArray::fromHex("01"));
    board->setValue(Type::cbDiagnostics, QByteArray::fromHex("02"));
    // A 5 ms round trip keeps each board exchange from completing instantly. Both tasks are
    // created before the first co_await. The result joins parameters then diagnostics, 01 then 02,
    // giving 0102, and the gateway must count two separate commands.
    board->setRoundTrip(5ms);
    auto both = [](MqttService *s) -> QCoro::Task<QByteArray> {
        auto parameters = s->sendCommand(GetParametersMqttRequest(gw));
        auto diagnostics = s->sendCommand(GetDiagnosticsMqttRequest(gw));
        QByteArray result = (co_await std::move(parameters)).data;
        result += (co_await std::move(diagnostics)).data;
        co_return result;
    };
    EXPECT_EQ(runTask(both(&service)), bytes("0102"));
    EXPECT_EQ(gateway->commandCount(), 2);
}

// What a caller sees: the failure the error wrapper makes of it.
struct Outcome {
    std::shared_ptr<const CustomException> failure;
    bool fromClient = false;
};

// Runs the task through ErrorUtils::runWithErrorHandling. The handler clones the failure so it
// outlives the callback, and notes whether an ApiError pointer came with it.
template <class T> Outcome wrapped(QCoro::Task<T> task)
{
    Outcome outcome;
    runTask(ErrorUtils::runWithErrorHandling(std::move(task),
                                             [&outcome](const CustomException &failure, const ApiError *api) {
                                                 outcome.failure = failure.clone();
                                                 outcome.fromClient = api != nullptr;
                                             }));
    return outcome;
}

TEST_F(MqttServiceTest, RepliesThatFailTheirChecksBecomeUnknownFailures)
{
    // Each row is a reply body the receive endpoint returns once, plus the field path that must
    // appear in the failure message. 256 is rejected because a Dati entry must fit in a byte.
    const struct {
        const char *body;
        const char *problem;
    } cases[] = {
        {"", "MqttReply.body"},
        {"<html>Bad gateway</html>", "MqttReply.body"},
        {"[]", "MqttReply.body"},
        {"null", "MqttReply.body"},
        {R"({"Dati":[1]})", "GetParametersMqttResponse.ID"},
        {R"({"ID":1,"Dati":[1]})", "GetParametersMqttResponse.ID"},
        {R"({"ID":"GW-2","Dati":[1]})", "GetParametersMqttResponse.ID"}, // another board's reply
        {R"({"ID":"GW-1","Dati":"01"})", "GetParametersMqttResponse.Dati"},
        {R"({"ID":"GW-1","Dati":[1,"x"]})", "GetParametersMqttResponse.Dati[1]"},
        {R"({"ID":"GW-1","Dati":[1,256]})", "GetParametersMqttResponse.Dati[1]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // times = 1 limits the fault to this row's single call.
        cloud.setFault("POST", receivePath, CloudFault{.body = QByteArray(c.body), .times = 1});
        const Outcome outcome = wrapped(service.sendCommand(GetParametersMqttRequest(gw)));
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->toString(), QStringLiteral("failures.unknown"));
        EXPECT_TRUE(outcome.failure->message().contains(QLatin1String(c.problem)))
            << outcome.failure->message().toStdString();
        // Replies that arrive but fail their checks carry no ApiError.
        EXPECT_FALSE(outcome.fromClient);
    }

    // A bad password reply never shows the password.
    cloud.setFault("POST", receivePath, CloudFault{.body = R"({"ID":["482916"],"Password":"482916"})", .times = 1});
    const Outcome password = wrapped(service.sendCommand(GetPasswordMqttRequest(gw)));
    ASSERT_TRUE(password.failure);
    EXPECT_FALSE(password.failure->message().contains(QStringLiteral("482916")));
    EXPECT_FALSE(QByteArray(password.failure->what()).contains("482916"));
}

TEST_F(MqttServiceTest, AReplyNamingTheDeviceInAnotherLetterCaseIsTakenAndLogged)
{
    board->setValue(Type::cbParameters, QByteArray::fromHex("0a0b"));
    // The reply names the device as gw-1, differing only in letter case: it is accepted and the
    // mismatch is logged. gw-11 is a different id and is rejected with JsonRecordError.
    gateway->setReplyId(QStringLiteral("gw-1"));
    test::LogCapture log(QStringLiteral("kelvora.mqtt"));
    const GetParametersMqttResponse reply = runTask(service.sendCommand(GetParametersMqttRequest(gw)));
    EXPECT_EQ(reply.data, bytes("0a0b"));
    EXPECT_TRUE(log.messages().join(u'\n').contains(QStringLiteral("names it as gw-1")));

    // Another device is still another device.
    gateway->setReplyId(QStringLiteral("gw-11"));
    EXPECT_THROW(runTask(service.sendCommand(GetParametersMqttRequest(gw))), JsonRecordError);
}

TEST_F(MqttServiceTest, ServerErrorsReachTheCallerAsTheClientsError)
{
    // Offline gateway, unknown gateway and a board link failure all surface as badResponse with
    // status 504. A cut-off answer and a stopped double give unknown with no status.
    const struct {
        const char *name;
        std::function<void(MqttServiceTest &)> arrange;
        QString device;
        ApiErrorKind kind;
        std::optional<int> status;
    } cases[] = {
        {"internal error",
         [](MqttServiceTest &t) { t.cloud.setFault("POST", receivePath, {.status = 500, .times = 1}); }, gw,
         ApiErrorKind::badResponse, 500},
        {"unavailable", [](MqttServiceTest &t) { t.cloud.setFault("POST", receivePath, {.status = 503, .times = 1}); },
         gw, ApiErrorKind::badResponse, 503},
        {"no such endpoint",
         [](MqttServiceTest &t) { t.cloud.setFault("POST", receivePath, {.status = 404, .times = 1}); }, gw,
         ApiErrorKind::badResponse, 404},
        {"gateway offline", [](MqttServiceTest &t) { t.gateway->setOnline(false); }, gw, ApiErrorKind::badResponse,
         504},
        {"unknown gateway", [](MqttServiceTest &) {}, QStringLiteral("GW-9"), ApiErrorKind::badResponse, 504},
        {"board out of reach",
         [](MqttServiceTest &t) {
             t.board->failNext(SimOp::connect, SimFault::link("Connection timeout after 5000 ms"));
         },
         gw, ApiErrorKind::badResponse, 504},
        {"answer cut short",
         [](MqttServiceTest &t) { t.cloud.setFault("POST", receivePath, {.cutOff = true, .times = 1}); }, gw,
         ApiErrorKind::unknown, std::nullopt},
        // Last: the double stays down.
        {"cloud down", [](MqttServiceTest &t) { t.cloud.stop(); }, gw, ApiErrorKind::unknown, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset at the top of each row, undoing the previous row's offline gateway.
        gateway->setOnline(true);
        board->setValue(Type::cbParameters, QByteArray::fromHex("01"));
        c.arrange(*this);
        try {
            runTask(service.sendCommand(GetParametersMqttRequest(c.device)));
            ADD_FAILURE() << "no error";
        } catch (const ApiError &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.message().toStdString();
            EXPECT_EQ(error.statusCode(), c.status);
            EXPECT_EQ(error.requestPath(), QLatin1String(receivePath));
        }
        // Faults are set with times = 1 and were used up by the first call, so they are armed
        // again for the wrapped call.
        c.arrange(*this);
        const Outcome outcome = wrapped(service.sendCommand(GetParametersMqttRequest(c.device)));
        ASSERT_TRUE(outcome.failure);
        // A cloud that is not there is told apart: the user can mend its address.
        EXPECT_EQ(outcome.failure->className(), QString(c.name) == "cloud down"
                                                    ? QStringLiteral("CloudUnreachableFailure")
                                                    : QStringLiteral("UnknownFailure"));
        EXPECT_TRUE(outcome.fromClient);
    }
}

TEST_F(MqttServiceTest, AFailedPublishIsReportedAndKeepsThePasswordOut)
{
    cloud.setFault("POST", publishPath, {.status = 500, .times = 1});
    try {
        runTask(service.sendCommand(SetPasswordMqttRequest(gw, QStringLiteral("482916"))));
        ADD_FAILURE() << "no error";
    } catch (const ApiError &error) {
        EXPECT_EQ(error.statusCode(), 500);
        EXPECT_FALSE(error.message().contains(QStringLiteral("482916")));
    }
    // The failed publish never reached the board, so its password characteristic is still empty.
    EXPECT_EQ(board->value(Type::cbPassword), QByteArray());
}

TEST_F(MqttServiceTest, EachCallWaitsAsLongAsItsTimeoutSays)
{
    // receiveTimeoutOf reads the timeout in milliseconds: a request without one gets 60 s, 60000
    // gives 60 s and 300000 gives 300 s.
    EXPECT_EQ(MqttRepository::receiveTimeoutOf({}), 60s);
    EXPECT_EQ(MqttRepository::receiveTimeoutOf({"t", {}, 60000}), 60s);
    EXPECT_EQ(MqttRepository::receiveTimeoutOf({"t", {}, 300000}), 300s);

    // Short limits here stand for the command's own.
    for (const char *path : {receivePath, publishPath}) {
        SCOPED_TRACE(path);
        // The double answers after 3 s while the call allows 300 ms. The call must fail with
        // receiveTimeout in under 2.5 s, proving it stopped at its own limit rather than waiting
        // out the delay.
        cloud.setFault("POST", QLatin1String(path), {.delay = 3000ms, .times = 1});
        const MqttApiRequest request = MqttApiRequest::forCommand(MqttTopic::getParameters, gw, {{"ID", gw}});
        // A copy of the request in which only the timeout changes.
        MqttApiRequest quick = request;
        quick.timeout = 300;
        QElapsedTimer clock;
        clock.start();
        try {
            // Compares pointers, which match because path iterates over the two constants
            // themselves.
            if (path == receivePath)
                runTask(service.receive(quick));
            else
                runTask(service.publish(quick));
            ADD_FAILURE() << "no time-out";
        } catch (const ApiError &error) {
            EXPECT_EQ(error.kind(), ApiErrorKind::receiveTimeout) << error.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 2500);
    }

    // Without a limit of its own a call outlasts the client's 10 seconds; the
    // double answers after 1.5 s while the base limit is squeezed to 1 s.
    MqttService squeezed(std::make_shared<ApiClient>(ApiClientOptions{cloud.baseUrl(), 1s, 0ms, 1s}));
    board->setValue(Type::cbParameters, QByteArray::fromHex("07"));
    cloud.setFault("POST", receivePath, {.delay = 1500ms, .times = 1});
    // get_parameters carries no timeout, so per receiveTimeoutOf it may wait 60 s, and the reply
    // delayed 1.5 s still arrives despite the client's 1 s limit.
    EXPECT_EQ(runTask(squeezed.sendCommand(GetParametersMqttRequest(gw))).data, bytes("07"));
}

TEST_F(MqttServiceTest, PasswordsNeverReachTheLog)
{
    // Captures only the kelvora.mqtt log category for the duration of this test.
    test::LogCapture log(QStringLiteral("kelvora.mqtt"));
    board->setValue(Type::eePassword, "482916");
    runTask(service.sendCommand(SetPasswordMqttRequest(gw, QStringLiteral("482916"))));
    runTask(service.sendCommand(GetRcPasswordMqttRequest(gw)));

    const QString lines = log.messages().join(u'\n');
    EXPECT_FALSE(lines.contains(QStringLiteral("482916"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Publishing MQTT message:")));
    EXPECT_TRUE(lines.contains(QStringLiteral("devices/GW-1/set_password")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Received MQTT message:")));
    // Exactly two masked values are expected: the password in the published set_password message
    // and the one in the received RC password reply.
    EXPECT_EQ(lines.count(QStringLiteral("***")), 2);
}

TEST_F(MqttServiceTest, AnIdThatWouldLeaveItsTopicLevelIsNeverSent)
{
    for (const QString &id : {QStringLiteral("GW-1/#"), QStringLiteral("+"), QString()}) {
        EXPECT_THROW(runTask(service.sendCommand(GetParametersMqttRequest(id))), MqttTopicError);
        EXPECT_THROW(runTask(service.sendCommand(SetPasswordMqttRequest(id, QStringLiteral("482916")))),
                     MqttTopicError);
    }
    EXPECT_TRUE(cloud.requests().isEmpty());
}

using MqttServiceContainerTest = test::KelvoraTest;

// The container registers MqttService, and two lookups return the same object.
TEST_F(MqttServiceContainerTest, OneSharedServiceIsCreatedOnFirstLookup)
{
    ASSERT_TRUE(configureServices());
    ASSERT_TRUE(serviceLocator().isRegistered<MqttService>());
    EXPECT_EQ(&serviceLocator().get<MqttService>(), &serviceLocator().get<MqttService>());
}

} // namespace
} // namespace kelvora
