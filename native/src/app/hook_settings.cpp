/*
 * Edits and inspects the hook files as text in, text out; reading and writing the file is left to
 * the caller. All three public functions parse the text first and recognise Pimlet's commands by
 * the mark at their end. Installing removes the old entries and then adds new ones, so doing it
 * twice leaves no duplicates. The JSON type is the ordered one, which keeps the user's keys in
 * their order when the file is written back.
 */
#include "app/hook_settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace pimlet {
namespace {

using Json = nlohmann::ordered_json;

// Goes by the end of the command, not by the whole of it, so entries written with an older command
// or another executable path are still found. A hook that is not an object has no "command" to
// find and counts as the user's.
bool is_ours(const Json& hook) {
    const auto command = hook.find("command");
    return command != hook.end() && command->is_string() &&
           std::string_view(command->get_ref<const std::string&>()).ends_with(kHookMark);
}

std::expected<Json, std::string> parse_settings(std::string_view text) {
    // A blank file is no valid JSON, yet it is a normal starting point, so it is read as {}.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
    Json settings = Json::parse(text, nullptr, false);
    if (settings.is_discarded()) return std::unexpected(std::string("it does not parse as JSON"));
    if (!settings.is_object()) return std::unexpected(std::string("it is not a JSON object"));
    if (settings.contains("hooks") && !settings["hooks"].is_object()) {
        return std::unexpected(std::string("its \"hooks\" is not an object"));
    }
    return settings;
}

// Takes Pimlet's commands out of every hook group, and the groups and events it leaves empty.
void remove_ours(Json& settings) {
    if (!settings.contains("hooks")) return;
    Json& hooks = settings["hooks"];
    bool removed_any = false;
    // The end is asked for again on each round because erasing from an ordered object moves the
    // entries behind the erased one.
    for (auto event = hooks.begin(); event != hooks.end();) {
        if (!event->is_array()) {
            ++event;
            continue;
        }
        Json kept = Json::array();
        bool removed_here = false;
        for (auto& group : *event) {
            // Groups of an unexpected shape are kept as they are: only a "hooks" array can hold
            // Pimlet's commands.
            if (!group.is_object() || !group.contains("hooks") || !group["hooks"].is_array()) {
                kept.push_back(group);
                continue;
            }
            Json commands = Json::array();
            for (auto& hook : group["hooks"]) {
                if (is_ours(hook))
                    removed_here = true;
                else
                    commands.push_back(hook);
            }
            // Drops a group only when taking out Pimlet's commands emptied it. One whose "hooks"
            // was empty from the start is the user's and stays.
            if (commands.empty() && !group["hooks"].empty()) continue;
            group["hooks"] = std::move(commands);
            kept.push_back(group);
        }
        // Nothing of Pimlet's was found under this event, so the rebuilt copy is discarded and the
        // original left in place.
        if (!removed_here) {
            ++event;
            continue;
        }
        removed_any = true;
        if (kept.empty()) {
            event = hooks.erase(event);
        } else {
            *event = std::move(kept);
            ++event;
        }
    }
    // An empty "hooks" object that the user wrote stays; it goes only if the removal emptied it.
    if (removed_any && hooks.empty()) settings.erase("hooks");
}

std::string dumped(const Json& settings) { return settings.dump(2) + "\n"; }

}  // namespace

std::expected<std::string, std::string> with_hook_entries(std::string_view text,
                                                          const HookEntries& entries) {
    auto settings = parse_settings(text);
    if (!settings) return std::unexpected(settings.error());
    remove_ours(*settings);
    // operator[] adds a null value when the key is missing, which happens for a new file or when
    // remove_ours has just erased "hooks"; the next line makes it an object.
    Json& hooks = (*settings)["hooks"];
    if (hooks.is_null()) hooks = Json::object();
    for (const HookEvent& event : entries.events) {
        Json hook{{"type", "command"}, {"command", entries.command}};
        if (entries.named)
            hook = Json{{"name", "pimlet"}, {"type", "command"}, {"command", entries.command}};
        Json group = Json::object();
        if (event.tool_event) group["matcher"] = "*";
        group["hooks"] = Json::array({hook});
        if (!hooks.contains(event.name) || !hooks[event.name].is_array())
            hooks[event.name] = Json::array();
        hooks[event.name].push_back(std::move(group));
    }
    return dumped(*settings);
}

std::expected<std::string, std::string> without_hook_entries(std::string_view text) {
    auto settings = parse_settings(text);
    if (!settings) return std::unexpected(settings.error());
    // A file with nothing of ours stays exactly as the user wrote it.
    if (text.find(kHookMark) == std::string_view::npos) return std::string(text);
    // Writing the JSON out again changes the user's spacing, which is why the text without the
    // mark is returned before this point.
    remove_ours(*settings);
    return dumped(*settings);
}

// Counts Pimlet's hooks twice over: `ours` is all of them, `current` those under a wanted event
// with exactly the wanted command. A file that cannot be parsed is reported as absent.
HookPresence hook_presence(std::string_view text, const HookEntries& entries) {
    const auto settings = parse_settings(text);
    if (!settings || !settings->contains("hooks")) return HookPresence::absent;
    const Json& hooks = (*settings)["hooks"];
    std::size_t ours = 0;
    std::size_t current = 0;
    for (const auto& [event, groups] : hooks.items()) {
        if (!groups.is_array()) continue;
        for (const auto& group : groups) {
            if (!group.is_object() || !group.contains("hooks") || !group["hooks"].is_array())
                continue;
            for (const auto& hook : group["hooks"]) {
                if (!is_ours(hook)) continue;
                ++ours;
                const bool wanted = std::ranges::any_of(
                    entries.events, [&](const HookEvent& e) { return e.name == event; });
                if (wanted && hook["command"] == entries.command) ++current;
            }
        }
    }
    if (ours == 0) return HookPresence::absent;
    // Say five events are wanted. Four matching hooks (4 and 4) miss one event, and five hooks of
    // which one has an old command (5 and 4) are stale; both are out of date. Only 5 and 5 is
    // current.
    return ours == current && current == entries.events.size() ? HookPresence::current
                                                               : HookPresence::out_of_date;
}

}  // namespace pimlet
