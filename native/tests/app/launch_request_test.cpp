/*
 * Launch requests are encoded to one line of JSON and decoded again, and each field must come back
 * as it was. Lines that are not a request must be refused with an error that says what is wrong.
 * The other tests cover two values a request carries: resolve_tab_directory yields the absolute
 * path that decode_launch_request insists on, and activation_token_from picks one of two tokens.
 */
#include "app/launch_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "scoped_fixtures.h"

namespace pimlet {
namespace {

TEST(LaunchRequest, ComesThroughItsOwnLineUnchanged) {
    // The first request has an empty cwd, which must survive although it is no absolute path. The
    // third puts quotes and a line feed into the path, so the encoder has to escape them.
    const LaunchRequest requests[] = {
        {},
        {.new_tab = true,
         .cwd = "/tmp",
         .activation_token = "gnome-shell/Pimlet/1234-0-host_TIME42"},
        {.new_tab = true, .cwd = "/home/ada/a \"quoted\"\nname", .activation_token = ""},
    };
    for (const auto& request : requests) {
        const std::string line = encode_launch_request(request);
        // This must hold before the next check: for an empty line, size() - 1 wraps round to npos,
        // which is also what find returns when there is no line feed, and the two would compare
        // equal.
        ASSERT_TRUE(line.ends_with('\n'));
        // The line feed ends the message, so none may hide inside it.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        const auto decoded = decode_launch_request(line);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->new_tab, request.new_tab);
        EXPECT_EQ(decoded->cwd, request.cwd);
        EXPECT_EQ(decoded->activation_token, request.activation_token);
    }
}

TEST(LaunchRequest, RefusesLinesThatAreNotARequest) {
    // Text that does not parse, such as the empty line or the object cut short, gets the same
    // error as valid JSON of another kind, such as [1,2].
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "a launch request is a JSON object"},
        {"[1,2]", "a launch request is a JSON object"},
        {"{\"new_tab\":", "a launch request is a JSON object"},
        {"{\"new_tab\":\"yes\"}", "\"new_tab\" is not a boolean"},
        {"{\"cwd\":7}", "\"cwd\" is not a string"},
        {"{\"activation_token\":null}", "\"activation_token\" is not a string"},
        {"{\"new_tab\":true,\"cwd\":\"relative/dir\"}", "\"cwd\" is not an absolute path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto decoded = decode_launch_request(c.line);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_TRUE(decoded.error().starts_with(c.error)) << decoded.error();
    }
}

TEST(LaunchRequest, AFieldLeftOutKeepsItsDefault) {
    // There is no closing line feed here, unlike in what encode_launch_request writes; the decoder
    // takes a line with or without it.
    const auto decoded = decode_launch_request("{}");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->new_tab);
    EXPECT_EQ(decoded->cwd, "");
}

TEST(ResolveTabDirectory, MakesTheDirectoryAbsoluteAndRefusesWhatIsNoDirectory) {
    testing::TempDir root;
    std::filesystem::create_directories(root.path() / "work" / "src");
    // The unnamed stream is destroyed at the end of the statement, so the file is closed before
    // the cases run.
    std::ofstream(root.path() / "notes.txt") << "x";
    std::filesystem::create_directory_symlink(root.path() / "work", root.path() / "link");
    // Resolved paths have their links followed, so the expected ones must start from the canonical
    // root; otherwise the test would fail wherever the temporary directory itself lies behind a
    // link.
    const auto real_root = std::filesystem::canonical(root.path());
    const struct {
        const char* name;
        std::string given;
        std::string expected;  // empty: an error
        // The loop branches on this and not on an empty `expected`, so a row for a refusal has to
        // set it.
        const char* error = nullptr;
    } cases[] = {
        {"relative to the launch's directory", "work/src", (real_root / "work" / "src").string()},
        {"dots are resolved", "work/src/../..", real_root.string()},
        {"absolute paths stay", "/tmp", std::filesystem::canonical("/tmp").string()},
        {"a link is followed", "link/src", (real_root / "work" / "src").string()},
        {"a missing directory is refused", "gone", "", "--cwd gone: "},
        {"a file is refused", "notes.txt", "", "--cwd notes.txt: not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the base for relative paths. "link/src" becomes root/link/src
        // and, once the link is followed, real_root/work/src; "work/src/../.." climbs two levels
        // and ends at real_root.
        const auto resolved = resolve_tab_directory(c.given, root.path());
        if (c.error != nullptr) {
            ASSERT_FALSE(resolved.has_value()) << *resolved;
            EXPECT_TRUE(resolved.error().starts_with(c.error)) << resolved.error();
        } else {
            ASSERT_TRUE(resolved.has_value()) << resolved.error();
            EXPECT_EQ(*resolved, c.expected);
        }
    }
}

TEST(ActivationToken, PrefersWaylandsTokenOverTheX11StartupId) {
    EXPECT_EQ(activation_token_from("wayland-token", "x11-id_TIME1"), "wayland-token");
    // An empty first token counts as unset, just as null does. With both null the result is an
    // empty string.
    EXPECT_EQ(activation_token_from("", "x11-id_TIME1"), "x11-id_TIME1");
    EXPECT_EQ(activation_token_from(nullptr, "x11-id_TIME1"), "x11-id_TIME1");
    EXPECT_EQ(activation_token_from(nullptr, nullptr), "");
}

}  // namespace
}  // namespace pimlet
