#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "services/history_entries.h"

namespace pimlet {

struct HistoryEntry {
    std::string command;
    int64_t timestamp = 0;
};

[[nodiscard]] nlohmann::ordered_json to_json(const HistoryEntry& entry);

struct ShellHistoryFile {
    std::string path;
    HistoryFormat format;
};

// The history files of the user whose home is `home`, in the order the search prefers them:
// only the first that can be read is searched.
[[nodiscard]] std::vector<ShellHistoryFile> shell_history_files(const std::string& home);

// The newest distinct commands of the user's zsh (else bash) history containing `query`
// (case-insensitively), at most `limit`. Never fails: answers an empty list instead.
[[nodiscard]] std::vector<HistoryEntry> read_shell_history(std::string_view query, uint64_t limit);

}  // namespace pimlet
