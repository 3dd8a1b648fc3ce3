// The shell's own facilities that pages call as "shell.<area>.<verb>": windows, quitting, the
// event bus, key-value stores, the open dialog and the theme of GTK's own parts. All run on the
// main thread and answer at once, except the dialog, which answers when the user is done with it.
#include "shell/atomic_file.h"
#include "shell/data_directory.h"
#include "shell/file_dialog.h"
#include "shell/shell_host.h"
#include "shell/web_window.h"

namespace pimlet::shell {
namespace {

// Reads a required string. A missing key and a value of another type give the same error, for
// example: invalid argument "file" for shell.store.get: expected a string.
std::expected<std::string, std::string> string_argument(const std::string& cmd,
                                                        const nlohmann::json& args,
                                                        const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || !found->is_string()) {
        return std::unexpected(std::string("invalid argument \"") + key + "\" for " + cmd +
                               ": expected a string");
    }
    return found->get<std::string>();
}

// For optional text: a value of the wrong type is treated like a missing one and gives the
// fallback, not an error.
std::string text_argument_or(const nlohmann::json& args, const char* key, std::string fallback) {
    const auto found = args.find(key);
    return found != args.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// Only a JSON true counts; 1, "true" and a missing key all read as false.
bool flag_argument(const nlohmann::json& args, const char* key) {
    const auto found = args.find(key);
    return found != args.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

void ShellHost::handle_facility(WebWindow& from, const BridgeCall& call,
                                Application::Reply& reply) {
    const auto& cmd = call.cmd;
    if (cmd == "shell.store.save") {
        save_store(call.args, std::move(reply));
    } else if (cmd.starts_with("shell.store.")) {
        reply(store_facility(cmd, call.args));
    } else if (cmd == "shell.events.emit") {
        auto event = string_argument(cmd, call.args, "event");
        if (!event) {
            reply(std::unexpected(event.error()));
            return;
        }
        const auto payload = call.args.find("payload");
        emit(*event, payload == call.args.end() ? nlohmann::json(nullptr) : *payload);
        reply(nullptr);
    } else if (cmd == "shell.dialog.open") {
        show_open_dialog(from.gtk_window(),
                         text_argument_or(call.args, "title", config_.identity.name),
                         flag_argument(call.args, "multiple"),
                         flag_argument(call.args, "directory"), std::move(reply));
    } else if (cmd == "shell.app.quit") {
        // Answered first: the windows, and this page with them, go away next.
        reply(nullptr);
        request_quit();
    } else if (cmd == "shell.app.holdQuit") {
        hold_quit();
        reply(nullptr);
    } else if (cmd == "shell.window.close") {
        // The page is answered first: its window, and the promise's page, go away next.
        reply(nullptr);
        from.close_now();
    } else if (cmd.starts_with("shell.window.")) {
        reply(window_facility(from, cmd, call.args));
    } else if (cmd == "shell.theme.set") {
        reply(theme_facility(call.args));
    } else {
        reply(std::unexpected("unknown command: " + cmd));
    }
}

// Handles the store commands that work in memory; changes reach the disk only through save_store.
// "keys" is answered before "key" is read because it needs no such argument. As a result, an
// unknown command without a "key" reports the missing argument, not the unknown command.
BridgeResult ShellHost::store_facility(const std::string& cmd, const nlohmann::json& args) {
    auto file = string_argument(cmd, args, "file");
    if (!file) return std::unexpected(file.error());
    auto store = stores_.store(*file);
    if (!store) return std::unexpected(store.error());
    KeyValueStore& values = **store;
    if (cmd == "shell.store.keys") {
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (auto& key : values.keys()) keys.push_back(std::move(key));
        return keys;
    }
    auto key = string_argument(cmd, args, "key");
    if (!key) return std::unexpected(key.error());
    if (cmd == "shell.store.get") {
        const auto value = values.get(*key);
        // The "exists" flag tells an absent key from a stored null, which comes back as exists
        // true with the value null.
        if (!value) return nlohmann::ordered_json{{"exists", false}};
        return nlohmann::ordered_json{{"exists", true}, {"value", *value}};
    }
    if (cmd == "shell.store.set") {
        // An explicit null is a value and gets stored; only leaving "value" out is refused.
        const auto value = args.find("value");
        if (value == args.end()) {
            return std::unexpected("missing argument \"value\" for " + cmd);
        }
        // The arguments are a plain nlohmann::json, which sorts object keys, so a value sent as
        // {"b":1,"a":2} is stored with "a" first. The store's own top-level keys keep the order in
        // which they were added.
        values.set(*key, nlohmann::ordered_json(*value));
        return nullptr;
    }
    if (cmd == "shell.store.delete") {
        // Removing a key that is not there also succeeds.
        values.remove(*key);
        return nullptr;
    }
    return std::unexpected("unknown command: " + cmd);
}

void ShellHost::save_store(const nlohmann::json& args, Application::Reply reply) {
    const std::string cmd = "shell.store.save";
    auto file = string_argument(cmd, args, "file");
    if (!file) {
        reply(std::unexpected(file.error()));
        return;
    }
    auto store = stores_.store(*file);
    if (!store) {
        reply(std::unexpected(store.error()));
        return;
    }
    // The text is taken now, so the file holds the store as it is at this call; the page hears
    // back once the disk has it.
    disk_writer_.submit(
        [folder = config_.data_dir, path = (*store)->path(),
         contents = (*store)->contents()]() -> DiskWriter::Outcome {
            if (auto ready = ensure_private_directory(folder); !ready) return ready;
            return write_file_atomically(path, contents);
        },
        [this, reply = std::move(reply)](const DiskWriter::Outcome& saved) {
            BridgeResult result =
                saved ? BridgeResult(nullptr) : BridgeResult(std::unexpected(saved.error()));
            queue_.post([reply, result = std::move(result)] { reply(result); });
        });
}

BridgeResult ShellHost::window_facility(WebWindow& from, const std::string& cmd,
                                        const nlohmann::json& args) {
    if (cmd == "shell.window.current") return from.label();
    if (cmd == "shell.window.ready") {
        from.mark_ready();
        return nullptr;
    }
    if (cmd == "shell.window.startDragging") {
        from.start_dragging();
        return nullptr;
    }
    if (cmd == "shell.window.holdClose") {
        from.hold_close();
        return nullptr;
    }
    if (cmd == "shell.window.toggleMaximize") {
        from.toggle_maximize();
        return nullptr;
    }
    if (cmd == "shell.window.create") {
        auto options = parse_window_options(args);
        if (!options) return std::unexpected(options.error());
        auto window = open_window(*options);
        if (!window) return std::unexpected(window.error());
        return nullptr;
    }
    auto label = string_argument(cmd, args, "label");
    if (!label) return std::unexpected(label.error());
    if (cmd == "shell.window.exists") return find_window(*label) != nullptr;
    if (cmd == "shell.window.focus") {
        auto* window = find_window(*label);
        if (window == nullptr) return std::unexpected("no window labelled \"" + *label + "\"");
        window->present();
        return nullptr;
    }
    return std::unexpected("unknown command: " + cmd);
}

// The page draws its own theme. GTK draws the rest of the window (the menu bar, the file
// dialog), which is asked for the dark variant of its theme while the page is dark. "system"
// gives the desktop's own preference back, which is also what the page's prefers-color-scheme
// then follows.
BridgeResult ShellHost::theme_facility(const nlohmann::json& args) {
    auto scheme = string_argument("shell.theme.set", args, "scheme");
    if (!scheme) return std::unexpected(scheme.error());
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) return nullptr;
    gboolean prefers_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
    if (!desktop_prefers_dark_) desktop_prefers_dark_ = prefers_dark != FALSE;
    bool dark = false;
    if (*scheme == "dark") {
        dark = true;
    } else if (*scheme == "system") {
        dark = *desktop_prefers_dark_;
    } else if (*scheme != "light") {
        return std::unexpected(
            "invalid argument \"scheme\" for shell.theme.set: expected "
            "\"light\", \"dark\" or \"system\"");
    }
    if ((prefers_dark != FALSE) != dark) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    }
    return nullptr;
}

}  // namespace pimlet::shell
