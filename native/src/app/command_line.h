#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pimlet {

enum class LaunchAction { run, help, version };

struct LaunchOptions {
    LaunchAction action = LaunchAction::run;
    bool automation = false;  // a separate instance that WebKitWebDriver drives
    bool new_tab = false;     // ask the running instance (or this one) for a tab
    std::optional<std::string> cwd = std::nullopt;  // the new tab's directory, as given
};

// Reads the arguments after the program name. An error names the offending argument; the
// caller prints it with the usage and exits with status 2.
[[nodiscard]] std::expected<LaunchOptions, std::string> parse_command_line(
    std::span<const std::string_view> arguments);

[[nodiscard]] std::string usage_text();

}  // namespace pimlet
