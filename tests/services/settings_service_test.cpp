/*
 * Tests how the settings service keeps the remotes default configuration, an int-to-int map stored
 * as JSON text under REMOTES_CONFIGURATION. A read with nothing stored returns the built-in map
 * and writes nothing. An update merges the given entries over the built-ins and stores the result.
 * A stored map is read back exactly as written, and any text of the wrong shape throws
 * InvalidRemotesConfigurationFailure.
 */
#include <gtest/gtest.h>

#include "core/exceptions/failures/local_data_failures.h"
#include "support/run_task.h"
#include "support/settings_test.h"

namespace kelvora {
namespace {

using test::runTask;

class SettingsServiceTest : public test::SettingsTest {
protected:
    // Returns the raw stored text, or nullopt when nothing has been written.
    std::optional<QString> stored() const { return runTask(storage().readValue("REMOTES_CONFIGURATION")); }
};

TEST_F(SettingsServiceTest, BuiltInDefaultsUntilTheUserChangesThem)
{
    const QMap<int, int> builtIn{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    EXPECT_EQ(runTask(settings().getRemotesDefaultConfiguration()), builtIn);
    EXPECT_FALSE(stored().has_value()) << "reading writes nothing";

    // The cases share one store and run in order. The second case shows key 1 back at 1, so an
    // update merges over the built-ins, not over the previously stored map.
    const struct {
        QMap<int, int> given;
        const char *stored;
        QMap<int, int> read;
    } cases[] = {
        {{{1, 3}}, R"({"1":"3","2":"2","3":"3","4":"4"})", {{1, 3}, {2, 2}, {3, 3}, {4, 4}}},
        {{{5, 2}}, R"({"1":"1","2":"2","3":"3","4":"4","5":"2"})", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 2}}},
        {{{10, 1}, {9, 4}},
         R"({"1":"1","2":"2","3":"3","4":"4","9":"4","10":"1"})",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}, {10, 1}}},
        {{}, R"({"1":"1","2":"2","3":"3","4":"4"})", builtIn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        runTask(settings().updateRemotesDefaultConfiguration(c.given));
        // Keys are stored in numeric order ("9" before "10") and values are written as strings.
        EXPECT_EQ(stored(), std::optional<QString>(c.stored));
        EXPECT_EQ(runTask(settings().getRemotesDefaultConfiguration()), c.read);
    }

    // Logout erases the store, and the built-in map is back.
    runTask(storage().deleteAll());
    EXPECT_EQ(runTask(settings().getRemotesDefaultConfiguration()), builtIn);
}

TEST_F(SettingsServiceTest, StoredMapIsReadAsItIs)
{
    runTask(storage().writeValue("REMOTES_CONFIGURATION", R"({"1":"3"})"));
    // A stored map is not merged with the built-ins: {"1":"3"} reads as {1:3} alone, and "{}"
    // reads as an empty map.
    EXPECT_EQ(runTask(settings().getRemotesDefaultConfiguration()), (QMap<int, int>{{1, 3}}));
    runTask(storage().writeValue("REMOTES_CONFIGURATION", "{}"));
    EXPECT_TRUE(runTask(settings().getRemotesDefaultConfiguration()).isEmpty());

    // Each text breaks the expected shape: a numeric value, a non-numeric key, a non-numeric or
    // null value, a top-level array, and text that is not JSON.
    for (const char *text : {R"({"1":1})", R"({"a":"1"})", R"({"1":"one"})", R"({"1":null})", "[]", "not json"}) {
        SCOPED_TRACE(text);
        runTask(storage().writeValue("REMOTES_CONFIGURATION", text));
        EXPECT_THROW(runTask(settings().getRemotesDefaultConfiguration()), InvalidRemotesConfigurationFailure);
    }
    // Saving from the settings screen repairs it.
    runTask(settings().updateRemotesDefaultConfiguration({{2, 1}}));
    // The update ignores the broken stored text and merges {2:1} over the built-ins.
    EXPECT_EQ(runTask(settings().getRemotesDefaultConfiguration()), (QMap<int, int>{{1, 1}, {2, 1}, {3, 3}, {4, 4}}));
}

} // namespace
} // namespace kelvora
