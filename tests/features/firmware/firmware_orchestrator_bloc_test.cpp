/*
 * Drives FirmwareOrchestratorBloc end to end over both paths: Bluetooth to the simulated board,
 * and the internet relay to the board behind GW-9. Each test places a file as downloaded, builds
 * an orchestrator with make, adds an event and waits until the matching status ends. The checks
 * cover the published states, what reached the boards, the relay commands sent through the cloud
 * double, and the wake-lock calls. An upload must clear the name, send records that are
 * acknowledged, then write the name and, over the relay, read it back. Failures are checked for
 * their translation key, for giving the link back, and for bad files being refused before any
 * traffic.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/exceptions/failures/bluetooth_failures.h"
#include "core/exceptions/failures/firmware_failures.h"
#include "core/extensions/string_extensions.h"
#include "features/firmware/bloc/firmware_orchestrator_bloc.h"
#include "firmware_fixture.h"

namespace kelvora {
namespace {

using test::RecordingNotifier;
using test::SimFault;
using test::SimOp;
using test::waitUntil;
using State = FirmwareOrchestratorState;
using namespace std::chrono_literals;

// Every state the orchestrator publishes, in order.
class Recorder {
public:
    // The lambda is tied to m_context, so the connection ends when the Recorder is destroyed. The
    // Recorder must not outlive bloc, which the lambda holds by reference.
    explicit Recorder(FirmwareOrchestratorBloc &bloc)
    {
        QObject::connect(&bloc, &FirmwareOrchestratorBloc::stateChanged, &m_context,
                         [this, &bloc] { states.append(bloc.state()); });
    }
    // Zeros and values repeated in a row are skipped, so published progress of 0, 33, 33, 67, 100
    // reads as 33, 67, 100.
    QList<int> uploadProgress() const
    {
        QList<int> values;
        for (const State &s : states) {
            if (s.uploadProgress != 0 && (values.isEmpty() || values.last() != s.uploadProgress))
                values.append(s.uploadProgress);
        }
        return values;
    }
    QList<State> states;

private:
    QObject m_context;
};

// A data record of that many bytes, its checksum right.
QString dataRecord(int dataBytes)
{
    // dataBytes fills one length byte, so it must stay within 0 to 255. The record's text has 1 +
    // 2 * (5 + dataBytes) characters: 240 data bytes give 491 and 122 give 255.
    QByteArray bytes;
    bytes.append(char(dataBytes));
    bytes.append(char(0));
    bytes.append(char(0));
    bytes.append(char(0));
    for (int b = 0; b < dataBytes; ++b)
        bytes.append(char(b & 0xFF));
    quint8 sum = 0;
    for (const char byte : bytes)
        sum = quint8(sum + quint8(byte));
    bytes.append(char(quint8(-sum)));
    return QStringLiteral(":") + QString::fromLatin1(bytes.toHex().toUpper());
}

class FirmwareOrchestratorTest : public test::FirmwareTest {
protected:
    std::unique_ptr<FirmwareOrchestratorBloc> make(ConnectionType type,
                                                   std::shared_ptr<NotificationPlugin> notifier = nullptr)
    {
        // Bluetooth addresses the simulated board by its own id, while the internet path addresses
        // the gateway.
        const QString device = type == ConnectionType::bluetooth ? ble->deviceId() : kGateway;
        BoardScreenServices s = services();
        s.notifier = std::move(notifier);
        // Acknowledgement time-outs of 300 ms keep the tests that lose or refuse an
        // acknowledgement short.
        return std::make_unique<FirmwareOrchestratorBloc>(
            type, device, s.firmwareOperations(),
            FirmwareOrchestratorTimings{.recordAckTimeout = 300ms, .startAckTimeout = 300ms});
    }

    // Works for any status enum that has success and failure members. Waits end on either outcome,
    // so a failing run stops waiting as soon as it fails.
    template <class Status> static bool ended(Status status)
    {
        return status == Status::success || status == Status::failure;
    }
    static void awaitUpload(FirmwareOrchestratorBloc &bloc)
    {
        ASSERT_TRUE(waitUntil([&] { return ended(bloc.state().firmwareUploadStatus); }));
    }

    // The relay's commands as "command message" with the message's keys.
    QStringList relayCommands() const
    {
        // Only requests to /mqtt-handler/ are relay commands, and the command is the topic's last
        // segment. A Load's records are counted by splitting on "\r\n", so a topic ending in
        // load_firmware with eight records reads "load_firmware records=8".
        QStringList out;
        for (const auto &request : cloud.requests()) {
            if (!request.path.startsWith(QStringLiteral("/mqtt-handler/")))
                continue;
            const QJsonObject body = request.json().toObject();
            const QString command = body.value(QStringLiteral("topic")).toString().section(QLatin1Char('/'), -1);
            const QJsonObject message = body.value(QStringLiteral("message")).toObject();
            QString text = command;
            if (message.contains(QStringLiteral("Name")))
                text += QStringLiteral(" name=") + message.value(QStringLiteral("Name")).toString();
            if (message.contains(QStringLiteral("Load")))
                text += QStringLiteral(" records=") +
                        QString::number(
                            message.value(QStringLiteral("Load")).toString().split(QStringLiteral("\r\n")).size());
            out.append(text);
        }
        return out;
    }
};

TEST_F(FirmwareOrchestratorTest, BluetoothUploadClearsTheNameSendsEachRecordAcknowledgedThenWritesTheName)
{
    downloaded(QStringLiteral("boards/gate/fw.hex"), imageText(3));
    auto bloc = make(ConnectionType::bluetooth);
    Recorder recorder(*bloc);
    // The journal is cleared after setup so that it holds only the upload.
    ble->board->clearJournal();

    bloc->add(UploadFirmwareRequested{QStringLiteral("boards/gate/fw.hex")});
    awaitUpload(*bloc);

    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::success);
    // Three records give progress after each one: 1/3 rounds to 33, 2/3 to 67, then 100.
    EXPECT_EQ(recorder.uploadProgress(), (QList<int>{33, 67, 100}));
    EXPECT_EQ(recorder.states.first().firmwareUploadStatus, FirmwareUploadStatus::loading);
    // The name is cleared to 16 NULs before any record, and fwLoad notifications bracket the
    // records. Each record is one write of its text length: 43 characters for a 16-byte data
    // record and 11 for ":00000001FF". The name goes last.
    EXPECT_EQ(ble->board->journalText(),
              (QStringList{"connect", "discover", "write fwName 16", "notifyOn fwLoad", "write fwLoad 43",
                           "write fwLoad 43", "write fwLoad 11", "notifyOff fwLoad", "write fwName 16", "disconnect"}));
    EXPECT_EQ(bleFirmware->content().loaded, test::hexImage(3));
    EXPECT_EQ(bleFirmware->content().name, QByteArray("fw") + QByteArray(14, '\0'));
    EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));
}

TEST_F(FirmwareOrchestratorTest, AnAcknowledgementIsAcceptedOnlyWhenItsFirstByteIsZero)
{
    downloaded(QStringLiteral("fw.hex"), imageText(3));
    const struct {
        const char *what;
        QByteArray answer;
        bool accepted;
    } cases[] = {
        {"zero with more bytes", QByteArray("\x00\x05", 2), true},
        {"zero", QByteArray(1, '\0'), true},
        {"one", QByteArray(1, '\x01'), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the name "OLD", so a cleared name proves that the upload began by
        // clearing it. The first record's answer is zero and the second gets the case's answer.
        bleFirmware->setName(QByteArray("OLD") + QByteArray(13, '\0'));
        bleFirmware->queueRecordAnswers({QByteArray(1, '\0'), c.answer});
        auto bloc = make(ConnectionType::bluetooth);
        bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
        awaitUpload(*bloc);
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
        EXPECT_FALSE(ble->board->isNotifying(BluetoothCharacteristicType::fwLoad));
        EXPECT_FALSE(wakeLock->enabled);
        if (c.accepted) {
            EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::success);
            EXPECT_EQ(bleFirmware->name(), QStringLiteral("fw"));
        } else {
            EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::failure);
            ASSERT_TRUE(bloc->state().error);
            EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.bluetooth_operation"));
            EXPECT_EQ(bloc->state().error->message(), QStringLiteral("Invalid ACK"));
            // Nothing more was sent and the name stays cleared.
            EXPECT_EQ(bleFirmware->content().loaded.size(), 2);
            EXPECT_EQ(bleFirmware->content().name, QByteArray(16, '\0'));
        }
    }
}

TEST_F(FirmwareOrchestratorTest, ALostAcknowledgementFailsTheUploadAndGivesTheLinkBack)
{
    downloaded(QStringLiteral("fw.hex"), imageText(3));
    // The first record is acknowledged and the second's acknowledgement never comes, so the 300 ms
    // time-out fails the upload and the name stays cleared.
    ble->board->queueAckModes(test::AckMode::normal);
    ble->board->queueAckModes(test::AckMode::lost);
    auto bloc = make(ConnectionType::bluetooth);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::failure);
    EXPECT_EQ(bleFirmware->content().name, QByteArray(16, '\0'));
}

TEST_F(FirmwareOrchestratorTest, AFailedDisconnectAfterAFinishedUploadDoesNotTurnItIntoAFailure)
{
    downloaded(QStringLiteral("fw.hex"), imageText(2));
    // The board's disconnects fail as set here, but the name was already written, so the upload's
    // result stays success.
    ble->board->failNext(SimOp::disconnect, SimFault::link(QStringLiteral("Device disconnected")), 3);
    auto bloc = make(ConnectionType::bluetooth);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::success);
    EXPECT_EQ(bleFirmware->name(), QStringLiteral("fw"));
    // The link is dropped by hand so that the board ends disconnected for TearDown's check.
    ble->board->dropLink();
}

TEST_F(FirmwareOrchestratorTest, RelayUploadSendsItemsOfEightRecordsBetweenTheTwoNameWrites)
{
    downloaded(QStringLiteral("boards/GATE_CONTROLLER_V2.3.1.hex"), imageText(20));
    auto bloc = make(ConnectionType::internet);
    Recorder recorder(*bloc);

    bloc->add(UploadFirmwareRequested{QStringLiteral("boards/GATE_CONTROLLER_V2.3.1.hex")});
    awaitUpload(*bloc);

    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::success);
    // Twenty records go in items of 8, 8 and 4. The name is cleared, then set to the file name cut
    // to 16 characters, then read back with get_firmware. Progress counts items, so 1 of 3 shows
    // as 33.
    EXPECT_EQ(relayCommands(),
              (QStringList{"set_firmware name=", "load_firmware records=8", "load_firmware records=8",
                           "load_firmware records=4", "set_firmware name=GATE_CONTROLLER_", "get_firmware"}));
    EXPECT_EQ(recorder.uploadProgress(), (QList<int>{33, 67, 100}));
    EXPECT_EQ(relayFirmware->content().loaded, test::hexImage(20));
    EXPECT_EQ(relayFirmware->name(), QStringLiteral("GATE_CONTROLLER_"));
}

// The closing name goes as a publish, which has no outcome: a lost one
// leaves a board that holds the image and names no firmware.
TEST_F(FirmwareOrchestratorTest, ARelayUploadWhoseClosingNameWasLostFails)
{
    downloaded(QStringLiteral("fw.hex"), imageText(3));
    relayFirmware->setName(QByteArray("OLD") + QByteArray(13, '\0'));
    // The gateway loses a set_firmware as configured here. The board keeps the image, but its name
    // stays cleared and the read-back finds no name, so the upload fails as unconfirmed.
    cloud.relay().gateway(kGateway)->loseNext(QStringLiteral("set_firmware"), 1, 1);
    auto bloc = make(ConnectionType::internet);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::failure);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unconfirmed_firmware_name"));
    EXPECT_EQ(relayFirmware->content().loaded, test::hexImage(3));
    EXPECT_EQ(relayFirmware->name(), QString());
    EXPECT_EQ(relayCommands().last(), QStringLiteral("get_firmware"));
}

TEST_F(FirmwareOrchestratorTest, ARelayLoadTheBoardRefusesStopsTheUpload)
{
    downloaded(QStringLiteral("fw.hex"), imageText(20));
    // The board refuses a load. After that no further load_firmware and no closing set_firmware
    // are sent, so the board is left without a name.
    relayFirmware->queueRecordAnswers({QByteArray(1, '\0'), QByteArray(1, '\x01')});
    auto bloc = make(ConnectionType::internet);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::failure);
    EXPECT_EQ(bloc->state().error->message(), QStringLiteral("Invalid ACK"));
    EXPECT_EQ(relayCommands(), (QStringList{"set_firmware name=", "load_firmware records=8"}));
    EXPECT_EQ(relayFirmware->name(), QString());
}

TEST_F(FirmwareOrchestratorTest, ABadFileIsRefusedBeforeAnythingReachesTheBoard)
{
    QStringList badChecksum = test::hexImage(3);
    // The first record's two checksum digits become "00", which no longer matches its bytes.
    badChecksum[0].replace(badChecksum[0].size() - 2, 2, QStringLiteral("00"));
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"no record", "; nothing here\n"},
        {"an error page saved as the file", "<html><body>:( Not found</body></html>\n:Not found\n"},
        {"a wrong checksum", badChecksum.join('\n').toLatin1()},
        {"no end record", test::hexImage(3).mid(0, 2).join('\n').toLatin1()},
        {"a length that does not match", ":0500000001FA\n:00000001FF\n"},
        // 491 characters: two writes, each acknowledged as if a record.
        {"a record longer than one write", (dataRecord(240) + "\n:00000001FF\n").toLatin1()},
        {"a record one character too long", (dataRecord(122) + "\n:00000001FF\n").toLatin1()},
    };
    // ":0500000001FA" declares five data bytes but carries none. The saved error page contains a
    // line that begins with a colon, so it has a record, just not a valid one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs over both paths, and the journal and the cloud's request list are cleared
        // first so the checks see only this attempt.
        for (ConnectionType type : {ConnectionType::bluetooth, ConnectionType::internet}) {
            downloaded(QStringLiteral("bad.hex"), c.content);
            ble->board->clearJournal();
            cloud.clearRequests();
            auto bloc = make(type);
            bloc->add(UploadFirmwareRequested{QStringLiteral("bad.hex")});
            awaitUpload(*bloc);
            EXPECT_EQ(bloc->state().firmwareUploadStatus, FirmwareUploadStatus::failure);
            ASSERT_TRUE(bloc->state().error);
            EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.invalid_firmware_file"));
            EXPECT_TRUE(ble->board->journal().isEmpty());
            EXPECT_TRUE(relayCommands().isEmpty());
            EXPECT_FALSE(wakeLock->enabled);
        }
    }
}

TEST_F(FirmwareOrchestratorTest, AMissingFileFailsAsAnUnknownFailureWithoutTraffic)
{
    // No file is placed, so the codec's not-found error surfaces as an unknown failure that
    // carries its message, and the board is never contacted.
    auto bloc = make(ConnectionType::bluetooth);
    bloc->add(UploadFirmwareRequested{QStringLiteral("nowhere/fw.hex")});
    awaitUpload(*bloc);
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.unknown"));
    EXPECT_TRUE(bloc->state().error->message().startsWith(QStringLiteral("Firmware file not found at path: ")));
    EXPECT_TRUE(ble->board->journal().isEmpty());
}

TEST_F(FirmwareOrchestratorTest, StartRunsOverBothPathsAndFailsWhenTheBoardRefuses)
{
    for (ConnectionType type : {ConnectionType::bluetooth, ConnectionType::internet}) {
        SCOPED_TRACE(type == ConnectionType::bluetooth ? "bluetooth" : "relay");
        // Picks the firmware side of the board on the path being tested.
        test::SimulatedFirmware &firmware = type == ConnectionType::bluetooth ? *bleFirmware : *relayFirmware;
        auto bloc = make(type);
        // Nothing uploaded yet: the board refuses to start.
        bloc->add(UpdateFirmwareRequested{});
        ASSERT_TRUE(waitUntil([&] { return ended(bloc->state().firmwareUpdateStatus); }));
        EXPECT_EQ(bloc->state().firmwareUpdateStatus, FirmwareUpdateStatus::failure);
        EXPECT_EQ(bloc->state().error->message(), QStringLiteral("Invalid ACK"));

        downloaded(QStringLiteral("fw.hex"), imageText(5));
        bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
        awaitUpload(*bloc);
        bloc->add(UpdateFirmwareRequested{});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().firmwareUpdateStatus == FirmwareUpdateStatus::success; }));
        EXPECT_EQ(firmware.content().running, test::hexImage(5));
        // starts counts both start requests: the refused one and the one that ran.
        EXPECT_EQ(firmware.content().starts, 2);
    }
    // Across both paths, each wake-lock enable was matched by a disable.
    EXPECT_EQ(wakeLock->calls.count(QStringLiteral("enable")), wakeLock->calls.count(QStringLiteral("disable")));
}

TEST_F(FirmwareOrchestratorTest, TheStartWaitsForItsOwnLongAcknowledgement)
{
    downloaded(QStringLiteral("fw.hex"), imageText(2));
    auto bloc = make(ConnectionType::bluetooth);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    // The board answers the start later than a record's time-out would allow.
    ble->board->setAckDelay(200ms);
    ble->board->queueAckModes(test::AckMode::late);
    // A second orchestrator uses a record time-out of 50 ms, well below the 200 ms delay, and a
    // start time-out of 1000 ms. Its success shows that the start waited on its own time-out, over
    // the image the first orchestrator uploaded.
    auto slowStart = std::make_unique<FirmwareOrchestratorBloc>(
        ConnectionType::bluetooth, ble->deviceId(), services().firmwareOperations(),
        FirmwareOrchestratorTimings{.recordAckTimeout = 50ms, .startAckTimeout = 1000ms});
    slowStart->add(UpdateFirmwareRequested{});
    ASSERT_TRUE(waitUntil([&] { return ended(slowStart->state().firmwareUpdateStatus); }));
    EXPECT_EQ(slowStart->state().firmwareUpdateStatus, FirmwareUpdateStatus::success);
}

TEST_F(FirmwareOrchestratorTest, TheNameReadDecodesWhatEitherPathReports)
{
    bleFirmware->setName(QByteArray(16, '\0'));
    // Over the relay, " FW_V10\x01" decodes to "FW_V10" because the leading space is trimmed and
    // the control byte dropped. Over Bluetooth, an all-NUL name reads successfully as an empty
    // name.
    relayFirmware->setName(QByteArray(" FW_V10\x01", 8) + QByteArray(8, '\0'));
    auto overBluetooth = make(ConnectionType::bluetooth);
    auto overRelay = make(ConnectionType::internet);
    overBluetooth->add(ReadFirmwareNameRequested{});
    overRelay->add(ReadFirmwareNameRequested{});
    ASSERT_TRUE(waitUntil([&] {
        return ended(overBluetooth->state().firmwareNameReadStatus) && ended(overRelay->state().firmwareNameReadStatus);
    }));
    EXPECT_EQ(overBluetooth->state().firmwareNameReadStatus, FirmwareNameReadStatus::success);
    EXPECT_EQ(overBluetooth->state().firmwareName, QString());
    EXPECT_EQ(overRelay->state().firmwareNameReadStatus, FirmwareNameReadStatus::success);
    EXPECT_EQ(overRelay->state().firmwareName, QStringLiteral("FW_V10"));
    // The name read keeps the screen's own setting.
    EXPECT_TRUE(wakeLock->calls.isEmpty());
}

TEST_F(FirmwareOrchestratorTest, DownloadShowsProgressAndFailsOfflineForAFileNotHere)
{
    QByteArray big = imageText(400);
    cloud.state().firmware.insert(QStringLiteral("boards/fw.hex"), big);
    auto bloc = make(ConnectionType::bluetooth);
    Recorder recorder(*bloc);
    bloc->add(DownloadFirmwareRequested{QStringLiteral("boards/fw.hex")});
    ASSERT_TRUE(waitUntil([&] { return ended(bloc->state().firmwareDownloadStatus); }));
    EXPECT_EQ(bloc->state().firmwareDownloadStatus, FirmwareDownloadStatus::success);
    EXPECT_EQ(bloc->state().downloadProgress, 100);
    EXPECT_EQ(wakeLock->calls, (QStringList{"enable", "disable"}));

    // Already here: done at once, offline too.
    goOffline();
    // The request count before the second download lets the test prove that this download made no
    // request.
    const qsizetype requests = cloud.requests().size();
    bloc->add(DownloadFirmwareRequested{QStringLiteral("boards/fw.hex")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().firmwareDownloadStatus == FirmwareDownloadStatus::success; }));
    EXPECT_EQ(cloud.requests().size(), requests);

    // A file that is not on the machine cannot be fetched offline, so this download fails with the
    // download failure key.
    bloc->add(DownloadFirmwareRequested{QStringLiteral("boards/other.hex")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().firmwareDownloadStatus == FirmwareDownloadStatus::failure; }));
    EXPECT_EQ(bloc->state().error->translationKey(), QStringLiteral("failures.firmware_download_failure"));
}

TEST_F(FirmwareOrchestratorTest, AClosedOrchestratorPublishesNothingAndItsUploadStillGivesTheLinkBack)
{
    downloaded(QStringLiteral("fw.hex"), imageText(30));
    // A 5 ms round trip per exchange slows the 30-record upload, so it is still running when close
    // is called.
    ble->board->setRoundTrip(5ms);
    auto bloc = make(ConnectionType::bluetooth);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().uploadProgress > 0; }));
    bloc->close();
    // After close the state must not change, even though the upload goes on until the link is
    // given back.
    const State atClose = bloc->state();
    ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
    EXPECT_EQ(bloc->state(), atClose);
    bloc.reset();

    // Destroyed while the name is being read: nothing crashes.
    auto reading = make(ConnectionType::internet);
    reading->add(ReadFirmwareNameRequested{});
    // The orchestrator is reset while the name read is still in flight, and the relay board must
    // still end idle and disconnected.
    reading.reset();
    ASSERT_TRUE(waitUntil([this] { return !relayBoard->isBusy() && !relayBoard->isConnected(); }));
}

// An upload whose screens closed (a session ending) runs to its end and
// says how it ended, since nobody is left to show it.
TEST_F(FirmwareOrchestratorTest, AnUploadThatOutlivesItsOrchestratorNotifiesItsOutcome)
{
    const struct {
        const char *what;
        QList<QByteArray> answers;
        const char *key;
    } cases[] = {
        {"completed", {}, "notifications.firmware.upload_completed"},
        {"refused",
         {QByteArray(1, '\0'), QByteArray(1, '\0'), QByteArray(1, '\0'), QByteArray(1, '\1')},
         "notifications.firmware.upload_failed"},
    };
    // In "refused" the fourth record's answer is 1, so the upload fails after progress has begun.
    // "completed" queues no answers and expects the upload to finish.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        downloaded(QStringLiteral("fw.hex"), imageText(30));
        // Each answer is queued on its own, in order.
        for (const QByteArray &answer : c.answers)
            bleFirmware->queueRecordAnswers({answer});
        ble->board->setRoundTrip(5ms);
        auto notifier = std::make_shared<RecordingNotifier>();
        auto bloc = make(ConnectionType::bluetooth, notifier);
        bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
        ASSERT_TRUE(waitUntil([&] { return bloc->state().uploadProgress > 0; }));
        // The orchestrator is destroyed mid-upload, and the upload runs on and reports through the
        // notifier. The wait allows 10 s because the remaining records still run at 5 ms per round
        // trip.
        bloc.reset();
        ASSERT_TRUE(waitUntil([&] { return !notifier->shown.isEmpty(); }, 10s));
        // The body shown is the translated text of the case's key.
        EXPECT_EQ(notifier->shown, QStringList{kelvora::tr(QString::fromLatin1(c.key))});
        ASSERT_TRUE(waitUntil([this] { return !ble->board->isBusy() && !ble->board->isConnected(); }));
    }

    // An orchestrator that lives to publish the outcome notifies nothing.
    downloaded(QStringLiteral("fw.hex"), imageText(3));
    auto notifier = std::make_shared<RecordingNotifier>();
    auto bloc = make(ConnectionType::bluetooth, notifier);
    bloc->add(UploadFirmwareRequested{QStringLiteral("fw.hex")});
    awaitUpload(*bloc);
    EXPECT_TRUE(notifier->shown.isEmpty());
}

} // namespace
} // namespace kelvora
