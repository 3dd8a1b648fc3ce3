#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pimlet {

// What a second launch asks of the running instance: always to raise the main window, and
// maybe to open a tab.
struct LaunchRequest {
    bool new_tab = false;
    std::string cwd;  // absolute; empty for the shell's usual start (the home folder)
    std::string
        activation_token;  // the desktop's startup token, so the raised window may take focus
};

// The directory a new tab asked for on the command line, made absolute against `current`
// and checked to be a directory, so the running instance gets a path it can use as it is.
[[nodiscard]] std::expected<std::string, std::string> resolve_tab_directory(
    std::string_view given, const std::filesystem::path& current);

// The desktop's token for the launch: Wayland's XDG_ACTIVATION_TOKEN, else X11's
// DESKTOP_STARTUP_ID; empty when launched from a terminal.
[[nodiscard]] std::string activation_token_from(const char* xdg_activation_token,
                                                const char* desktop_startup_id);

// One line of JSON, ending in a line feed.
[[nodiscard]] std::string encode_launch_request(const LaunchRequest& request);

[[nodiscard]] std::expected<LaunchRequest, std::string> decode_launch_request(
    std::string_view line);

}  // namespace pimlet
