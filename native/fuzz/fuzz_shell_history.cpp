// Feeds arbitrary history files and queries to the history search and checks it against a plain
// reference: decode the whole file, read its entries from the first line on, lower-case every
// command.
//
// Input: byte 0 picks the format (bit 0) and the limit (the other bits); byte 1 the length of the
// query that follows; the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/history_line.h"
#include "services/history_search.h"
#include "support/utf8.h"

namespace {

using pimlet::HistoryEntry;
using pimlet::HistoryFormat;

struct ReferenceEntry {
    std::string command;
    std::string_view start_time;
};

// Reads a bash file from its first line on, as bash itself does: a timestamp line dates the next
// entry, and in a file that begins with one, a line without a timestamp of its own continues the
// entry before it.
std::vector<ReferenceEntry> bash_entries(const std::vector<std::string_view>& lines) {
    std::vector<ReferenceEntry> entries;
    const bool multiline = !lines.empty() && pimlet::bash_timestamp_of(lines.front());
    std::optional<std::string_view> last_time;
    for (std::string_view line : lines) {
        if (line.empty()) continue;
        if (auto time = pimlet::bash_timestamp_of(line)) {
            last_time = time;
            continue;
        }
        if (!last_time && !entries.empty() && multiline) {
            entries.back().command += "\n";
            entries.back().command += line;
        } else {
            entries.push_back({std::string(line), last_time.value_or(std::string_view())});
        }
        last_time.reset();
    }
    return entries;
}

std::vector<ReferenceEntry> zsh_entries(const std::vector<std::string_view>& lines) {
    std::vector<ReferenceEntry> entries;
    for (std::string_view line : lines) {
        if (auto parsed = pimlet::parse_zsh_history_line(line)) {
            entries.push_back({std::string(parsed->command), parsed->start_time});
        }
    }
    return entries;
}

std::vector<HistoryEntry> reference_search(std::string_view bytes, HistoryFormat format,
                                           std::string_view query, uint64_t limit) {
    const std::string text = pimlet::decode_utf8_lossy(bytes);
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t newline = text.find('\n', start);
        std::string_view line = std::string_view(text).substr(start, newline - start);
        if (newline != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    const std::vector<ReferenceEntry> entries =
        format == HistoryFormat::zsh_extended ? zsh_entries(lines) : bash_entries(lines);
    const std::string lowered_query = pimlet::to_lower_unicode(pimlet::decode_utf8_lossy(query));
    std::vector<HistoryEntry> found;
    std::set<std::string> seen;
    for (auto entry = entries.rbegin(); entry != entries.rend() && found.size() < limit; ++entry) {
        const std::string command(pimlet::trim_unicode_whitespace(entry->command));
        if (command.empty()) continue;
        if (pimlet::to_lower_unicode(command).find(lowered_query) == std::string::npos) continue;
        if (!seen.insert(command).second) continue;
        found.push_back(HistoryEntry{command, pimlet::parse_history_timestamp(entry->start_time)});
    }
    return found;
}

void require(bool condition) {
    // Unlike assert, this still fires in builds that define NDEBUG.
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const HistoryFormat format =
        (data[0] & 1) != 0 ? HistoryFormat::zsh_extended : HistoryFormat::bash;
    const uint64_t limit = data[0] >> 1;
    const size_t query_size = std::min<size_t>(data[1], size - 2);
    const std::string_view query(reinterpret_cast<const char*>(data) + 2, query_size);
    const std::string_view file(reinterpret_cast<const char*>(data) + 2 + query_size,
                                size - 2 - query_size);

    const std::vector<HistoryEntry> found = pimlet::search_history(file, format, query, limit);
    const std::vector<HistoryEntry> expected = reference_search(file, format, query, limit);

    require(found.size() <= limit);
    require(found.size() == expected.size());
    std::set<std::string> distinct;
    for (size_t i = 0; i < found.size(); ++i) {
        const HistoryEntry& entry = found[i];
        require(entry.command == expected[i].command);
        require(entry.timestamp == expected[i].timestamp);
        require(!entry.command.empty());
        require(pimlet::decode_utf8_lossy(entry.command) == entry.command);
        require(pimlet::trim_unicode_whitespace(entry.command) == entry.command);
        require(distinct.insert(entry.command).second);
    }
    return 0;
}
