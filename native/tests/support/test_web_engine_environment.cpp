/*
 * Checks that set_web_engine_environment fills in a missing variable but leaves one set from
 * outside alone, and that names_web_engine_setting recognises NAME=value entries for the table's
 * names. Both tests use the table's first entry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/web_engine_environment.h"

namespace pimlet {
namespace {

TEST(WebEngineEnvironment, SetsWhatIsMissingAndKeepsWhatWasSetFromOutside) {
    const std::string name(kWebEngineEnvironment[0].name);
    ::unsetenv(name.c_str());
    set_web_engine_environment();
    ASSERT_NE(std::getenv(name.c_str()), nullptr);
    EXPECT_EQ(std::getenv(name.c_str()), kWebEngineEnvironment[0].value);

    ::setenv(name.c_str(), "outside", 1);
    set_web_engine_environment();
    EXPECT_STREQ(std::getenv(name.c_str()), "outside");
    ::unsetenv(name.c_str());
}

TEST(WebEngineEnvironment, NamesOnlyEntriesForItsOwnVariables) {
    // The whole name up to the equals sign must match: an empty value counts, but a bare name or a
    // longer name does not.
    const std::string name(kWebEngineEnvironment[0].name);
    EXPECT_TRUE(names_web_engine_setting(name + "=0"));
    EXPECT_TRUE(names_web_engine_setting(name + "="));
    EXPECT_FALSE(names_web_engine_setting(name));
    EXPECT_FALSE(names_web_engine_setting(name + "X=0"));
    EXPECT_FALSE(names_web_engine_setting("PATH=/bin"));
}

}  // namespace
}  // namespace pimlet
