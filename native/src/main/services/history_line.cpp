/*
 * Splits a history line into views of the caller's text and reads its start field as a number;
 * nothing is copied, so the line must outlive the result.
 */
#include "main/services/history_line.h"

#include <charconv>

namespace pimlet {

int64_t parse_history_timestamp(std::string_view text) {
    // from_chars takes a "-" but not a "+"; a "+" must not be followed by another sign.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return 0;
    }
    int64_t value = 0;
    // Parsing stops at the first non-digit, so "12x" succeeds with 12 and only the end check turns
    // it into 0.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<HistoryLine> parse_zsh_history_line(std::string_view line) {
    if (!line.starts_with(": ")) return HistoryLine{line, {}};
    // The first semicolon ends the header; ": 15:0;a;b" gives the command "a;b" and start "15".
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    std::string_view times = line.substr(2, semicolon - 2);
    std::string_view start = times.substr(0, times.find(':'));
    return HistoryLine{line.substr(semicolon + 1), start};
}

}  // namespace pimlet
