/*
 * Checks that each offline repository's static toRow turns a record parsed from fixture JSON into
 * a row that carries only server-side columns. Each test parses JSON with the DTO's fromJson,
 * passes the result to toRow, and inspects which columns are present and what they hold.
 * expectServerColumns holds the check shared by every row type: local id, local timestamps and the
 * export flag stay unset, while the server id and document id are set. The memory type, remote and
 * button records are taken from the parsed memory's nested fields rather than from their own JSON.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

#include "core/database/tables/row_records.h"
#include "models/api/dto/control_board_entry_api_dto.h"
#include "models/api/dto/control_board_model_api_dto.h"
#include "models/api/dto/gateway_relation_api_dto.h"
#include "models/api/dto/memory_api_dto.h"
#include "models/api/dto/user_api_dto.h"
#include "models/record_fixtures.h"
#include "repositories/control_board_entry_repository/control_board_entry_offline_repository.h"
#include "repositories/control_board_model_repository/control_board_model_offline_repository.h"
#include "repositories/gateway_repository/gateway_offline_repository.h"
#include "repositories/memory_repository/memory_offline_repository.h"
#include "repositories/memory_type_repository/memory_type_offline_repository.h"
#include "repositories/remote_button_repository/remote_button_repository.h"
#include "repositories/remote_repository/remote_offline_repository.h"
#include "repositories/user_repository/user_offline_repository.h"

namespace kelvora {
namespace {

using test::jsonObject;

// Builds a UTC time in a fixed year, so the expected server dates compare equal however the
// machine's local time zone is set. Minutes and milliseconds default to zero.
QDateTime utc(int month, int day, int hour, int minute = 0, int ms = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute, 0, ms), QTimeZone::utc());
}

// Server columns of a received record: ids and dates present, local ones absent.
template <class Row> void expectServerColumns(const Row &row, qint64 id, const QString &documentId, bool dates = true)
{
    // present() separates a column that is not written from one written with a value. The remote's
    // counter below shows a present column whose value is an empty optional.
    EXPECT_FALSE(row.id.present());
    EXPECT_FALSE(row.createdAtLocal.present());
    EXPECT_FALSE(row.updatedAtLocal.present());
    EXPECT_FALSE(row.toExport.present());
    // ASSERT rather than EXPECT, so value() is never read from an absent column.
    ASSERT_TRUE(row.serverId.present());
    EXPECT_EQ(row.serverId.value(), id);
    ASSERT_TRUE(row.serverDocumentId.present());
    EXPECT_EQ(row.serverDocumentId.value(), documentId);
    // With dates false, as for the model fixture, both server dates must be absent rather than
    // present.
    EXPECT_EQ(row.createdAtServer.present(), dates);
    EXPECT_EQ(row.updatedAtServer.present(), dates);
}

TEST(RecordsToRowsTest, BoardEntryModelGatewayAndUser)
{
    const ControlBoardEntryCompanion entry =
        ControlBoardEntryOfflineRepository::toRow(ControlBoardEntryApiDTO::fromJson(jsonObject(test::entryJson())));
    expectServerColumns(entry, 21, "e21");
    // Expected dates go through ServerTime::fromDateTime, so the comparison is between two
    // ServerTime values and not QDateTime.
    EXPECT_EQ(entry.createdAtServer.value(), ServerTime::fromDateTime(utc(5, 1, 8)));
    EXPECT_EQ(entry.updatedAtServer.value(), ServerTime::fromDateTime(utc(6, 1, 8)));
    EXPECT_EQ(entry.isDeleted.value(), false);
    EXPECT_EQ(entry.name.value(), QStringLiteral("Villa gate"));
    EXPECT_EQ(entry.address.value(), QStringLiteral("Via Roma 1"));
    // The configuration is stored as compact JSON text with its keys in this order and a null
    // member kept as null.
    EXPECT_EQ(entry.configuration.value(), QStringLiteral(R"({"parameters":["0a","ff"],"parametersM2":null})"));
    EXPECT_EQ(entry.firmwareVersion.value(), QStringLiteral("3.1"));

    const ControlBoardModelApiDTO model = ControlBoardModelApiDTO::fromJson(jsonObject(test::modelJson()));
    const ControlBoardModelCompanion modelRow = ControlBoardModelOfflineRepository::toRow(model);
    // The model record has no server dates, and its row leaves isDeleted unwritten.
    expectServerColumns(modelRow, 9, "m9", false);
    EXPECT_FALSE(modelRow.isDeleted.present());
    EXPECT_EQ(modelRow.externalCode.value(), QStringLiteral("12.3"));
    EXPECT_EQ(modelRow.name.value(), QStringLiteral("Gate 2"));
    // Compact text that reads back to the same settings.
    const QString settings = modelRow.settings.value();
    // No newline and no space after a key's colon shows the text was written in compact form, not
    // indented.
    EXPECT_FALSE(settings.contains(QStringLiteral("\n")));
    EXPECT_FALSE(settings.contains(QStringLiteral("\": ")));
    // Parsing the stored text again must give settings equal to the ones parsed from the record.
    EXPECT_EQ(ControlBoardModelSettingsApiDTO::fromJson(jsonObject(settings.toUtf8())), model.fields().settings);

    const GatewaysCompanion gateway =
        GatewayOfflineRepository::toRow(GatewayRelationApiDTO::fromJson(jsonObject(test::kGatewayJson)));
    expectServerColumns(gateway, 5, "g5");
    EXPECT_EQ(gateway.gatewayId.value(), QStringLiteral("GW-0005"));
    ASSERT_TRUE(gateway.controlBoardModel.present());
    // The column holds an optional id, so an empty optional would also count as present.
    EXPECT_EQ(gateway.controlBoardModel.value(), std::optional<qint64>(9)) << "the server's model id";
    EXPECT_FALSE(gateway.isDeleted.present());

    QJsonObject userJson = jsonObject(test::kUserJson);
    // The username in the JSON is changed, yet the row's username still matches the email, so
    // toRow does not copy the JSON username into that column.
    userJson["username"] = QStringLiteral("someone-else");
    const UserCompanion user = UserOfflineRepository::toRow(UserApiDTO::fromJson(userJson));
    expectServerColumns(user, 3, "u3");
    EXPECT_EQ(user.username.value(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(user.email.value(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(user.role.value(), Role::administrator);
    EXPECT_TRUE(user.active.value());
    EXPECT_TRUE(user.hasCloud.value());
    EXPECT_FALSE(user.isDeleted.present());
}

TEST(RecordsToRowsTest, MemoryTypeRemoteAndButton)
{
    const MemoryApiDTO memory = MemoryApiDTO::fromJson(jsonObject(test::memoryJson()));
    const MemoryCompanion memoryRow = MemoryOfflineRepository::toRow(memory);
    expectServerColumns(memoryRow, 11, "mem11");
    EXPECT_EQ(memoryRow.name.value(), QStringLiteral("Garage"));
    EXPECT_EQ(memoryRow.address.value(), QStringLiteral("Via Po 2"));
    EXPECT_TRUE(memoryRow.isBlocked.value());
    // The record's deleted flag is the row's, on insert as on update.
    ASSERT_TRUE(memoryRow.isDeleted.present());
    EXPECT_FALSE(memoryRow.isDeleted.value());
    // toRow leaves the memory type and user links unwritten.
    EXPECT_FALSE(memoryRow.memoryType.present());
    EXPECT_FALSE(memoryRow.user.present());

    // No address keeps the stored one: the column is not written at all.
    QJsonObject withoutAddress = jsonObject(test::memoryJson());
    // An explicit null address, rather than a removed key, is the case checked here.
    withoutAddress["address"] = QJsonValue::Null;
    EXPECT_FALSE(MemoryOfflineRepository::toRow(MemoryApiDTO::fromJson(withoutAddress)).address.present());

    // The memory type comes from the parsed memory's fields, with no JSON of its own.
    const MemoryTypeCompanion type = MemoryTypeOfflineRepository::toRow(memory.fields().memoryType);
    expectServerColumns(type, 1, "t1");
    EXPECT_EQ(type.size.value(), 30);
    EXPECT_EQ(type.type.value(), QStringLiteral("M30"));

    // remotes is accessed through ->, and at(0) relies on the fixture having at least one remote.
    const RemoteApiDTO &remote = memory.fields().remotes->at(0);
    const RemoteCompanion remoteRow = RemoteOfflineRepository::toRow(remote);
    expectServerColumns(remoteRow, 40, "r40");
    // Code and counter are both stored as decimal text.
    EXPECT_EQ(remoteRow.code.value(), QStringLiteral("1193046"));
    EXPECT_EQ(remoteRow.counter.value(), QStringLiteral("513"));
    EXPECT_EQ(remoteRow.type.value(), QStringLiteral("physical"));
    QJsonObject noCounter = jsonObject(test::remoteJson());
    // Unlike the null address, a missing counter still writes the column, with an empty value.
    noCounter.remove("counter");
    const RemoteCompanion withoutCounter = RemoteOfflineRepository::toRow(RemoteApiDTO::fromJson(noCounter));
    ASSERT_TRUE(withoutCounter.counter.present());
    EXPECT_FALSE(withoutCounter.counter.value().has_value());

    const RemoteButtonCompanion button = RemoteButtonRepository::toRow(remote.fields().remoteButtons->at(0));
    expectServerColumns(button, 70, "b70");
    EXPECT_EQ(button.order.value(), 1);
    EXPECT_EQ(button.channel.value(), 2);
    // The button's remote and memory links are not written by toRow.
    EXPECT_FALSE(button.remote.present());
    EXPECT_FALSE(button.memory.present());
}

} // namespace
} // namespace kelvora
