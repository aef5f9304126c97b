/*
 * Unit tests of RemoteCodec and MemoryCodec. They cover encoding a remote into a nine-byte slot
 * record, decoding slot records and radio frames back, emptiness checks, parsing the memory status
 * reply, and password coding. Table-driven cases run under SCOPED_TRACE with the case label. The
 * later fixtures check two more paths: decoding that takes channels from the user's defaults in
 * settings, and merging a decoded remote with the stored remote of its code in a real SQLite
 * database. The last test gets the codecs through the service container. The helpers bytes, button
 * and remote build the inputs.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/injection.h"
#include "core/database/app_database.h"
#include "core/database/tables/table_writer.h"
#include "core/exceptions/failures/db_failures.h"
#include "core/exceptions/failures/local_data_failures.h"
#include "core/platform/secure_store.h"
#include "core/storage/secure_storage_service.h"
#include "features/firmware/utils/firmware_codec.h"
#include "features/memory_configuration/exceptions/failures/memory_write_failures.h"
#include "features/memory_configuration/exceptions/failures/remote_failures.h"
#include "features/memory_configuration/utils/memory_codec.h"
#include "features/memory_configuration/utils/memory_slot_record.h"
#include "features/memory_configuration/utils/remote_codec.h"
#include "models/bluetooth/eeprom.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_offline_repository.h"
#include "services/remote_service.h"
#include "services/settings_service.h"
#include "support/database_support.h"
#include "support/run_task.h"
#include "support/settings_test.h"
#include "support/test_fixture.h"

namespace kelvora {
namespace {

using test::runTask;

// Each int is narrowed to char, so a table can write 255 and get the byte 0xff.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(static_cast<char>(value));
    return result;
}

// Only order and channel are set; ids are left empty, which decoded buttons also lack, so the two
// compare equal.
RemoteButton button(int order, int channel)
{
    RemoteButton b;
    b.order = order;
    b.channel = channel;
    return b;
}

// The name is always "Gate". A buttons value of nullopt and an empty list are different inputs to
// the codec, and the cases below test both.
Remote remote(const QString &code, std::optional<QString> counter, std::optional<QList<RemoteButton>> buttons)
{
    Remote r;
    r.name = QStringLiteral("Gate");
    r.code = code;
    r.counter = std::move(counter);
    r.remoteButtons = std::move(buttons);
    return r;
}

// Each row gives a slot index, a remote, an optional default order and channel, and the exact nine
// bytes expected. Its label states the rule the row pins down.
TEST(RemoteCodecEncodeTest, SlotRecordsByteForByte)
{
    const RemoteCodec codec;
    const Remote gate = remote("1193046", "513", QList<RemoteButton>{button(1, 3)});
    const struct {
        const char *what;
        int index;
        Remote remote;
        std::optional<int> defaultOrder;
        std::optional<int> defaultChannel;
        QByteArray expected;
    } cases[] = {
        {"slot 300, key 4 on channel 3", 300, gate, std::nullopt, std::nullopt,
         bytes({44, 1, 86, 52, 18, 0, 64, 1, 2})},
        {"channel 1",
         0,
         remote("1193046", "513", QList<RemoteButton>{button(1, 1)}),
         {},
         {},
         bytes({0, 0, 86, 52, 18, 64, 0, 1, 2})},
        {"channel 2",
         0,
         remote("1193046", "513", QList<RemoteButton>{button(1, 2)}),
         {},
         {},
         bytes({0, 0, 86, 52, 18, 4, 0, 1, 2})},
        {"channel 4",
         0,
         remote("1193046", "513", QList<RemoteButton>{button(1, 4)}),
         {},
         {},
         bytes({0, 0, 86, 52, 18, 0, 4, 1, 2})},
        {"channel 7 as channel 1",
         0,
         remote("1193046", "513", QList<RemoteButton>{button(1, 7)}),
         {},
         {},
         bytes({0, 0, 86, 52, 18, 64, 0, 1, 2})},
        {"order 3 is key 2",
         1,
         remote("5", "0", QList<RemoteButton>{button(3, 2)}),
         {},
         {},
         bytes({1, 0, 5, 0, 0, 2, 0, 0, 0})},
        {"only the first button",
         1,
         remote("5", "0", QList<RemoteButton>{button(4, 4), button(1, 1)}),
         {},
         {},
         bytes({1, 0, 5, 0, 0, 0, 3, 0, 0})},
        {"no buttons, no defaults: key 4 on channel 1",
         2,
         remote("5", "1", std::nullopt),
         {},
         {},
         bytes({2, 0, 5, 0, 0, 64, 0, 1, 0})},
        {"empty button list takes the defaults", 2, remote("5", "1", QList<RemoteButton>{}), 2, 4,
         bytes({2, 0, 5, 0, 0, 0, 1, 1, 0})},
        {"order 9 takes key and channel from the defaults", 2, remote("5", "1", QList<RemoteButton>{button(9, 2)}), 3,
         3, bytes({2, 0, 5, 0, 0, 0, 32, 1, 0})},
        {"default order outside the table is key 4", 2, remote("5", "1", std::nullopt), 0, 2,
         bytes({2, 0, 5, 0, 0, 4, 0, 1, 0})},
        {"no counter", 3, remote("5", std::nullopt, std::nullopt), {}, {}, bytes({3, 0, 5, 0, 0, 64, 0, 0, 0})},
        {"counter that does not parse",
         3,
         remote("5", "abc", std::nullopt),
         {},
         {},
         bytes({3, 0, 5, 0, 0, 64, 0, 0, 0})},
        {"counter 70000 keeps 16 bits",
         3,
         remote("5", "70000", std::nullopt),
         {},
         {},
         bytes({3, 0, 5, 0, 0, 64, 0, 112, 17})},
        {"the key bytes it was read with, over its buttons",
         3,
         [] {
             Remote read = remote("5", "1", QList<RemoteButton>{button(1, 1)});
             // Key bytes set on the remote are written as they are, even though its button says
             // something else.
             read.slotKeys = bytes({0x41, 0x70});
             return read;
         }(),
         {},
         {},
         bytes({3, 0, 5, 0, 0, 0x41, 0x70, 1, 0})},
        {"slot 65535",
         65535,
         remote("16777215", "65535", std::nullopt),
         {},
         {},
         bytes({255, 255, 255, 255, 255, 64, 0, 255, 255})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec.encodeRemoteData(c.index, c.remote, c.defaultOrder, c.defaultChannel), c.expected);
    }
    // getRemoteIndex gives the record's leading index bytes for slot 300, and cleared(300) keeps
    // those two bytes and zeroes the other seven.
    EXPECT_EQ(codec.getRemoteIndex(300), bytes({44, 1}));
    EXPECT_EQ(MemorySlotRecord::cleared(300), bytes({44, 1, 0, 0, 0, 0, 0, 0, 0}));
}

// Each code here must throw InvalidRemoteCodeFailure with this exact message. That covers blanks,
// signs, spaces, hex, exponents, overflow, zero, and 16777216 and above. The slot 65535 case shows
// 16777215 is still accepted.
TEST(RemoteCodecEncodeTest, CodeThatIsNoDecimalIntegerIsRefused)
{
    const RemoteCodec codec;
    // 0 and 16777216 would write an empty slot, the others another code.
    for (const char *code :
         {"", "abc", "0x12", "12a", "99999999999999999999", "0", "16777216", "16777217", "+5", "-1", " 7 ", "1e1"}) {
        SCOPED_TRACE(code);
        try {
            codec.encodeRemoteData(0, remote(code, "1", std::nullopt));
            // Reached only if no exception was thrown. A failure of any other type escapes the
            // catch and fails the test as well.
            ADD_FAILURE() << "encoded";
        } catch (const InvalidRemoteCodeFailure &error) {
            EXPECT_EQ(error.message(), "Remote code is not a valid integer");
        }
    }
}

// With keepRecordChannel set, the channel comes from the record itself. Keys that match no order
// decode as order -1 but still carry their channel.
TEST(RemoteCodecDecodeTest, SlotRecordsKeepTheirChannel)
{
    const RemoteCodec codec;
    const struct {
        const char *what;
        QByteArray record;
        int order;
        int channel;
    } cases[] = {
        {"key 3 on channel 3", bytes({0, 0, 1, 0, 0, 0, 48, 0, 0}), 4, 3},
        {"no key", bytes({0, 0, 1, 0, 0, 0, 0, 0, 0}), -1, 1},
        {"key 5 on channel 2", bytes({0, 0, 1, 0, 0, 5, 0, 0, 0}), -1, 2},
        {"both nibbles: the high one", bytes({0, 0, 1, 0, 0, 36, 0, 0, 0}), 3, 1},
        {"key 4 on channel 4", bytes({0, 0, 1, 0, 0, 0, 4, 0, 0}), 1, 4},
        {"key 15", bytes({0, 0, 1, 0, 0, 0, 240, 0, 0}), -1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Designated initializers name the ParseOptions fields. The later {true, true} sets the
        // same two fields by position.
        const Remote decoded = codec.parseRemoteData(c.record, {.hasSlotIndex = true, .keepRecordChannel = true});
        ASSERT_TRUE(decoded.remoteButtons.has_value());
        ASSERT_EQ(decoded.remoteButtons->size(), 1);
        EXPECT_EQ(decoded.remoteButtons->first().order, c.order);
        EXPECT_EQ(decoded.remoteButtons->first().channel, c.channel);
    }

    // Taken before decoding, so createdAt can be bounded from below.
    const QDateTime before = QDateTime::currentDateTime();
    // These are the same bytes as the first encode case, read back. The name copies the code, the
    // type is physical, and no ids are set.
    const Remote decoded = codec.parseRemoteData(bytes({44, 1, 86, 52, 18, 0, 64, 1, 2}), {true, true});
    EXPECT_EQ(decoded.code, QStringLiteral("1193046"));
    EXPECT_EQ(decoded.name, QStringLiteral("1193046"));
    EXPECT_EQ(decoded.counter, std::optional<QString>("513"));
    EXPECT_EQ(decoded.type, RemoteType::physical);
    EXPECT_FALSE(decoded.id.has_value());
    EXPECT_FALSE(decoded.remoteButtons->first().id.has_value());
    EXPECT_GE(decoded.createdAt, before);
    EXPECT_EQ(decoded.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(*decoded.remoteButtons, (QList<RemoteButton>{button(1, 3)}));
}

// Every order from 1 to 4 paired with every channel from 1 to 4 must survive encoding at slot 999
// and decoding unchanged.
TEST(RemoteCodecDecodeTest, EncodedRemotesDecodeToThemselves)
{
    const RemoteCodec codec;
    for (const int order : {1, 2, 3, 4}) {
        for (const int channel : {1, 2, 3, 4}) {
            SCOPED_TRACE(QStringLiteral("order %1 channel %2").arg(order).arg(channel).toStdString());
            const Remote original = remote("8421505", "4660", QList<RemoteButton>{button(order, channel)});
            const QByteArray record = codec.encodeRemoteData(999, original);
            EXPECT_EQ(MemorySlotRecord::fromBytes(record).slotIndex, 999);
            const Remote decoded = codec.parseRemoteData(record, {true, true});
            EXPECT_EQ(decoded, original);
            // The counter gets its own assertion besides the whole-remote comparison.
            EXPECT_EQ(decoded.counter, original.counter);
        }
    }
}

// Option pairs are {hasSlotIndex, keepRecordChannel}. Without a slot index the input is a six-byte
// radio frame. A five-byte frame or a frame key of 0, 5 or 255 is refused.
TEST(RemoteCodecDecodeTest, MalformedBytesAreRefusedWithTheirFailure)
{
    const RemoteCodec codec;
    const struct {
        const char *what;
        QByteArray data;
        RemoteCodec::ParseOptions options;
    } cases[] = {
        {"empty record", QByteArray(), {true, true}},
        {"record of 8 bytes", bytes({0, 0, 1, 0, 0, 64, 0, 0}), {true, true}},
        {"frame of 5 bytes", bytes({86, 52, 18, 1, 2}), {false, true}},
        {"frame key 0", bytes({86, 52, 18, 0, 2, 0}), {false, true}},
        {"frame key 5", bytes({86, 52, 18, 5, 2, 0}), {false, true}},
        {"frame key 255", bytes({86, 52, 18, 255, 2, 0}), {false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(codec.parseRemoteData(c.data, c.options), InvalidRemoteDataFailure);
    }
    // A longer record reads its first nine bytes.
    EXPECT_EQ(codec.parseRemoteData(bytes({0, 0, 7, 0, 0, 64, 0, 0, 0, 99}), {true, true}).code, QStringLiteral("7"));
}

TEST(RemoteCodecDecodeTest, EmptinessLooksAtTheCodeBytesOnly)
{
    const RemoteCodec remotes;
    const MemoryCodec memories;
    // A record counts as empty when its code bytes are zero, whatever its index, key and counter
    // bytes hold.
    EXPECT_TRUE(remotes.isEmptyData(bytes({5, 0, 0, 0, 0, 64, 0, 9, 9})));
    EXPECT_FALSE(remotes.isEmptyData(bytes({0, 0, 0, 0, 1, 0, 0, 0, 0})));
    EXPECT_TRUE(remotes.isEmptyData(bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 7}))) << "bytes past the record";

    // MemoryCodec::isEmpty holds for an empty list and for a list where every record is empty. One
    // record with a code makes it false.
    EXPECT_TRUE(memories.isEmpty({}));
    EXPECT_TRUE(memories.isEmpty({bytes({0, 0, 0, 0, 0, 64, 0, 0, 0}), bytes({1, 0, 0, 0, 0, 0, 3, 1, 0})}));
    EXPECT_FALSE(memories.isEmpty({MemorySlotRecord::cleared(0), bytes({1, 0, 0, 1, 0, 0, 0, 0, 0})}));
}

// Each row pairs a status reply with the size, v6+ flag and board and SM flags expected from it.
// Eeprom reads the same bytes as the codec.
TEST(MemoryCodecTest, StatusBytes)
{
    const MemoryCodec codec;
    const struct {
        QByteArray status;
        int size;
        bool v6Plus;
        bool boardConnected;
        bool smConnected;
    } cases[] = {
        {bytes({16, 0, 1}), 250, true, true, false},      {bytes({2, 0, 0}), 0, false, true, false},
        {bytes({0, 0, 0}), 0, false, false, false},       {bytes({1, 1, 0}), 30, false, false, true},
        {bytes({0, 1, 0}), 0, false, false, true},        {bytes({8, 0, 2}), 120, false, true, false},
        {bytes({64, 2, 1, 9}), 1000, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toHex(' ').toStdString());
        EXPECT_EQ(codec.parseSize(c.status), c.size);
        EXPECT_EQ(codec.isV6Plus(c.status), c.v6Plus);
        const Eeprom eeprom(c.status);
        EXPECT_EQ(eeprom.isBoardConnected(), c.boardConnected);
        EXPECT_EQ(eeprom.isSMConnected(), c.smConnected);
    }
    // With the other bytes zero, only the first-byte values 1, 8, 16 and 64 give a size: 30, 120,
    // 250 and 1000. Every other value gives 0.
    for (int code = 0; code < 256; ++code) {
        const int expected = code == 1 ? 30 : code == 8 ? 120 : code == 16 ? 250 : code == 64 ? 1000 : 0;
        EXPECT_EQ(codec.parseSize(bytes({code, 0, 0})), expected) << code;
    }
}

// A short reply must never pass for an empty slot or a zero status byte: an
// import would report an empty memory, and the save after it clear the receiver.
TEST(MemoryCodecTest, ShortSlotRecordsAndStatusRepliesAreRefused)
{
    const RemoteCodec remotes;
    const MemoryCodec memories;
    // Records of 0, 1 and 8 bytes throw, also inside isEmpty after a valid cleared record, so a
    // short reply is never skipped as empty.
    for (const QByteArray &record : {QByteArray(), bytes({1}), bytes({1, 0, 0, 0, 0, 0, 0, 0})}) {
        SCOPED_TRACE(record.size());
        EXPECT_THROW(remotes.isEmptyData(record), InvalidRemoteDataFailure);
        EXPECT_THROW(memories.isEmpty({MemorySlotRecord::cleared(0), record}), InvalidRemoteDataFailure);
    }
    // Status replies shorter than three bytes throw from both parseSize and isV6Plus.
    for (const QByteArray &status : {QByteArray(), bytes({1}), bytes({16, 0})}) {
        SCOPED_TRACE(status.size());
        EXPECT_THROW(memories.parseSize(status), InvalidRemoteDataFailure);
        EXPECT_THROW(memories.isV6Plus(status), InvalidRemoteDataFailure);
    }
}

// A password is the first six values, and each must be an ASCII digit or letter. Fewer than six
// values, any other character, and values below 0 or above 255 give no password; out-of-range
// values are not narrowed first.
TEST(MemoryCodecTest, Passwords)
{
    const MemoryCodec codec;
    const struct {
        const char *what;
        QList<int> values;
        std::optional<QString> password;
    } cases[] = {
        {"six characters and more", {'A', 'b', '1', 'Z', 'z', '0', 255, 255, 0}, QStringLiteral("Ab1Zz0")},
        {"exactly six", {'1', '2', '3', '4', '5', '6'}, QStringLiteral("123456")},
        {"five", {'1', '2', '3', '4', '5'}, std::nullopt},
        {"a hyphen", {'1', '2', '-', '4', '5', '6'}, std::nullopt},
        {"the cleared form", {255, 255, 255, 255, 255, 255, 255, 0}, std::nullopt},
        {"zero bytes", {0, 0, 0, 0, 0, 0}, std::nullopt},
        {"code unit past a byte", {'1', '2', '3', '4', '5', 0x141}, std::nullopt},
        {"code unit that would look like a digit as a byte", {0x131, '2', '3', '4', '5', '6'}, std::nullopt},
        {"negative", {-48, '2', '3', '4', '5', '6'}, std::nullopt},
        {"bounds", {'0', '9', 'A', 'Z', 'a', 'z'}, QStringLiteral("09AZaz")},
        {"just outside", {'/', ':', '@', '[', '`', '{'}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec.parsePassword(c.values), c.password);
    }
    // The explicit length 8 keeps both 0xff bytes, which lie past the six that are read.
    EXPECT_EQ(codec.parsePassword(QByteArray("Ab1Zz0\xff\xff", 8)), std::optional<QString>("Ab1Zz0"));
    // The literal is split because in C++ a hex escape takes every hex digit after it, so
    // "\xb123456" would be a single escape. Read as unsigned, 0xb1 is 177, which is no digit.
    EXPECT_EQ(codec.parsePassword(QByteArray("\xb1"
                                             "23456")),
              std::nullopt)
        << "bytes are unsigned";

    // An empty password encodes to the cleared form, which parsePassword turns back into no
    // password.
    EXPECT_EQ(codec.encodePassword(QString()), bytes({255, 255, 255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(codec.encodePassword(QStringLiteral("Ab1Zz0")), QByteArray("Ab1Zz0"));
    EXPECT_EQ(codec.parsePassword(codec.encodePassword(QStringLiteral("Ab1Zz0"))), std::optional<QString>("Ab1Zz0"));
    // A character outside Latin-1 cannot be written as one byte, so encoding refuses it.
    EXPECT_THROW(codec.encodePassword(QStringLiteral("12345\u0141")), InvalidMemoryPasswordFailure);
}

// The channel of a radio frame comes from the user's defaults in the secure
// store, which the caller reads.
class RemoteCodecSettingsTest : public test::SettingsTest {
protected:
    // The defaults are read from settings again on every call, so changes made through settings or
    // raw storage apply to the next parse.
    Remote parse(const QByteArray &data, RemoteParseOptions options = {}) const
    {
        return codec.parseRemoteData(data, options, runTask(settings().getRemotesDefaultConfiguration()));
    }
    const RemoteCodec codec{};
};

TEST_F(RemoteCodecSettingsTest, RadioFramesTakeTheDefaultChannelOfTheirOrder)
{
    // With the default configuration, a frame with key 1 decodes to order 2 on channel 2.
    const Remote decoded = parse(bytes({86, 52, 18, 1, 2, 0}));
    EXPECT_EQ(decoded.code, QStringLiteral("1193046"));
    EXPECT_EQ(decoded.counter, std::optional<QString>("2"));
    EXPECT_EQ(*decoded.remoteButtons, (QList<RemoteButton>{button(2, 2)}));

    runTask(settings().updateRemotesDefaultConfiguration({{2, 4}}));
    EXPECT_EQ(*parse(bytes({86, 52, 18, 1, 2, 0})).remoteButtons, (QList<RemoteButton>{button(2, 4)}));

    // Raw JSON written to the key replaces the whole map. It holds only order 1, so order 2 gets
    // channel -1, and a frame with key 4 decodes to order 1 on that order's channel 3.
    runTask(storage().writeValue(SecureStorageService::remotesConfigurationKey, QStringLiteral(R"({"1":"3"})")));
    EXPECT_EQ(*parse(bytes({86, 52, 18, 1, 2, 0})).remoteButtons, (QList<RemoteButton>{button(2, -1)}))
        << "an order the map lacks";
    EXPECT_EQ(*parse(bytes({86, 52, 18, 4, 2, 0})).remoteButtons, (QList<RemoteButton>{button(1, 3)}));

    // A slot record read without keeping its channel takes the map's as well.
    EXPECT_EQ(*parse(bytes({0, 0, 1, 0, 0, 0, 64, 0, 0}), {.hasSlotIndex = true}).remoteButtons,
              (QList<RemoteButton>{button(1, 3)}));

    // A map value given as a number instead of a string makes the whole map unreadable, so the
    // frame fails.
    runTask(storage().writeValue(SecureStorageService::remotesConfigurationKey, QStringLiteral(R"({"1":1})")));
    EXPECT_THROW(parse(bytes({86, 52, 18, 1, 2, 0})), InvalidRemotesConfigurationFailure)
        << "an unreadable map fails the frame";
    // No defaults are passed here, and decoding still succeeds.
    EXPECT_NO_THROW(codec.parseRemoteData(bytes({0, 0, 1, 0, 0, 0, 64, 0, 0}), {true, true}))
        << "records that keep their channel need no map";
}

// Decoded remotes meet the stored remote of their code in a real database.
class RemoteCodecEnrichTest : public test::KelvoraTest {
protected:
    void SetUp() override
    {
        KelvoraTest::SetUp();
        // Each test gets a fresh database file, and RemoteService is built from it the first time
        // it is requested.
        serviceLocator().registerSingleton(std::make_shared<AppDatabase>(tempPath(QStringLiteral("remotes.sqlite"))));
        serviceLocator().registerLazySingleton<RemoteService>(
            [] { return std::make_shared<RemoteService>(serviceLocator().getShared<AppDatabase>(), nullptr); });
        // A user, a memory type and a memory are inserted because stored remote buttons need a
        // memory id, which is kept in m_memoryId.
        m_memoryId = test::onWorker(serviceLocator().get<AppDatabase>(), [](SqliteConnection &c) {
            insertRow(c, UserCompanion::insert("a@x.io", "Ada", "Rossi", "a@x.io", Role::technician));
            insertRow(c, MemoryTypeCompanion::insert(30, QStringLiteral("standard")));
            return insertRow(c, MemoryCompanion::insert("Home", 1, 1));
        });
    }
    // The stored remote of the code 1193046, as the caller reads it.
    static std::optional<Remote> storedRemote()
    {
        return runTask(serviceLocator().get<RemoteService>().findOneByCode(QStringLiteral("1193046")));
    }
    qint64 m_memoryId = 0;
    const RemoteCodec codec{};
};

TEST_F(RemoteCodecEnrichTest, DecodedButtonsWinOverStoredOnesOfTheSameOrder)
{
    // The stored remote has its own name, type and counter 7. Its buttons are order 1 on channel 4
    // and order 3 on channel 2.
    const RemoteDbDTO stored = runTask(RemoteOfflineRepository(serviceLocator().get<AppDatabase>())
                                           .create({QStringLiteral("Front gate"), QStringLiteral("1193046"),
                                                    QStringLiteral("7"), RemoteType::virtual_}));
    runTask(RemoteButtonRepository(serviceLocator().get<AppDatabase>()).create({1, 4, stored.id(), m_memoryId}));
    runTask(RemoteButtonRepository(serviceLocator().get<AppDatabase>()).create({3, 2, stored.id(), m_memoryId}));

    // The decoded remote has order 1 on channel 3 and counter 513.
    Remote decoded = codec.parseRemoteData(bytes({0, 0, 86, 52, 18, 0, 64, 1, 2}), {true, true});
    const QDateTime decodedAt = decoded.updatedAt;
    // The merged remote takes its id, name, type and createdAt from the stored one, and keeps the
    // decoded code and counter. The decoded order 1 replaces the stored order 1, and the stored
    // order 3 stays.
    const Remote merged = codec.enrichRemote(decoded, storedRemote());
    EXPECT_EQ(merged.id, std::optional<qint64>(stored.id()));
    EXPECT_EQ(merged.name, QStringLiteral("Front gate"));
    EXPECT_EQ(merged.type, RemoteType::virtual_);
    EXPECT_EQ(merged.createdAt, stored.createdAt().toDateTime());
    EXPECT_GE(merged.updatedAt, decodedAt);
    EXPECT_EQ(merged.code, QStringLiteral("1193046"));
    EXPECT_EQ(merged.counter, std::optional<QString>("513")) << "the decoded counter stays";
    EXPECT_EQ(*merged.remoteButtons, (QList<RemoteButton>{button(1, 3), button(3, 2)}));

    // No buttons of its own: the stored ones.
    decoded.remoteButtons = std::nullopt;
    EXPECT_EQ(*codec.enrichRemote(decoded, storedRemote()).remoteButtons,
              (QList<RemoteButton>{button(1, 4), button(3, 2)}));
}

TEST_F(RemoteCodecEnrichTest, NothingStoredOrNoLookupLeavesTheRemoteAsItIs)
{
    const Remote decoded = codec.parseRemoteData(bytes({0, 0, 9, 0, 0, 0, 64, 1, 2}), {true, true});
    // With nullopt passed as the stored remote, the decoded remote comes back unchanged, updatedAt
    // included.
    const Remote same = codec.enrichRemote(decoded, std::nullopt);
    EXPECT_EQ(same, decoded);
    EXPECT_FALSE(same.id.has_value());
    EXPECT_EQ(same.name, decoded.name);
    EXPECT_EQ(same.updatedAt, decoded.updatedAt);

    try {
        // Looking up an unknown code throws DbNotFoundFailure rather than returning an empty
        // optional. So a caller must catch it before handing nullopt to enrichRemote.
        runTask(serviceLocator().get<RemoteService>().findOneByCode(QStringLiteral("9")));
        ADD_FAILURE() << "found";
    } catch (const DbNotFoundFailure &error) {
        EXPECT_EQ(error.message(), "Remote with code 9 not found");
    }
}

using MemoryCodecsContainerTest = test::KelvoraTest;

TEST_F(MemoryCodecsContainerTest, CodecsAndTheirServicesComeFromTheContainer)
{
    // Everything below depends on the container having been configured first.
    ASSERT_TRUE(configureServices());
    ASSERT_TRUE(serviceLocator().isRegistered<FirmwareCodec>());
    ASSERT_TRUE(serviceLocator().isRegistered<MemoryCodec>());
    // Two gets return the same object, so RemoteCodec is held as a single instance.
    EXPECT_EQ(&serviceLocator().get<RemoteCodec>(), &serviceLocator().get<RemoteCodec>());
    // The default saved through SettingsService, order 2 on channel 3, reaches the decoded frame.
    runTask(serviceLocator().get<SettingsService>().updateRemotesDefaultConfiguration({{2, 3}}));
    const Remote decoded = serviceLocator().get<RemoteCodec>().parseRemoteData(
        bytes({86, 52, 18, 1, 2, 0}), {},
        runTask(serviceLocator().get<SettingsService>().getRemotesDefaultConfiguration()));
    EXPECT_EQ(*decoded.remoteButtons, (QList<RemoteButton>{button(2, 3)}));
}

} // namespace
} // namespace kelvora
