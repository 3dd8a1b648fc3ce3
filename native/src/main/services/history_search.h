#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "main/services/shell_history.h"

namespace pimlet {

enum class HistoryFormat {
    zsh_extended,  // lines beginning with ": " carry a start time
    plain,         // every line is a command
};

// The newest distinct commands of a history file's bytes that contain `query` case-insensitively,
// at most `limit`, most recent first. Only the lines examined before the limit is reached are
// decoded and lower-cased.
[[nodiscard]] std::vector<HistoryEntry> search_history(std::string_view contents,
                                                       HistoryFormat format, std::string_view query,
                                                       uint64_t limit);

}  // namespace pimlet
