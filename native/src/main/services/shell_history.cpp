/*
 * Looks up the user's commands that match a query: it finds the home directory through HOME, picks
 * one history file there and leaves the matching to search_history. Entries can then be turned
 * into JSON.
 */
#include "main/services/shell_history.h"

#include <cstdlib>
#include <optional>

#include "main/services/history_file.h"
#include "main/services/history_search.h"

namespace pimlet {

// The ordered type keeps the keys in insertion order, command before timestamp.
nlohmann::ordered_json to_json(const HistoryEntry& entry) {
    nlohmann::ordered_json json;
    json["command"] = entry.command;
    json["timestamp"] = entry.timestamp;
    return json;
}

std::vector<HistoryEntry> read_shell_history(std::string_view query, uint64_t limit) {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return {};
    const std::string home_text = home;

    // Only one file is read: zsh's when it can be read, else bash's.
    if (std::optional<std::string> zsh = read_history_file(home_text + "/.zsh_history")) {
        // A readable zsh file settles the choice: even when nothing in it matches, bash's is not
        // tried.
        return search_history(*zsh, HistoryFormat::zsh_extended, query, limit);
    }
    if (std::optional<std::string> bash = read_history_file(home_text + "/.bash_history")) {
        return search_history(*bash, HistoryFormat::bash, query, limit);
    }
    return {};
}

}  // namespace pimlet
