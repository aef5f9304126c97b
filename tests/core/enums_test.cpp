/*
 * Checks the enum helpers. enumToString gives the "Type.value" text and enumIndex the position in
 * declaration order. enumValue and enumFromValue convert to and from the bare value text, and
 * enumFromName reads an enumerator name. Parsing must match exactly, and any other text raises
 * EnumParseError.
 */
#include <gtest/gtest.h>

#include "core/enums/authentication_status.h"
#include "core/enums/button_direction.h"
#include "core/enums/connection_type.h"
#include "core/enums/custom_alert_type.h"
#include "core/enums/custom_fab_type.h"
#include "core/enums/data_type.h"
#include "core/enums/file_scope.h"
#include "core/enums/file_system_type.h"
#include "core/enums/remote_type.h"
#include "core/enums/role.h"
#include "core/presentation/bloc/detail/detail_state.h"

namespace kelvora {
namespace {

TEST(EnumsTest, TextFormsAndIndices)
{
    // Pairs each computed text and index with the expected ones. The DetailStatus rows leave both
    // texts empty, so only their indices are checked.
    struct Case {
        QString text;
        QString expected;
        int index;
        int expectedIndex;
    };
    // RemoteType::virtual_ carries a trailing underscore in C++, but its text form is expected to
    // drop it.
    const Case cases[] = {
        {enumToString(ConnectionType::internet), "ConnectionType.internet", enumIndex(ConnectionType::internet), 0},
        {enumToString(ConnectionType::bluetooth), "ConnectionType.bluetooth", enumIndex(ConnectionType::bluetooth), 1},
        {enumToString(RemoteType::virtual_), "RemoteType.virtual", enumIndex(RemoteType::virtual_), 0},
        {enumToString(RemoteType::physical), "RemoteType.physical", enumIndex(RemoteType::physical), 1},
        {enumToString(AuthenticationStatus::sessionExpired), "AuthenticationStatus.sessionExpired",
         enumIndex(AuthenticationStatus::sessionExpired), 3},
        {enumToString(Role::technician), "Role.technician", enumIndex(Role::technician), 1},
        {enumToString(FileScope::none), "FileScope.none", enumIndex(FileScope::none), 1},
        {enumToString(FileSystemEntryType::directory), "FileSystemEntryType.directory",
         enumIndex(FileSystemEntryType::directory), 1},
        {enumToString(DataType::byte), "DataType.byte", enumIndex(DataType::byte), 1},
        {enumToString(CustomFABType::small), "CustomFABType.small", enumIndex(CustomFABType::small), 1},
        {enumToString(ButtonDirection::horizontal), "ButtonDirection.horizontal",
         enumIndex(ButtonDirection::horizontal), 0},
        {enumToString(CustomAlertType::warning), "CustomAlertType.warning", enumIndex(CustomAlertType::warning), 0},
        {{}, {}, enumIndex(DetailStatus::success), 2},
        {{}, {}, enumIndex(DetailStatus::failure), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.text, c.expected);
        EXPECT_EQ(c.index, c.expectedIndex);
    }
    // Sorting remotes by the text form puts physical ones first.
    EXPECT_LT(enumToString(RemoteType::physical), enumToString(RemoteType::virtual_));
}

TEST(EnumsTest, ParsesValueTextsAndNamesExactly)
{
    // The value text of virtual_ is "virtual" without the underscore, and enumValue is expected to
    // give that same text back.
    EXPECT_EQ(enumFromValue<RemoteType>("virtual"), RemoteType::virtual_);
    EXPECT_EQ(enumFromValue<RemoteType>("physical"), RemoteType::physical);
    EXPECT_EQ(enumFromValue<DataType>("byte"), DataType::byte);
    EXPECT_EQ(enumFromValue<DataType>("word"), DataType::word);
    EXPECT_EQ(enumFromValue<Role>("administrator"), Role::administrator);
    EXPECT_EQ(enumFromValue<FileSystemEntryType>("directory"), FileSystemEntryType::directory);
    EXPECT_EQ(enumValue(RemoteType::virtual_), "virtual");
    EXPECT_EQ(enumValue(Role::technician), "technician");
    // enumFromName reads the enumerator name, such as "sessionExpired".
    EXPECT_EQ(enumFromName<FileScope>("firmware"), FileScope::firmware);
    EXPECT_EQ(enumFromName<AuthenticationStatus>("sessionExpired"), AuthenticationStatus::sessionExpired);

    // Each rejected text differs from "virtual" in one way: case, emptiness, a leading space, the
    // C++ spelling, or the qualified text that enumToString produces. So parsing neither folds
    // case, trims, nor accepts the text form.
    for (const char *bad : {"Virtual", "", " virtual", "virtual_", "RemoteType.virtual"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(enumFromValue<RemoteType>(bad), EnumParseError);
    }
    // Near misses for DataType: wrong case, a plural, and a word that is no value at all.
    for (const char *bad : {"Byte", "bytes", "int"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(enumFromValue<DataType>(bad), EnumParseError);
    }
    // enumFromName is case-sensitive as well.
    EXPECT_THROW(enumFromName<FileScope>("Firmware"), EnumParseError);
}

} // namespace
} // namespace kelvora
