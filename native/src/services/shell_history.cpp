/*
 * Finds the history file to search and leaves the matching to search_history. The candidates under
 * HOME are tried in order, each with the format its contents must be parsed in, and the first
 * readable one settles the answer.
 */
#include "services/shell_history.h"

#include <cstdlib>
#include <optional>

#include "services/history_file.h"
#include "services/history_search.h"

namespace pimlet {

nlohmann::ordered_json to_json(const HistoryEntry& entry) {
    nlohmann::ordered_json json;
    json["command"] = entry.command;
    json["timestamp"] = entry.timestamp;
    return json;
}

std::vector<ShellHistoryFile> shell_history_files(const std::string& home) {
    return {{home + "/.zsh_history", HistoryFormat::zsh_extended},
            {home + "/.bash_history", HistoryFormat::bash}};
}

std::vector<HistoryEntry> read_shell_history(std::string_view query, uint64_t limit) {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return {};
    for (const ShellHistoryFile& file : shell_history_files(home)) {
        if (std::optional<std::string> contents = read_history_file(file.path)) {
            // Returns even with no match, so a readable zsh history hides the bash one.
            return search_history(*contents, file.format, query, limit);
        }
    }
    return {};
}

}  // namespace pimlet
