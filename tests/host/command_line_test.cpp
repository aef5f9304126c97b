/*
 * Checks that commandLineArgumentsUtf8 drops the program name and returns the remaining arguments
 * in order, keeping valid UTF-8 unchanged and turning invalid arguments into empty strings at the
 * same position.
 */
#include <gtest/gtest.h>

#include "command_line.h"

namespace kelvora::host {
namespace {

TEST(CommandLineTest, ArgumentsAfterTheProgramNameKeepTheirBytesAndInvalidOnesBecomeEmpty)
{
    const struct {
        const char *name;
        std::vector<const char *> argv;
        std::vector<std::string> expected;
    } cases[] = {
        {"no arguments", {"kelvora"}, {}},
        {"letter, accented letter, encoded lone surrogate",
         {"kelvora", "a", "\xC3\xA9", "\xED\xA0\x80"},
         {"a", "\xC3\xA9", ""}},
        {"invalid byte between valid ones keeps positions",
         {"kelvora", "kelvora://email-confirmed", "\xFF", "b"},
         {"kelvora://email-confirmed", "", "b"}},
        {"truncated sequence", {"kelvora", "\xC3"}, {""}},
        {"empty argument", {"kelvora", ""}, {""}},
    };
    for (const auto &c : cases) {
        // Labels any failing expectation with the case name, because all cases share one
        // assertion.
        SCOPED_TRACE(c.name);
        // Passes argc from the vector size, so argv holds no terminating null entry.
        EXPECT_EQ(commandLineArgumentsUtf8(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
}

} // namespace
} // namespace kelvora::host
