/*
 * Turns untyped JSON from a page into checked C++ values, and results back into JSON. A call is
 * first split into a command and arguments; window arguments then go through small typed readers
 * that fill a WindowOptions over its defaults. The first problem found ends the parse with an
 * error text. Page addresses are checked separately, when they are joined to the app's root.
 */
#include "shell/bridge_message.h"

namespace pimlet::shell {
namespace {

constexpr const char* kCommand = "shell.window.create";

std::string argument_error(const char* key, const char* expected) {
    return std::string("invalid argument \"") + key + "\" for " + kCommand + ": expected " +
           expected;
}

// A null counts as absent, so an optional argument leaves `out` with the default it came in with.
// Only a required one turns absence into an error. An empty string is accepted here; the caller
// must refuse it where it matters.
std::expected<void, std::string> read_string(const nlohmann::json& args, const char* key,
                                             std::string& out, bool required) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        if (required) {
            return std::unexpected(std::string("missing argument \"") + key + "\" for " + kCommand);
        }
        return {};
    }
    if (!found->is_string()) return std::unexpected(argument_error(key, "a string"));
    out = found->get<std::string>();
    return {};
}

// Tells three outcomes apart: an error, an empty optional for an absent or null key, and a size.
std::expected<std::optional<int>, std::string> read_size(const nlohmann::json& args,
                                                         const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) return std::optional<int>{};
    if (!found->is_number()) return std::unexpected(argument_error(key, "a number"));
    const auto value = found->get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // check also comes before the conversion to int, which would be undefined for a double out of
    // range.
    if (!(value >= 1 && value <= 100000)) {
        return std::unexpected(argument_error(key, "a size from 1 to 100000"));
    }
    // Fractions are cut off, so 640.9 becomes 640. The lower limit of 1 means that the result
    // cannot become 0.
    return std::optional<int>(static_cast<int>(value));
}

// Accepts only true JSON booleans: 0, 1 or "true" are errors. An absent or null key keeps the
// default in `out`.
std::expected<void, std::string> read_flag(const nlohmann::json& args, const char* key, bool& out) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) return {};
    if (!found->is_boolean()) return std::unexpected(argument_error(key, "a boolean"));
    out = found->get<bool>();
    return {};
}

}  // namespace

// On success `args` is an object in each case, since an absent or null one leaves the empty object
// from BridgeCall's default. Command handlers can therefore look up keys without checking the type
// first. Whether the command exists is not decided here.
std::expected<BridgeCall, std::string> parse_bridge_call(const nlohmann::json& message) {
    if (!message.is_object()) return std::unexpected(std::string("message is not an object"));
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        return std::unexpected(std::string("message has no \"cmd\" string"));
    }
    BridgeCall call;
    call.cmd = cmd->get<std::string>();
    const auto args = message.find("args");
    if (args != message.end() && !args->is_null()) {
        if (!args->is_object()) {
            return std::unexpected("\"args\" of " + call.cmd + " is not an object");
        }
        call.args = *args;
    }
    return call;
}

// The envelope has exactly one key, and a page tells success by which one it is. A command without
// a value still gives {"ok": null}.
nlohmann::ordered_json reply_envelope(const BridgeResult& result) {
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    if (result) {
        envelope["ok"] = *result;
    } else {
        envelope["err"] = result.error();
    }
    return envelope;
}

// Keys that are not read here are ignored without an error. If `args` is not an object, its
// lookups find nothing and the result is the missing "label" error.
std::expected<WindowOptions, std::string> parse_window_options(const nlohmann::json& args) {
    WindowOptions options;
    if (auto r = read_string(args, "label", options.label, true); !r) {
        return std::unexpected(r.error());
    }
    if (options.label.empty())
        return std::unexpected(argument_error("label", "a non-empty string"));
    if (auto r = read_string(args, "url", options.url, true); !r) return std::unexpected(r.error());
    if (auto r = read_string(args, "title", options.title, false); !r) {
        return std::unexpected(r.error());
    }
    // Each row sets one of the two pointers: plain sizes have a default to overwrite, while the
    // minimum sizes must stay empty when the page gives none.
    struct SizeField {
        const char* key;
        int* target;
        std::optional<int>* optional_target;
    };
    const SizeField sizes[] = {
        {"width", &options.width, nullptr},
        {"height", &options.height, nullptr},
        {"minWidth", nullptr, &options.min_width},
        {"minHeight", nullptr, &options.min_height},
    };
    // With {"width": 1024}, width becomes 1024, height stays 600 and both minimums remain unset.
    for (const auto& field : sizes) {
        auto value = read_size(args, field.key);
        if (!value) return std::unexpected(value.error());
        if (!*value) continue;
        if (field.target != nullptr) *field.target = **value;
        if (field.optional_target != nullptr) *field.optional_target = *value;
    }
    const std::pair<const char*, bool*> flags[] = {
        {"resizable", &options.resizable},   {"decorations", &options.decorations},
        {"center", &options.center},         {"focus", &options.focus},
        {"visible", &options.visible},       {"maximized", &options.maximized},
        {"fullscreen", &options.fullscreen}, {"alwaysOnTop", &options.always_on_top},
    };
    for (const auto& [key, target] : flags) {
        if (auto r = read_flag(args, key, *target); !r) return std::unexpected(r.error());
    }
    return options;
}

std::expected<std::string, std::string> resolve_page_address(const std::string& app_root,
                                                             const std::string& page) {
    // Only a path inside the app: no scheme, no authority, no way up and out.
    const auto path_end = page.find_first_of("?#");
    const auto path = page.substr(0, path_end);
    if (path.find(':') != std::string::npos || page.starts_with("//") ||
        page.find('\\') != std::string::npos || path.find("..") != std::string::npos) {
        return std::unexpected("not a page of the app: \"" + page + "\"");
    }
    // The unsigned type matters: with a signed char, the bytes of non-ASCII UTF-8 text would be
    // negative and count as control characters.
    for (const unsigned char c : page) {
        if (c < 0x20 || c == 0x7f)
            return std::unexpected("not a page of the app: \"" + page + "\"");
    }
    auto relative = page;
    while (relative.starts_with('/')) relative.erase(0, 1);
    // `app_root` must end with a slash. Since "//" was refused above, at most one leading slash is
    // dropped: "/index.html" and "index.html" give the same address.
    return app_root + relative;
}

}  // namespace pimlet::shell
