/*
 * Checks the translation between JSON from the pages and the values the shell works with. Incoming
 * calls are parsed into a command with arguments, and results or errors are wrapped for the way
 * back. Options for a new window are read with defaults and with errors that name the faulty key,
 * and the page such a window asks for is resolved against the app's root address.
 */
#include "shell/bridge_message.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(ParseBridgeCall, AcceptsACommandWithOrWithoutArguments) {
    auto call = parse_bridge_call(
        nlohmann::json::parse(R"({"cmd":"write_terminal","args":{"id":"a","data":"x"}})"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->cmd, "write_terminal");
    EXPECT_EQ(call->args["data"], "x");
    // Missing arguments and null arguments both become an empty object, so code that handles a
    // command can look up keys without first checking the type.
    for (const char* text :
         {R"({"cmd":"scan_processes"})", R"({"cmd":"scan_processes","args":null})"}) {
        auto bare = parse_bridge_call(nlohmann::json::parse(text));
        ASSERT_TRUE(bare) << text;
        EXPECT_TRUE(bare->args.is_object() && bare->args.empty()) << text;
    }
}

TEST(ParseBridgeCall, RejectsMessagesThatAreNotCalls) {
    // The command must be a string and the arguments, when given, an object. An array or a string
    // as "args" rejects the whole call instead of being dropped.
    for (const char* text :
         {"null", "42", R"("create_terminal")", "[]", R"({"args":{}})", R"({"cmd":7})",
          R"({"cmd":"x","args":[1]})", R"({"cmd":"x","args":"a"})"}) {
        EXPECT_FALSE(parse_bridge_call(nlohmann::json::parse(text))) << text;
    }
}

TEST(ReplyEnvelope, WrapsResultsAndErrors) {
    // A result without a value still carries the "ok" key, with null. The key, not the value,
    // tells success from failure.
    EXPECT_EQ(reply_envelope(nlohmann::ordered_json(nullptr)).dump(), R"({"ok":null})");
    EXPECT_EQ(reply_envelope(nlohmann::ordered_json("abc")).dump(), R"({"ok":"abc"})");
    EXPECT_EQ(reply_envelope(std::unexpected(std::string("Terminal not found"))).dump(),
              R"({"err":"Terminal not found"})");
}

TEST(ParseWindowOptions, ReadsTheOptionsThePagesSend) {
    auto options = parse_window_options(nlohmann::json::parse(R"({
        "label":"settings","url":"index.html?window=settings","title":"Settings",
        "width":420,"height":480,"resizable":false,"center":true,"alwaysOnTop":true,
        "minWidth":300})"));
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->label, "settings");
    EXPECT_EQ(options->width, 420);
    EXPECT_EQ(options->height, 480);
    EXPECT_EQ(options->min_width, 300);
    // minHeight was not sent, so it stays empty, independent of minWidth, which was.
    EXPECT_FALSE(options->min_height);
    EXPECT_FALSE(options->resizable);
    EXPECT_TRUE(options->center);
    EXPECT_TRUE(options->always_on_top);
    // Neither decorations nor visible was sent; both default to true.
    EXPECT_TRUE(options->decorations);
    EXPECT_TRUE(options->visible);
}

TEST(ParseWindowOptions, ErrorsNameTheKey) {
    // Each row has one fault, and the other required keys are valid so that parsing gets as far as
    // the faulty one. An empty label counts as a missing one, and a negative height is refused
    // like a wrong type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"url":"index.html"})", "\"label\""},
        {R"({"label":"","url":"index.html"})", "\"label\""},
        {R"({"label":"x"})", "\"url\""},
        {R"({"label":"x","url":"i","width":"wide"})", "\"width\""},
        {R"({"label":"x","url":"i","height":-3})", "\"height\""},
        {R"({"label":"x","url":"i","resizable":"no"})", "\"resizable\""},
        {R"({"label":"x","url":"i","title":5})", "\"title\""},
    };
    for (const auto& [text, key] : cases) {
        auto options = parse_window_options(nlohmann::json::parse(text));
        ASSERT_FALSE(options) << text;
        EXPECT_NE(options.error().find(key), std::string::npos) << options.error();
        // The message also names the call, so that a page's author can tell which request failed.
        EXPECT_NE(options.error().find("shell.window.create"), std::string::npos)
            << options.error();
    }
}

TEST(ResolvePageAddress, AcceptsOnlyPagesOfTheApp) {
    const std::string root = "pimlet://app/";
    // A page with or without a leading slash gives the same address, but two slashes would name
    // another host and are refused. A colon inside the query is fine, as in cmd=a:b, while one
    // that ends a scheme is not. Climbing with ".." and line breaks are refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"index.html?window=settings", "pimlet://app/index.html?window=settings"},
        {"/index.html?window=overflow", "pimlet://app/index.html?window=overflow"},
        {"index.html?window=new-command&cmd=npm+run+dev",
         "pimlet://app/index.html?window=new-command&cmd=npm+run+dev"},
        {"index.html?window=new-command&cmd=a:b",
         "pimlet://app/index.html?window=new-command&cmd=a:b"},
        {"https://example.com/", std::nullopt},
        {"//example.com/x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"../index.html", std::nullopt},
        {"index.html\nx", std::nullopt},
    };
    for (const auto& [page, address] : cases) {
        const auto resolved = resolve_page_address(root, page);
        // The result is turned into an optional so that a refusal compares equal to the nullopt
        // rows.
        EXPECT_EQ(resolved ? std::optional(*resolved) : std::nullopt, address) << page;
    }
}

}  // namespace
}  // namespace pimlet::shell
