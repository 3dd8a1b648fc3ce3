/*
 * Checks how events are turned into JSON text that can be placed inside a script. Payloads must
 * come back unchanged when parsed, the two Unicode line separators must be escaped, and bytes that
 * are not UTF-8 must not make the conversion fail.
 */
#include "shell/event_script.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(EventScript, CarriesTheEventNameAndPayloadUnchanged) {
    const std::vector<nlohmann::json> payloads = {
        {{"id", "0b8f"}, {"data", "hi\r\n"}},
        "tab_3",
        nullptr,
        {{"id", "x"}, {"exitCode", 3}},
        {{"data", "quote \" backslash \\ </script> ${x} `tick`"}},
        {{"data", "\x1b[31mred\x1b[0m\u0007"}},
        {{"data", "emoji 🐚 and ünïcödé"}},
    };
    // Compares parsed values and not text, so any escaping is acceptable that still yields the
    // same payload.
    for (const auto& payload : payloads) {
        const auto detail = nlohmann::json::parse(event_detail_json("pty-output", payload));
        EXPECT_EQ(detail["event"], "pty-output");
        EXPECT_EQ(detail["payload"], payload);
    }
}

TEST(EventScript, LineAndParagraphSeparatorsAreEscapedForTheScriptParser) {
    // Other characters starting with the same byte (the euro sign is E2 82 AC) stay as they are.
    for (const std::string text :
         {"a\u2028b\u2029c", "\u2028\u2029\u2028", "\u20ac\u2028\u20ac\u2029\u20ac"}) {
        const auto script = json_for_script({{"data", text}});
        EXPECT_EQ(script.find("\u2028"), std::string::npos) << text;
        EXPECT_EQ(script.find("\u2029"), std::string::npos) << text;
        // The doubled backslash searches for the written-out escape, six plain characters, which
        // the parser turns back into the separator on the next line.
        EXPECT_NE(script.find("\\u2028"), std::string::npos) << text;
        EXPECT_EQ(nlohmann::json::parse(script)["data"], text);
    }
}

TEST(EventScript, JsonTextIsWhatTheJsonLibraryWritesForEveryAsciiCharacter) {
    std::string every_ascii;
    // Starts at 0, so the string also holds a NUL and every control character, the ones that JSON
    // requires to be escaped.
    for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
    const std::vector<nlohmann::json> values = {
        every_ascii,
        {{"id", "a\"b\\c"}, {"data", every_ascii}, {"n", 3}, {"list", {1, "x\ty", nullptr}}},
        {{"data", "mixed \x01 ascii and \u00e9 accents"}},
        nlohmann::json::object(),
        nlohmann::json::array(),
        "",
    };
    for (const auto& value : values)
        EXPECT_EQ(json_for_script(value), value.dump()) << value.dump();
}

TEST(EventScript, InvalidUtf8BecomesReplacementCharacters) {
    // Each of the two bad bytes gets its own U+FFFD. With its default settings the library's
    // dump() would throw on them instead.
    const auto detail = event_detail_json("pty-output", {{"data", std::string("ok\xff\xfe")}});
    EXPECT_EQ(nlohmann::json::parse(detail)["payload"]["data"], "ok\uFFFD\uFFFD");
}

}  // namespace
}  // namespace pimlet::shell
