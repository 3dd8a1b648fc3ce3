#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pimlet {

struct HistoryEntry {
    std::string command;
    int64_t timestamp = 0;
};

[[nodiscard]] nlohmann::ordered_json to_json(const HistoryEntry& entry);

// The newest distinct commands of the user's zsh (else bash) history containing `query`
// (case-insensitively), at most `limit`. Never fails: answers an empty list instead.
[[nodiscard]] std::vector<HistoryEntry> read_shell_history(std::string_view query, uint64_t limit);

}  // namespace pimlet
