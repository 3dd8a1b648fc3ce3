#include <gtest/gtest.h>

#include "main/services/url_opener.h"
#include "process_test_support.h"

namespace pimlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// xdg-open would start a browser; a stand-in first on PATH records each argument it was given
// on a line of its own, so the test sees exactly what reached it.
class OpenUrlWithStandInXdgOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::write_executable(
            bin_.path() / "xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log_.string() +
                "'\nexit 3\n");
    }
    [[nodiscard]] std::string opened() const {
        return std::filesystem::exists(log_) ? testing::read_file(log_) : "";
    }

    TempDir bin_;
    std::filesystem::path log_ = bin_.path() / "opened.log";
    ScopedEnv path_{"PATH", bin_.path().string()};
};

TEST_F(OpenUrlWithStandInXdgOpen, HandsHttpAndHttpsAddressesToXdgOpenAsOneArgument) {
    const std::string_view urls[] = {
        "http://localhost:3000",
        "https://example.com/a?b=c&d='e'#f",
        "HTTP://127.0.0.1:8080/$(id);`id`|cat>x",
        "hTtPs://[::1]:5173/caf\u00e9",
    };
    std::string expected;
    for (std::string_view url : urls) {
        // xdg-open's own exit status (3 here) does not matter.
        auto result = open_url(url);
        EXPECT_TRUE(result.has_value()) << url << ": " << (result ? "" : result.error());
        expected += std::string(url) + "\n";
    }
    EXPECT_EQ(opened(), expected);
}

TEST_F(OpenUrlWithStandInXdgOpen, RefusesEverythingElseAndStartsNothing) {
    const std::string_view refused[] = {
        "",
        "http://",
        "https://",
        "http:/localhost",
        "localhost:3000",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "mailto:someone@example.com",
        "-h",
        "--manual",
        " http://localhost:3000",
        "http://localhost:3000 --help",
        "http://localhost:3000\n",
        "http://local\thost",
        std::string_view("http://local\0host", 17),
        "http://localhost\x7f",
        "http://localhost\xc2\x9b"
        "31m",
    };
    for (std::string_view url : refused) {
        EXPECT_FALSE(is_openable_url(url)) << url;
        auto result = open_url(url);
        ASSERT_FALSE(result.has_value()) << url;
        EXPECT_EQ(result.error(), "open_url accepts only http and https addresses") << url;
    }
    EXPECT_EQ(opened(), "");
}

TEST(OpenUrl, AnXdgOpenThatCannotStartFailsWithTheSystemsText) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());

    auto result = open_url("http://localhost:3000");

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pimlet
