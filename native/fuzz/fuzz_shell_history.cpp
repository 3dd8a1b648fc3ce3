// Feeds arbitrary history files and queries to the history search and checks it against a plain
// reference: decode the whole file, split it into lines, lower-case every command.
//
// Input: byte 0 picks the format (bit 0) and the limit (the other bits); byte 1 the length of the
// query that follows; the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/services/history_line.h"
#include "main/services/history_search.h"
#include "main/support/utf8.h"

namespace {

using pimlet::HistoryEntry;
using pimlet::HistoryFormat;

// Walks the decoded lines from the last to the first and keeps the first copy it meets of each
// command, so a command typed several times is represented by its latest line and that line's
// timestamp.
std::vector<HistoryEntry> reference_search(std::string_view bytes, HistoryFormat format,
                                           std::string_view query, uint64_t limit) {
    const std::string text = pimlet::decode_utf8_lossy(bytes);
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true) {
        const size_t newline = text.find('\n', start);
        // For the last line `newline` is npos, and substr cuts the huge count down to what is
        // left. "a\nb" gives "a" and "b"; "a\n" gives "a" and an empty line, which is skipped
        // further down.
        std::string_view line = std::string_view(text).substr(start, newline - start);
        // A carriage return belongs to the line ending only when a line feed follows, so an
        // unterminated last line keeps its own here.
        if (newline != std::string::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    const std::string lowered_query = pimlet::to_lower_unicode(pimlet::decode_utf8_lossy(query));
    std::vector<HistoryEntry> found;
    std::set<std::string> seen;
    // The limit is tested before a line is read, so a limit of 0 finds nothing.
    for (auto line = lines.rbegin(); line != lines.rend() && found.size() < limit; ++line) {
        pimlet::HistoryLine parsed{*line, {}};
        if (format == HistoryFormat::zsh_extended) {
            auto extended = pimlet::parse_zsh_history_line(*line);
            if (!extended) continue;
            parsed = *extended;
        }
        const std::string command(pimlet::trim_unicode_whitespace(parsed.command));
        if (command.empty()) continue;
        // An empty query is found at position 0 of every command, so it filters nothing out.
        if (pimlet::to_lower_unicode(command).find(lowered_query) == std::string::npos) continue;
        // Duplicates are compared after trimming but with their case intact: "ls" and "LS" both
        // stay, although a query matches either.
        if (!seen.insert(command).second) continue;
        found.push_back(HistoryEntry{command, parsed.timestamp()});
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
        (data[0] & 1) != 0 ? HistoryFormat::zsh_extended : HistoryFormat::plain;
    // Seven bits remain, so the limit runs from 0 to 127. A first byte of 7 means extended zsh
    // format with a limit of 3.
    const uint64_t limit = data[0] >> 1;
    // The stated length is cut to the bytes present: with 5 bytes of input and a length byte of
    // 200, the query takes 3 and the file is empty.
    const size_t query_size = std::min<size_t>(data[1], size - 2);
    const std::string_view query(reinterpret_cast<const char*>(data) + 2, query_size);
    const std::string_view file(reinterpret_cast<const char*>(data) + 2 + query_size,
                                size - 2 - query_size);

    const std::vector<HistoryEntry> found = pimlet::search_history(file, format, query, limit);
    const std::vector<HistoryEntry> expected = reference_search(file, format, query, limit);

    require(found.size() <= limit);
    // Equal sizes must be established first, because the loop indexes `expected` by positions in
    // `found`.
    require(found.size() == expected.size());
    std::set<std::string> distinct;
    for (size_t i = 0; i < found.size(); ++i) {
        const HistoryEntry& entry = found[i];
        require(entry.command == expected[i].command);
        require(entry.timestamp == expected[i].timestamp);
        require(!entry.command.empty());
        require(pimlet::decode_utf8_lossy(entry.command) == entry.command);
        require(pimlet::trim_unicode_whitespace(entry.command) == entry.command);
        require(format == HistoryFormat::zsh_extended || entry.timestamp == 0);
        require(distinct.insert(entry.command).second);
    }
    return 0;
}
