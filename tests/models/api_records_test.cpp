/*
 * Checks that the cloud API's JSON records read and write back faithfully, and that bad input
 * fails with a JsonRecordError naming the record, the key and the problem. A table of record
 * families pairs each fixture with a read-then-write function, so one comparison with the input
 * checks both directions. It also holds the keys that may be absent or null. Further tests pin
 * down number truncation and range, UTC date-times to the microsecond, enumeration error texts,
 * error paths through nested records, remote code parsing, empty versus absent lists, gateway
 * copies, the earlier gateway form, and the objects that requests write.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_entry_simple_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/control_board_model_simple_api_dto.h"
#include "models/api/dto/file_system_entry_api_dto.h"
#include "models/api/dto/gateway_simple_api_dto.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_simple_api_dto.h"
#include "models/api/dto/previous_gateway_relation_api_dto.h"
#include "models/api/json_record_error.h"
#include "models/api/requests/create_control_board_entry_api_request.h"
#include "models/api/requests/create_memory_api_request.h"
#include "models/api/requests/create_virtual_remotes_api_request.h"
#include "models/api/requests/update_control_board_entry_api_request.h"
#include "models/api/requests/update_memory_api_request.h"
#include "models/entities/remote.h"
#include "models/record_fixtures.h"

namespace kelvora {
namespace {

using test::jsonObject;

// The earlier build's gateway as an entry names it: no board model.
const char *const kEarlierGatewayJson = R"({"id": 5, "documentId": "g5", "gatewayId": "GW-0005",
    "createdAt": "2024-05-01T08:00:00.000Z", "updatedAt": "2024-05-01T08:00:00.000Z"})";

// Reads with T::fromJson and immediately writes with toJson, so a family's read function returns
// what the record would send back. Any JsonRecordError thrown while reading reaches the caller
// unchanged.
template <class T> QJsonObject roundTrip(const QJsonObject &json)
{
    return T::fromJson(json).toJson();
}

// record is the name every error from this family must report, not necessarily the C++ type: the
// earlier gateway entry reports GatewayRelationApiDTO through previous::GatewayRelationApiDTO.
// optionalKeys lists keys that may be absent or null, so for them only a wrong type has to fail.
struct Family {
    const char *record;
    QByteArray json;
    std::function<QJsonObject(const QJsonObject &)> read;
    QStringList optionalKeys;
};

// The diagnostics entry takes the nested diagnostics object out of the settings fixture and
// encodes it again as bytes, because json holds raw text that each test parses.
std::vector<Family> families()
{
    return {
        {"UserRelationApiDTO", test::kUserRelationJson, roundTrip<UserRelationApiDTO>, {}},
        {"UserApiDTO", test::kUserJson, roundTrip<UserApiDTO>, {}},
        {"ControlBoardModelRelationApiDTO", test::kModelRelationJson, roundTrip<ControlBoardModelRelationApiDTO>, {}},
        {"GatewayRelationApiDTO", test::kGatewayJson, roundTrip<GatewayRelationApiDTO>, {}},
        {"GatewaySimpleApiDTO", test::kGatewayJson, roundTrip<GatewaySimpleApiDTO>, {}},
        {"GatewayRelationApiDTO", kEarlierGatewayJson, roundTrip<previous::GatewayRelationApiDTO>, {}},
        {"ControlBoardModelApiDTO", test::modelJson(), roundTrip<ControlBoardModelApiDTO>, {}},
        {"ControlBoardModelSimpleApiDTO", test::kModelSimpleJson, roundTrip<ControlBoardModelSimpleApiDTO>, {}},
        {"ControlBoardEntryApiDTO", test::entryJson(), roundTrip<ControlBoardEntryApiDTO>, {"gateway"}},
        {"ControlBoardEntrySimpleApiDTO", test::entrySimpleJson(), roundTrip<ControlBoardEntrySimpleApiDTO>, {}},
        {"ControlBoardModelSettingsApiDTO",
         test::kSettingsJson,
         roundTrip<ControlBoardModelSettingsApiDTO>,
         {"diagnostics"}},
        {"ControlBoardDiagnosticsApiDTO",
         QJsonDocument(jsonObject(test::kSettingsJson)["diagnostics"].toObject()).toJson(),
         roundTrip<ControlBoardDiagnosticsApiDTO>,
         {}},
        {"MemoryTypeApiDTO", test::kMemoryTypeJson, roundTrip<MemoryTypeApiDTO>, {}},
        {"RemoteButtonApiDTO", test::kButtonJson, roundTrip<RemoteButtonApiDTO>, {}},
        {"RemoteApiDTO", test::remoteJson(), roundTrip<RemoteApiDTO>, {"counter", "remoteButtons"}},
        {"MemoryApiDTO", test::memoryJson(), roundTrip<MemoryApiDTO>, {"address", "remotes"}},
        {"MemorySimpleApiDTO", test::memorySimpleJson(), roundTrip<MemorySimpleApiDTO>, {"address"}},
        {"FileSystemEntryApiDTO", test::kFileJson, roundTrip<FileSystemEntryApiDTO>, {"id"}},
    };
}

// A value of another JSON type than the one the key holds.
QJsonValue wrongType(const QJsonValue &value)
{
    // Picks a value of a different JSON type for each type: a number becomes the string "7", a
    // string becomes the number 7, a boolean becomes 1, an object an empty array, an array an
    // empty object. Null and anything else become true.
    switch (value.type()) {
    case QJsonValue::Double:
        return QStringLiteral("7");
    case QJsonValue::String:
        return 7;
    case QJsonValue::Bool:
        return 1;
    case QJsonValue::Object:
        return QJsonArray{};
    case QJsonValue::Array:
        return QJsonObject{};
    default:
        return true;
    }
}

// Passes only if read throws JsonRecordError with the family's record name, the given key, and a
// what() text that contains the key. A read that returns is reported as accepted bad input. Any
// other exception type escapes and fails the test.
void expectRecordError(const Family &family, const QJsonObject &json, const QString &key, const char *what)
{
    try {
        family.read(json);
        ADD_FAILURE() << family.record << "." << key.toStdString() << " " << what << " was accepted";
    } catch (const JsonRecordError &error) {
        EXPECT_EQ(error.record(), QString::fromLatin1(family.record)) << what;
        EXPECT_EQ(error.key(), key) << family.record << " " << what << ": " << error.what();
        EXPECT_NE(QString::fromStdString(error.what()).indexOf(key), -1);
    }
}

TEST(ApiRecordsTest, ValidRecordsReadAndWriteBackEveryKey)
{
    for (const Family &family : families()) {
        const QJsonObject json = jsonObject(family.json);
        // An empty object would mean the fixture did not parse, and every later loop over its keys
        // would then check nothing.
        ASSERT_FALSE(json.isEmpty()) << family.record;
        EXPECT_EQ(family.read(json), json) << family.record;
        // Written, encoded, decoded and read again: the same values.
        const QByteArray encoded = QJsonDocument(family.read(json)).toJson(QJsonDocument::Compact);
        EXPECT_EQ(family.read(jsonObject(encoded)), json) << family.record;
        // A key the record does not know is ignored.
        QJsonObject extra = json;
        extra.insert(QStringLiteral("unknownKey"), 1);
        // The read result must equal the input exactly, so unknownKey must be dropped rather than
        // copied through.
        EXPECT_EQ(family.read(extra), json) << family.record;
    }
}

// Each key of each fixture is broken in turn: first given a wrong type, then, for required keys
// only, removed, then set to null. Every variant must fail naming that key.
TEST(ApiRecordsTest, MissingNullOrMistypedRequiredKeysFailNamingRecordAndKey)
{
    for (const Family &family : families()) {
        const QJsonObject json = jsonObject(family.json);
        for (const QString &key : json.keys()) {
            // Copied again for each key, so exactly one key differs from the valid fixture in
            // every read.
            QJsonObject changed = json;
            changed[key] = wrongType(json[key]);
            expectRecordError(family, changed, key, "wrong type");
            if (family.optionalKeys.contains(key))
                continue;
            // Removing the key also discards the wrong-typed value set above, so the missing and
            // null cases test only that key's absence or null.
            changed.remove(key);
            expectRecordError(family, changed, key, "missing");
            changed[key] = QJsonValue::Null;
            expectRecordError(family, changed, key, "null");
        }
    }
}

// An optional key that is absent and one that is null must both read back as the same object with
// that key written as null. Absent keys are therefore written as explicit nulls, never left out.
TEST(ApiRecordsTest, OptionalKeysAbsentOrNullHoldNothingAndWriteNull)
{
    for (const Family &family : families()) {
        const QJsonObject json = jsonObject(family.json);
        for (const QString &key : family.optionalKeys) {
            QJsonObject expected = json;
            expected[key] = QJsonValue::Null;
            QJsonObject absent = json;
            absent.remove(key);
            EXPECT_EQ(family.read(absent), expected) << family.record << "." << key.toStdString();
            EXPECT_EQ(family.read(expected), expected) << family.record << "." << key.toStdString();
        }
    }
}

TEST(ApiRecordsTest, NumbersTruncateTowardZeroAndMustFit)
{
    QJsonObject json = jsonObject(test::kMemoryTypeJson);
    const struct {
        QJsonValue id;
        qint64 expected;
    } truncated[] = {{7.9, 7}, {-7.9, -7}, {12.0, 12}, {9007199254740993.0, 9007199254740992}};
    for (const auto &c : truncated) {
        json["id"] = c.id;
        EXPECT_EQ(MemoryTypeApiDTO::fromJson(json).id(), c.expected);
    }
    // 1e300 and -1e19 both lie outside the range of qint64, about ±9.22e18, so they must throw
    // rather than wrap or saturate.
    for (const QJsonValue &id : {QJsonValue(1e300), QJsonValue(-1e19)}) {
        json["id"] = id;
        EXPECT_THROW(MemoryTypeApiDTO::fromJson(json), JsonRecordError);
    }
    // id is reset to a valid value so that size is the only key that can cause the failure.
    json["id"] = 1;
    json["size"] = 3e9; // outside a 32-bit count
    EXPECT_THROW(MemoryTypeApiDTO::fromJson(json), JsonRecordError);
}

TEST(ApiRecordsTest, DateTimesAreReadAsUtcAndWrittenBackToTheMicrosecond)
{
    QJsonObject json = jsonObject(test::kMemoryTypeJson);
    // An offset is converted to UTC: 10:00 at +02:00 is 08:00Z, which is what createdAt must
    // equal.
    json["createdAt"] = QStringLiteral("2024-05-01T10:00:00+02:00");
    json["updatedAt"] = QStringLiteral("2024-05-01T08:00:00.123456Z");
    const MemoryTypeApiDTO type = MemoryTypeApiDTO::fromJson(json);
    EXPECT_EQ(type.createdAt(), ServerTime::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc())));
    EXPECT_EQ(type.updatedAt().micros % 1000000, 123456);
    // Without a sub-millisecond part the time is written with three fraction digits (.000Z).
    // updatedAt keeps all six digits, so microseconds survive a round trip.
    EXPECT_EQ(type.toJson()["createdAt"].toString(), QStringLiteral("2024-05-01T08:00:00.000Z"));
    EXPECT_EQ(type.toJson()["updatedAt"].toString(), QStringLiteral("2024-05-01T08:00:00.123456Z"));

    // A date in another text format fails on that key, with a problem text beginning "Invalid date
    // format".
    json["createdAt"] = QStringLiteral("01/05/2024");
    try {
        MemoryTypeApiDTO::fromJson(json);
        FAIL();
    } catch (const JsonRecordError &error) {
        EXPECT_EQ(error.key(), QStringLiteral("createdAt"));
        EXPECT_TRUE(error.problem().startsWith(QStringLiteral("Invalid date format")));
    }
}

TEST(ApiRecordsTest, EnumerationTextsFailWithTheSupportedValues)
{
    const struct {
        QByteArray json;
        std::function<void(const QJsonObject &)> read;
        const char *key;
        QJsonValue value;
        const char *problem;
    } cases[] = {
        {test::kUserJson, [](const QJsonObject &j) { UserApiDTO::fromJson(j); }, "role", QJsonValue::Null,
         "A value must be provided. Supported values: administrator, technician"},
        {test::kUserJson, [](const QJsonObject &j) { UserApiDTO::fromJson(j); }, "role", QStringLiteral("admin"),
         "`admin` is not one of the supported values: administrator, technician"},
        {test::remoteJson(), [](const QJsonObject &j) { RemoteApiDTO::fromJson(j); }, "type", QStringLiteral("Virtual"),
         "`Virtual` is not one of the supported values: virtual, physical"},
        {test::kFileJson, [](const QJsonObject &j) { FileSystemEntryApiDTO::fromJson(j); }, "type",
         QJsonValue::Undefined, "A value must be provided. Supported values: file, directory"},
    };
    for (const auto &c : cases) {
        QJsonObject json = jsonObject(c.json);
        // Undefined marks the cases where the key is taken out of the object rather than set.
        if (c.value.isUndefined())
            json.remove(QLatin1String(c.key));
        else
            json[QLatin1String(c.key)] = c.value;
        try {
            c.read(json);
            ADD_FAILURE() << c.key;
        } catch (const JsonRecordError &error) {
            EXPECT_EQ(error.key(), QLatin1String(c.key));
            EXPECT_EQ(error.problem(), QLatin1String(c.problem));
        }
    }
}

TEST(ApiRecordsTest, NestedFailuresNameThePathFromTheOuterRecord)
{
    QJsonObject memory = jsonObject(test::memoryJson());
    // Qt hands out JSON arrays and objects as copies, so each level is taken out, changed, and
    // stored back from the innermost button up to the memory.
    QJsonArray remotes = memory["remotes"].toArray();
    QJsonObject remote = remotes[0].toObject();
    QJsonArray buttons = remote["remoteButtons"].toArray();
    QJsonObject button = buttons[0].toObject();
    button["channel"] = QStringLiteral("2");
    buttons[0] = button;
    remote["remoteButtons"] = buttons;
    remotes[0] = remote;
    memory["remotes"] = remotes;
    try {
        MemoryApiDTO::fromJson(memory);
        FAIL();
    } catch (const JsonRecordError &error) {
        // record() and key() name the innermost record and key, while path() walks from the outer
        // record: each step is Record.key[index], and steps are joined by " > ".
        EXPECT_EQ(error.record(), QStringLiteral("RemoteButtonApiDTO"));
        EXPECT_EQ(error.key(), QStringLiteral("channel"));
        EXPECT_EQ(
            error.path(),
            QStringLiteral("MemoryApiDTO.remotes[0] > RemoteApiDTO.remoteButtons[0] > RemoteButtonApiDTO.channel"));
        // what() adds the prefix "Invalid JSON record at " and the path, then ": " and the
        // problem.
        EXPECT_STREQ(error.what(), "Invalid JSON record at MemoryApiDTO.remotes[0] > RemoteApiDTO.remoteButtons[0] > "
                                   "RemoteButtonApiDTO.channel: expected a number, found a string");
    }
}

// A code is written to a receiver as 24 bits; anything else would land as an
// empty slot or as another remote. The record keeps what the cloud wrote: the
// code is judged where it is written to a receiver.
TEST(ApiRecordsTest, ARemoteCodeIsPlainDecimalFrom1To16777215)
{
    // codeValue accepts only unsigned decimal digits whose value is 1 to 16777215 (2^24 - 1).
    // Leading zeros are allowed, so "007" gives 7. Zero, 16777216, signs, spaces, exponents,
    // hexadecimal, empty text and eleven-digit overflow all give no value.
    const struct {
        const char *code;
        std::optional<quint32> value;
    } cases[] = {{"1", 1u},
                 {"16777215", 16777215u},
                 {"007", 7u},
                 {"0", std::nullopt},
                 {"16777216", std::nullopt},
                 {"+5", std::nullopt},
                 {"-1", std::nullopt},
                 {" 7 ", std::nullopt},
                 {"1e1", std::nullopt},
                 {"0x10", std::nullopt},
                 {"", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Remote::codeValue(QString::fromLatin1(c.code)), c.value);
        QJsonObject json = jsonObject(test::remoteJson());
        json["code"] = QString::fromLatin1(c.code);
        // Reading never judges the code: every text, valid or not, is kept unchanged in the
        // record's fields.
        EXPECT_EQ(RemoteApiDTO::fromJson(json).fields().code, QString::fromLatin1(c.code));
    }
}

// An empty remotes array stays a present, empty list and writes back as [], while a missing
// remotes key leaves no list at all.
TEST(ApiRecordsTest, OptionalListsKeepEmptyApartFromNone)
{
    QJsonObject json = jsonObject(test::memoryJson());
    json["remotes"] = QJsonArray{};
    const MemoryApiDTO empty = MemoryApiDTO::fromJson(json);
    ASSERT_TRUE(empty.remotes().has_value());
    EXPECT_TRUE(empty.remotes()->isEmpty());
    EXPECT_EQ(empty.toJson()["remotes"], QJsonArray{});
    json.remove("remotes");
    EXPECT_FALSE(MemoryApiDTO::fromJson(json).remotes().has_value());
}

// copyWith() with no argument must equal the original. copyWith(42) must change only the id, which
// the full JSON comparison confirms for every other key.
TEST(ApiRecordsTest, GatewayCopyReplacesOnlyTheId)
{
    const GatewaySimpleApiDTO gateway = GatewaySimpleApiDTO::fromJson(jsonObject(test::kGatewayJson));
    EXPECT_EQ(gateway.copyWith(), gateway);
    const GatewaySimpleApiDTO local = gateway.copyWith(42);
    EXPECT_EQ(local.id(), 42);
    QJsonObject expected = jsonObject(test::kGatewayJson);
    expected["id"] = 42;
    EXPECT_EQ(local.toJson(), expected);
    // Both gateway records write the same object.
    EXPECT_EQ(gateway.toJson(), GatewayRelationApiDTO::fromJson(jsonObject(test::kGatewayJson)).toJson());
}

// The earlier record reads the current gateway JSON by ignoring its model. It must equal the
// record converted with from(), and it writes exactly kEarlierGatewayJson, so the current fixture
// must carry the same id, documentId, gatewayId and dates.
TEST(ApiRecordsTest, EarlierGatewayReadsTheCurrentFormWithoutItsModel)
{
    const QJsonObject current = jsonObject(test::kGatewayJson);
    const previous::GatewayRelationApiDTO read = previous::GatewayRelationApiDTO::fromJson(current);
    EXPECT_EQ(read, previous::GatewayRelationApiDTO::from(GatewayRelationApiDTO::fromJson(current)));
    EXPECT_EQ(read.toJson(), jsonObject(kEarlierGatewayJson));
}

TEST(ApiRequestsTest, RequestsWriteEveryKeyInOrder)
{
    // std::nullopt is written as null rather than left out, and an empty address stays "".
    const CreateControlBoardEntryApiRequest create{"Villa", "Via Roma 1", "12.3", std::nullopt, "{}", "3.1"};
    EXPECT_EQ(create.toJson(), jsonObject(R"({"name": "Villa", "address": "Via Roma 1", "controlBoardModel": "12.3",
        "gatewayId": null, "configuration": "{}", "firmwareVersion": "3.1"})"));
    const UpdateControlBoardEntryApiRequest update{"e21", "Villa", "", true};
    EXPECT_EQ(update.toJson(), jsonObject(R"({"id": "e21", "name": "Villa", "address": "", "isDeleted": true})"));

    // Each button pair is written as an object with order and channel, {1, 2} giving order 1 and
    // channel 2, under the key buttons. A remote without an id or counter writes both as null, and
    // RemoteType::virtual_ is written as "virtual".
    const UpsertRemoteApiRequest known{"r40", "Blue", "1193046", "513", RemoteType::physical, {{1, 2}, {2, 4}}};
    const UpsertRemoteApiRequest fresh{std::nullopt, "New", "77", std::nullopt, RemoteType::virtual_, {}};
    const CreateMemoryApiRequest memory{"Garage", std::nullopt, "t1", QList<UpsertRemoteApiRequest>{known, fresh},
                                        true};
    EXPECT_EQ(memory.toJson(), jsonObject(R"({"name": "Garage", "address": null, "memoryType": "t1", "remotes": [
        {"id": "r40", "name": "Blue", "code": "1193046", "counter": "513", "type": "physical",
         "buttons": [{"order": 1, "channel": 2}, {"order": 2, "channel": 4}]},
        {"id": null, "name": "New", "code": "77", "counter": null, "type": "virtual", "buttons": []}],
        "isBlocked": true})"));
    // Unset remotes on an update is written as null, just as the memory's unset address is written
    // above.
    const UpdateMemoryApiRequest memoryUpdate{"mem11", "Garage", "Via Po 2", false, std::nullopt, false, std::nullopt};
    EXPECT_EQ(memoryUpdate.toJson(), jsonObject(R"({"id": "mem11", "name": "Garage", "address": "Via Po 2",
        "isDeleted": false, "remotes": null, "isBlocked": false})"));
    EXPECT_EQ(CreateVirtualRemotesApiRequest{3}.toJson(), jsonObject(R"({"count": 3})"));
}

} // namespace
} // namespace kelvora
