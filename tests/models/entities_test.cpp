/*
 * Checks that the entity types built from the cloud DTOs carry the expected field values, that
 * copyWith keeps fields it is not given and clears optionals given as empty, that equality
 * compares only some fields, and that entities produce the local database request records. Each
 * test parses a fixture with jsonObject, reads it through the matching ApiDTO::fromJson, then
 * converts it with the entity's fromDTO, so a failure can come from either step. Expected
 * timestamps are built with utc so that they match the fixture strings exactly, milliseconds
 * included.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QTimeZone>

#include "core/exceptions/failures/db_failures.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_entry_simple_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/file_system_entry_api_dto.h"
#include "models/api/dto/gateway_simple_api_dto.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/memory_simple_api_dto.h"
#include "models/db/requests/db_requests.h"
#include "models/entities/control_board_entry.h"
#include "models/entities/control_board_entry_simple.h"
#include "models/entities/control_board_model.h"
#include "models/entities/file_system_entry.h"
#include "models/entities/gateway_simple.h"
#include "models/entities/memory.h"
#include "models/entities/memory_simple.h"
#include "models/record_fixtures.h"

namespace kelvora {
namespace {

using test::jsonObject;

// Fixes the year at 2024 and the zone at UTC, the only ones the fixtures use; utc(5, 2, 9, 30, 0,
// 250) equals the fixture string 2024-05-02T09:30:00.250Z.
QDateTime utc(int month, int day, int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

TEST(EntitiesTest, BoardEntitiesFromApiRecords)
{
    const ControlBoardEntry entry =
        ControlBoardEntry::fromDTO(ControlBoardEntryApiDTO::fromJson(jsonObject(test::entryJson())));
    EXPECT_EQ(entry.id, 21);
    EXPECT_EQ(entry.name, QStringLiteral("Villa gate"));
    EXPECT_EQ(entry.address, QStringLiteral("Via Roma 1"));
    EXPECT_EQ(entry.createdAt, utc(5, 1, 8));
    EXPECT_EQ(entry.updatedAt, utc(6, 1, 8));
    EXPECT_FALSE(entry.isDeleted);
    EXPECT_EQ(entry.controlBoardModel.externalCode, QStringLiteral("12.3"));
    EXPECT_EQ(entry.controlBoardModel.name, QStringLiteral("Gate 2"));
    // The configuration arrives as a JSON string that itself holds JSON text, and the entity is
    // expected to keep it as that text rather than as an object.
    EXPECT_EQ(entry.configuration, QStringLiteral(R"({"parameters":["0a","ff"],"parametersM2":null})"));
    EXPECT_EQ(entry.firmwareVersion, QStringLiteral("3.1"));

    // copyWith takes a struct of overrides filled with designated initializers; only name is given
    // here, so every other field must come through unchanged.
    const ControlBoardEntry renamed = entry.copyWith({.name = QStringLiteral("Back gate")});
    EXPECT_EQ(renamed.name, QStringLiteral("Back gate"));
    EXPECT_EQ(renamed.address, entry.address);
    EXPECT_EQ(renamed.id, entry.id);
    EXPECT_EQ(renamed.configuration, entry.configuration);
    const ControlBoardEntry same = entry.copyWith();
    EXPECT_EQ(same.name, entry.name);
    EXPECT_EQ(same.address, entry.address);

    // The simple fixture sends an empty address string, and the test expects it to stay empty
    // rather than become null.
    const auto simple =
        ControlBoardEntrySimple::fromDTO(ControlBoardEntrySimpleApiDTO::fromJson(jsonObject(test::entrySimpleJson())));
    EXPECT_EQ(simple.id, 21);
    EXPECT_EQ(simple.address, QStringLiteral(""));
    EXPECT_EQ(simple.controlBoardModel.externalCode, QStringLiteral("12.3"));

    const ControlBoardModel model =
        ControlBoardModel::fromDTO(ControlBoardModelApiDTO::fromJson(jsonObject(test::modelJson())));
    EXPECT_EQ(model.id, 9);
    EXPECT_EQ(model.externalCode, QStringLiteral("12.3"));
    EXPECT_EQ(model.settings.enginesNumber, 2);
    // toRelation reduces the full model to the relation shape that entries embed, and the name
    // must survive that step.
    EXPECT_EQ(model.toRelation().name, QStringLiteral("Gate 2"));

    // The gateway fixture has a numeric id of 5 and a gatewayId of GW-0005; the entity's id is
    // expected to be the gatewayId string.
    const GatewaySimple gateway = GatewaySimple::fromDTO(GatewaySimpleApiDTO::fromJson(jsonObject(test::kGatewayJson)));
    EXPECT_EQ(gateway.id, QStringLiteral("GW-0005"));
    EXPECT_EQ(gateway.controlBoardModel.externalCode, QStringLiteral("12.3"));
}

TEST(EntitiesTest, MemoryFromApiRecordWithOwnerRemotesAndButtons)
{
    const Memory memory = Memory::fromDTO(MemoryApiDTO::fromJson(jsonObject(test::memoryJson())));
    EXPECT_EQ(memory.id, 11);
    EXPECT_EQ(memory.name, QStringLiteral("Garage"));
    EXPECT_EQ(memory.address, QStringLiteral("Via Po 2"));
    EXPECT_EQ(memory.memoryType.id, 1);
    EXPECT_EQ(memory.memoryType.size, 30);
    EXPECT_EQ(memory.memoryType.type, QStringLiteral("M30"));
    EXPECT_EQ(memory.user.id, 3);
    EXPECT_EQ(memory.user.email, QStringLiteral("ada@example.com"));
    // The role comes from kUserJson, the full user record, which says administrator; the user
    // relation inside entries says technician, so mixing up the two fixtures shows here.
    EXPECT_EQ(memory.user.role, Role::administrator);
    EXPECT_TRUE(memory.user.hasCloud);
    EXPECT_EQ(memory.user.updatedAt, utc(5, 2, 9, 30, 0, 250));
    EXPECT_TRUE(memory.isBlocked);
    EXPECT_FALSE(memory.isDeleted);
    // remotes and remoteButtons are optionals, so ASSERT stops the test before an empty one is
    // dereferenced.
    ASSERT_TRUE(memory.remotes.has_value());
    ASSERT_EQ(memory.remotes->size(), 1);
    const Remote &remote = memory.remotes->at(0);
    EXPECT_EQ(remote.id, 40);
    EXPECT_EQ(remote.code, QStringLiteral("1193046"));
    EXPECT_EQ(remote.counter, QStringLiteral("513"));
    EXPECT_EQ(remote.type, RemoteType::physical);
    ASSERT_TRUE(remote.remoteButtons.has_value());
    EXPECT_EQ(remote.remoteButtons->at(0).order, 1);
    EXPECT_EQ(remote.remoteButtons->at(0).channel, 2);
    EXPECT_EQ(remote.remoteButtons->at(0).id, 70);

    // A JSON null for remotes or address must map to an empty optional, which is distinct from an
    // empty list or an empty string.
    QJsonObject withoutRemotes = jsonObject(test::memoryJson());
    withoutRemotes["remotes"] = QJsonValue::Null;
    withoutRemotes["address"] = QJsonValue::Null;
    const Memory bare = Memory::fromDTO(MemoryApiDTO::fromJson(withoutRemotes));
    EXPECT_FALSE(bare.remotes.has_value());
    EXPECT_FALSE(bare.address.has_value());

    const MemorySimple simple =
        MemorySimple::fromDTO(MemorySimpleApiDTO::fromJson(jsonObject(test::memorySimpleJson())));
    EXPECT_EQ(simple.id, 11);
    // The simple memory fixture sends address as null.
    EXPECT_FALSE(simple.address.has_value());
    EXPECT_EQ(simple.memoryType.size, 30);
}

TEST(EntitiesTest, CopiesKeepWhatIsNotGivenAndClearWhatIsGivenAsNone)
{
    const Memory memory = Memory::fromDTO(MemoryApiDTO::fromJson(jsonObject(test::memoryJson())));
    const Memory same = memory.copyWith();
    EXPECT_EQ(same.address, memory.address);
    EXPECT_EQ(same.remotes, memory.remotes);
    EXPECT_EQ(same.name, memory.name);
    EXPECT_EQ(same.isBlocked, memory.isBlocked);

    // Passing std::optional<T>() explicitly sets the field to empty, which differs from leaving
    // the override out; isBlocked shows that a plain value given in the same call also replaces
    // the field.
    const Memory cleared = memory.copyWith(
        {.address = std::optional<QString>(), .isBlocked = false, .remotes = std::optional<QList<Remote>>()});
    EXPECT_FALSE(cleared.address.has_value());
    EXPECT_FALSE(cleared.remotes.has_value());
    EXPECT_FALSE(cleared.isBlocked);
    EXPECT_EQ(cleared.name, memory.name);
    EXPECT_EQ(cleared.id, memory.id);

    const Remote remote = memory.remotes->at(0);
    // The same rule holds for Remote: the id given as empty is cleared and the name Red replaces
    // Blue, while code, counter and buttons are kept.
    const Remote renamed = remote.copyWith({.id = std::optional<qint64>(), .name = QStringLiteral("Red")});
    EXPECT_FALSE(renamed.id.has_value());
    EXPECT_EQ(renamed.name, QStringLiteral("Red"));
    EXPECT_EQ(renamed.code, remote.code);
    EXPECT_EQ(renamed.counter, remote.counter);
    EXPECT_EQ(renamed.remoteButtons, remote.remoteButtons);

    const RemoteButton button = remote.remoteButtons->at(0);
    // Only channel moves; order and id stay as they were.
    const RemoteButton moved = button.copyWith({.channel = 4});
    EXPECT_EQ(moved.channel, 4);
    EXPECT_EQ(moved.order, button.order);
    EXPECT_EQ(moved.id, button.id);
}

TEST(EntitiesTest, ValueEqualityOfRemotesButtonsAndFiles)
{
    // A brace-initialized RemoteButton whose first field is std::nullopt still compares equal to
    // one, so equality ignores that first field.
    const RemoteButton one{1, 1, 1, {}, {}};
    const RemoteButton two{2, 2, 2, {}, {}};
    Remote a{1, "A", "123", "5", RemoteType::physical, QList<RemoteButton>{one, two}, {}, {}, {}};
    Remote b{9, "B", "123", std::nullopt, RemoteType::virtual_, QList<RemoteButton>{one, two}, {}, {}, {}};
    // a and b differ in their first field, name, counter and type, yet compare equal, so Remote
    // equality rests on the fields they share: code, the button list and the trailing defaults.
    // Reordering the buttons or dropping the list makes them unequal.
    EXPECT_EQ(a, b);
    b.remoteButtons = QList<RemoteButton>{two, one};
    EXPECT_NE(a, b);
    b.remoteButtons.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ((RemoteButton{std::nullopt, 1, 1, {}, {}}), one);

    const FileSystemEntry file{std::nullopt, "boards/a", FileSystemEntryType::file};
    const FileSystemEntry folder{std::nullopt, "boards/a", FileSystemEntryType::directory};
    // The type takes part in FileSystemEntry equality while the id does not: an entry with id 7
    // equals one with no id.
    EXPECT_NE(file, folder);
    EXPECT_EQ(file, (FileSystemEntry{7, "boards/a", FileSystemEntryType::file}));
}

TEST(EntitiesTest, FileEntryNamesAndCopies)
{
    const struct {
        const char *path;
        FileSystemEntryType type;
        const char *name;
    } cases[] = {
        {"boards/a/fw_1.2.hex", FileSystemEntryType::file, "fw_1.2"},
        {"boards/a", FileSystemEntryType::directory, "a"},
        {"boards/a/", FileSystemEntryType::directory, "a"},
        {"boards/v1.2", FileSystemEntryType::directory, "v1.2"},
        {"fw", FileSystemEntryType::file, "fw"},
        {"boards/.hidden", FileSystemEntryType::file, ".hidden"},
    };
    // A file loses only its last extension (fw_1.2.hex gives fw_1.2), a directory keeps its dots
    // (v1.2), a trailing slash is ignored, and a leading dot is not taken as an extension (.hidden
    // stays whole). The path is streamed on failure to show which case broke.
    for (const auto &c : cases)
        EXPECT_EQ((FileSystemEntry{std::nullopt, c.path, c.type}.name()), QLatin1String(c.name)) << c.path;

    const FileSystemEntry entry =
        FileSystemEntry::fromDTO(FileSystemEntryApiDTO::fromJson(jsonObject(test::kFileJson)));
    EXPECT_EQ(entry.id, 2);
    EXPECT_EQ(entry.path, QStringLiteral("boards/a/fw_1.2.hex"));
    // Changing only the type keeps the id and the path.
    const FileSystemEntry moved = entry.copyWith({.type = FileSystemEntryType::directory});
    EXPECT_EQ(moved.id, 2);
    EXPECT_EQ(moved.path, entry.path);
    EXPECT_EQ(moved.type, FileSystemEntryType::directory);
}

TEST(EntitiesTest, LocalRequestsCarryTheEntityValues)
{
    const ControlBoardEntry entry =
        ControlBoardEntry::fromDTO(ControlBoardEntryApiDTO::fromJson(jsonObject(test::entryJson())));
    // The create request carries the name, the address, the model's externalCode, the
    // configuration text and the firmware version, with no id; the update request carries only id,
    // name and address.
    EXPECT_EQ(entry.toCreateDbRequest(),
              (CreateControlBoardEntryDbRequest{"Villa gate", "Via Roma 1", "12.3", entry.configuration, "3.1"}));
    EXPECT_EQ(entry.toUpdateDbRequest(), (UpdateControlBoardEntryDbRequest{21, "Villa gate", "Via Roma 1"}));

    const Memory memory = Memory::fromDTO(MemoryApiDTO::fromJson(jsonObject(test::memoryJson())));
    // The memory create request takes the memoryType id 1 and the user id 3 instead of the nested
    // records; clearing the address yields nullopt in the update request.
    EXPECT_EQ(memory.toCreateDbRequest(), (CreateMemoryDbRequest{"Garage", QStringLiteral("Via Po 2"), 1, 3, true}));
    EXPECT_EQ(memory.copyWith({.address = std::optional<QString>()}).toUpdateDbRequest(),
              (UpdateMemoryDbRequest{11, "Garage", std::nullopt, 1, true}));

    const Remote remote = memory.remotes->at(0);
    EXPECT_EQ(remote.toCreateDbRequest(), (CreateRemoteDbRequest{"Blue", "1193046", "513", RemoteType::physical}));
    Remote withoutCounter = remote;
    withoutCounter.counter.reset();
    // A missing counter becomes an empty but non-null QString in the create request, and the same
    // empty string in the update request.
    const CreateRemoteDbRequest create = withoutCounter.toCreateDbRequest();
    EXPECT_EQ(create.counter, QStringLiteral(""));
    EXPECT_FALSE(create.counter.isNull());
    EXPECT_EQ(withoutCounter.toUpdateDbRequest(),
              (UpdateRemoteDbRequest{40, "Blue", "1193046", "", RemoteType::physical}));
    // A button's create request needs the remote id and the memory id passed in, here 40 and 11.
    EXPECT_EQ(remote.remoteButtons->at(0).toCreateDbRequest(40, 11), (CreateRemoteButtonDbRequest{1, 2, 40, 11}));

    // Never saved: no update request, with the message the services show.
    ControlBoardEntry unsaved = entry;
    unsaved.id.reset();
    // A null message means the builder must not throw; otherwise it must throw DbNotFoundFailure
    // with exactly that text. ADD_FAILURE is reached only when nothing was thrown, and an
    // exception of any other type escapes the loop and fails the test. ControlBoardEntry's message
    // names its type, while Memory and Remote share a generic one.
    const struct {
        std::function<void()> build;
        const char *message;
    } cases[] = {
        {[&] { unsaved.toUpdateDbRequest(); }, "ControlBoardEntry id cannot be null for update."},
        {[&] { memory.copyWith().toUpdateDbRequest(); }, nullptr},
        {[&] {
             Memory fresh = memory;
             fresh.id.reset();
             fresh.toUpdateDbRequest();
         },
         "Cannot create update request without an ID"},
        {[&] { remote.copyWith({.id = std::optional<qint64>()}).toUpdateDbRequest(); },
         "Cannot create update request without an ID"},
    };
    for (const auto &c : cases) {
        if (!c.message) {
            EXPECT_NO_THROW(c.build());
            continue;
        }
        try {
            c.build();
            ADD_FAILURE() << c.message;
        } catch (const DbNotFoundFailure &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

} // namespace
} // namespace kelvora
