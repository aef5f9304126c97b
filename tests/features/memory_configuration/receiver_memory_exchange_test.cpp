/*
 * Drives the memory and remote codecs over the simulated Bluetooth service against a simulated
 * receiver memory, so every encoded request travels the service path and every reply is decoded
 * back. Each test builds a SimulatedReceiverMemory on the simulated board and reads the eeType
 * status characteristic. It then sends batches of per-slot requests through exchange, which
 * connects, discovers services, runs all requests inside one BleUtils::writeNotifySemaphore round
 * on the given characteristic type, and disconnects. The remotes and memories codecs are const
 * members shared by all tests, while the memory and the Bluetooth double are rebuilt for each
 * test.
 */
#include <gtest/gtest.h>

#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "features/memory_configuration/utils/remote_radio_frame.h"
#include "models/bluetooth/eeprom.h"
#include "services/bluetooth/ble_utils.h"
#include "support/run_task.h"
#include "support/settings_test.h"
#include "support/simulated_bluetooth.h"
#include "support/simulated_receiver_memory.h"

namespace kelvora {
namespace {

using test::runTask;
using Type = BluetoothCharacteristicType;

// Builds a remote with one button and uses the code as both name and code, so it can be compared
// whole with a decoded remote. For example, remote("42", "0", 2, 2) gives a single button with
// order 2 on channel 2.
Remote remote(const QString &code, const QString &counter, int order, int channel)
{
    Remote r;
    r.name = code;
    r.code = code;
    r.counter = counter;
    RemoteButton button;
    button.order = order;
    button.channel = channel;
    r.remoteButtons = QList<RemoteButton>{button};
    return r;
}

// Shared between exchange and the sending coroutine. Requests are filled in before the round
// starts, and replies are appended in request order, one for each request that was sent.
struct SlotExchange {
    QList<QByteArray> requests;
    QList<QByteArray> replies;
};

// Awaits each reply before sending the next request, so replies[i] always answers requests[i]. If
// send throws, the loop stops and the remaining requests are never sent.
QCoro::Task<> sendAll(std::shared_ptr<SlotExchange> exchange, BleUtils::Send send)
{
    for (const QByteArray &request : exchange->requests)
        exchange->replies.append(co_await send(request));
}

// The codecs' bytes over the device link to a simulated receiver memory.
class ReceiverMemoryExchangeTest : public test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ble = std::make_unique<test::SimulatedBluetooth>();
    }
    // The memory was constructed over ble->board, so it is reset before the Bluetooth double, and
    // the settings fixture is torn down last.
    void TearDown() override
    {
        memory.reset();
        ble.reset();
        SettingsTest::TearDown();
    }

    // The shared_ptr is captured by value in the lambda, so the coroutine and this method append
    // to and read the same replies. Discovery runs after connect, and the write-notify round runs
    // only after both have finished.
    QList<QByteArray> exchange(Type type, QList<QByteArray> requests)
    {
        auto messages = std::make_shared<SlotExchange>();
        messages->requests = std::move(requests);
        runTask(ble->service->connect(ble->deviceId()));
        runTask(ble->service->discoverServices(ble->deviceId()));
        runTask(BleUtils::writeNotifySemaphore(
            ble->service, [messages](BleUtils::Send send) { return sendAll(messages, std::move(send)); }, type,
            ble->deviceId()));
        runTask(ble->service->disconnect(ble->deviceId()));
        return messages->replies;
    }

    std::unique_ptr<test::SimulatedBluetooth> ble;
    std::unique_ptr<test::SimulatedReceiverMemory> memory;
    const RemoteCodec remotes{};
    const MemoryCodec memories{};
};

TEST_F(ReceiverMemoryExchangeTest, WrittenMemoryReadsBackAsTheSameRemotes)
{
    // Builds a 30-slot memory with this status header. The status read below must report a size of
    // 30, v6+ and a connected board.
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x01", 3));
    const QByteArray status = runTask(ble->service->readCharacteristic(ble->deviceId(), Type::eeType));
    const int total = memories.parseSize(status);
    ASSERT_EQ(total, 30);
    EXPECT_TRUE(memories.isV6Plus(status));
    EXPECT_TRUE(Eeprom(status).isBoardConnected());

    const QList<Remote> stored{remote("1193046", "513", 1, 3), remote("42", "0", 2, 2),
                               remote("16777215", "65535", 4, 4)};
    QList<QByteArray> writes;
    // Writes every slot. Slots 0 to 2 get the encoded remotes and slots 3 to 29 get a cleared
    // record, so the whole memory is rewritten in one exchange.
    for (int slot = 0; slot < total; ++slot) {
        writes.append(slot < stored.size() ? remotes.encodeRemoteData(slot, stored.at(slot))
                                           : MemorySlotRecord::cleared(slot));
    }
    const QList<QByteArray> acks = exchange(Type::eeWrite, writes);
    // Each of the 30 writes is answered with a single zero byte, and the memory counts no refused
    // writes.
    EXPECT_EQ(acks, QList<QByteArray>(30, QByteArray(1, '\0')));
    // Pins the exact bytes that the first stored remote, remote("1193046", "513", 1, 3), is
    // written as.
    EXPECT_EQ(memory->slot(0), QByteArray("\x00\x00\x56\x34\x12\x00\x40\x01\x02", 9));
    EXPECT_EQ(memory->content().refusedWrites, 0);

    QList<QByteArray> reads;
    for (int slot = 0; slot < total; ++slot)
        reads.append(remotes.getRemoteIndex(slot));
    const QList<QByteArray> records = exchange(Type::eeRead, reads);
    ASSERT_EQ(records.size(), 30);
    EXPECT_FALSE(memories.isEmpty(records));
    QList<Remote> imported;
    // isEmptyData skips the 27 cleared slots, so only the three written remotes are imported, in
    // slot order, and they must equal the stored list.
    for (const QByteArray &record : records) {
        if (!remotes.isEmptyData(record))
            imported.append(remotes.parseRemoteData(record, {.hasSlotIndex = true, .keepRecordChannel = true}));
    }
    EXPECT_EQ(imported, stored);
    // Each counter, for example "513" for the first remote, must also come back unchanged on its
    // own.
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(imported.at(i).counter, stored.at(i).counter);
}

TEST_F(ReceiverMemoryExchangeTest, EmptyMemoryPasswordAndLock)
{
    // This status header makes the board report isSMConnected, and all 30 slots of the new memory
    // read back as empty.
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x01\x01", 3));
    EXPECT_TRUE(Eeprom(runTask(ble->service->readCharacteristic(ble->deviceId(), Type::eeType))).isSMConnected());
    QList<QByteArray> reads;
    for (int slot = 0; slot < 30; ++slot)
        reads.append(remotes.getRemoteIndex(slot));
    EXPECT_TRUE(memories.isEmpty(exchange(Type::eeRead, reads)));

    // A cleared password reads as none; a set one reads back.
    EXPECT_EQ(memories.parsePassword(runTask(ble->service->readCharacteristic(ble->deviceId(), Type::eePassword))),
              std::nullopt);
    // Writes the password and then toggles the lock with the single byte 1. After that the memory
    // reports locked, and the password still reads back as "Ab12cd".
    runTask(ble->service->writeCharacteristic(ble->deviceId(), Type::eePassword, memories.encodePassword("Ab12cd")));
    runTask(ble->service->writeCharacteristic(ble->deviceId(), Type::eeToggleLock, QByteArray(1, '\1')));
    EXPECT_TRUE(memory->content().locked);
    EXPECT_EQ(memories.parsePassword(runTask(ble->service->readCharacteristic(ble->deviceId(), Type::eePassword))),
              std::optional<QString>("Ab12cd"));
    // Encoding an empty QString as the password yields exactly this eight-byte pattern in the
    // memory.
    runTask(ble->service->writeCharacteristic(ble->deviceId(), Type::eePassword, memories.encodePassword(QString())));
    EXPECT_EQ(memory->content().password, QByteArray("\xff\xff\xff\xff\xff\xff\xff\x00", 8));
}

TEST_F(ReceiverMemoryExchangeTest, AShortSlotOrStatusReplyIsRefusedRatherThanReadAsEmpty)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
    // Slot 0 holds a well-formed record, and slot 1 is made to answer with a single byte.
    memory->setSlot(0, MemorySlotRecord{0, 1193046, 4, 1, 5}.toBytes());
    // The module answers the second slot with a single byte.
    memory->setSlot(1, QByteArray(1, '\1'));
    QList<QByteArray> reads;
    for (int slot = 0; slot < 30; ++slot)
        reads.append(remotes.getRemoteIndex(slot));
    const QList<QByteArray> records = exchange(Type::eeRead, reads);
    ASSERT_EQ(records.size(), 30);
    // A short record makes the whole-memory emptiness check throw instead of counting the slot as
    // empty. The intact slot 0 still decodes as non-empty.
    EXPECT_THROW(memories.isEmpty(records), InvalidRemoteDataFailure);
    EXPECT_THROW(remotes.isEmptyData(records.at(1)), InvalidRemoteDataFailure);
    EXPECT_FALSE(remotes.isEmptyData(records.at(0)));

    // A one-byte status is refused in the same way by both parseSize and isV6Plus.
    ble->board->setValue(Type::eeType, QByteArray(1, '\x10'));
    const QByteArray status = runTask(ble->service->readCharacteristic(ble->deviceId(), Type::eeType));
    EXPECT_THROW(memories.parseSize(status), InvalidRemoteDataFailure);
    EXPECT_THROW(memories.isV6Plus(status), InvalidRemoteDataFailure);
}

TEST_F(ReceiverMemoryExchangeTest, PressedRemotesDecodeWithTheDefaultChannels)
{
    memory = std::make_unique<test::SimulatedReceiverMemory>(*ble->board, 30, QByteArray("\x01\x00\x00", 3));
    // Gives button order 1 the default channel 4. The parser below receives these defaults as its
    // channel map.
    runTask(settings().updateRemotesDefaultConfiguration({{1, 4}}));
    const ByteStreamPtr frames = runTask(ble->service->subscribeToNotifications(ble->deviceId(), Type::rcTransmission));
    QList<QByteArray> heard;
    ByteStreamSubscription listening(frames, [&heard](const QByteArray &frame) { heard.append(frame); });
    // Notifications turn on in the background of the subscription.
    ASSERT_TRUE(test::waitUntil([this] { return ble->board->isNotifying(Type::rcTransmission); }));
    // The first press is built with RemoteRadioFrame and the second from raw bytes. Both must
    // decode to code 1193046.
    memory->press(RemoteRadioFrame{1193046, 4, 7}.toBytes());
    memory->press(QByteArray("\x56\x34\x12\x01\x02\x00", 6));
    ASSERT_TRUE(test::waitUntil([&heard] { return heard.size() == 2; }));
    runTask(ble->service->unsubscribeFromNotifications(ble->deviceId(), Type::rcTransmission));
    auto found = std::make_shared<QList<Remote>>();
    const QMap<int, int> channels = runTask(settings().getRemotesDefaultConfiguration());
    // Parses the frames with default options and the settings channels. The first must give order
    // 1 with channel 4 from the map and counter "7", and the second must give order 2 on channel 2
    // with counter "2".
    for (const QByteArray &frame : heard)
        found->append(remotes.parseRemoteData(frame, {}, channels));
    ASSERT_EQ(found->size(), 2);
    EXPECT_EQ(found->at(0), remote("1193046", "7", 1, 4));
    EXPECT_EQ(found->at(0).counter, std::optional<QString>("7"));
    EXPECT_EQ(found->at(1), remote("1193046", "2", 2, 2));
}

} // namespace
} // namespace kelvora
