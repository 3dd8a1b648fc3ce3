#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "services/history_entries.h"
#include "services/shell_history.h"

namespace pimlet {

// The newest distinct commands of a history file's bytes that contain `query` case-insensitively,
// at most `limit`, most recent first. Only the entries examined before the limit is reached
// are decoded and lower-cased.
[[nodiscard]] std::vector<HistoryEntry> search_history(std::string_view contents,
                                                       HistoryFormat format, std::string_view query,
                                                       uint64_t limit);

}  // namespace pimlet
