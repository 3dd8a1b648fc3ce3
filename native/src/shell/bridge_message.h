#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pimlet::shell {

// A command's reply as it travels back to the page: the value or the error text.
using BridgeResult = std::expected<nlohmann::ordered_json, std::string>;

// One call from a page: {cmd: string, args: object (or absent)}.
struct BridgeCall {
    std::string cmd;
    nlohmann::json args = nlohmann::json::object();
};

[[nodiscard]] std::expected<BridgeCall, std::string> parse_bridge_call(
    const nlohmann::json& message);

// {"ok": value} or {"err": text}: what the page's promise resolves to.
[[nodiscard]] nlohmann::ordered_json reply_envelope(const BridgeResult& result);

// The options a page may give a new window. Sizes are logical pixels.
struct WindowOptions {
    std::string label;
    std::string url;  // a page of the app, relative to its root: "index.html?window=settings"
    std::string title;
    int width = 800;
    int height = 600;
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool resizable = true;
    bool decorations = true;
    bool center = false;
    bool focus = true;
    bool visible = true;
    bool maximized = false;
    bool fullscreen = false;
    bool always_on_top = false;
};

// Reads the arguments of shell.window.create; errors name the offending key.
[[nodiscard]] std::expected<WindowOptions, std::string> parse_window_options(
    const nlohmann::json& args);

// `page` made absolute against the app's root ("pimlet://app/"), or an error for anything
// that is not a plain relative page address.
[[nodiscard]] std::expected<std::string, std::string> resolve_page_address(
    const std::string& app_root, const std::string& page);

}  // namespace pimlet::shell
