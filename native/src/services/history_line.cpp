/*
 * Splits single history lines into start time and command, and reads time texts as numbers. The
 * line parsers return views, so the line's bytes must outlive their results.
 */
#include "services/history_line.h"

#include <charconv>

namespace pimlet {

int64_t parse_history_timestamp(std::string_view text) {
    // from_chars takes a "-" but not a "+"; a "+" must not be followed by another sign.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return 0;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters and values out of range all give 0.
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<HistoryLine> parse_zsh_history_line(std::string_view line) {
    if (!line.starts_with(": ")) return HistoryLine{line, {}};
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    // Only the first semicolon splits: ": 1700000000:0;ls; pwd" gives start "1700000000" and
    // command "ls; pwd".
    std::string_view times = line.substr(2, semicolon - 2);
    std::string_view start = times.substr(0, times.find(':'));
    return HistoryLine{line.substr(semicolon + 1), start};
}

std::optional<std::string_view> bash_timestamp_of(std::string_view line) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 2 || line[0] != '#' || !is_digit(line[1])) return std::nullopt;
    // Ends as the index after the last digit: "#12ab" stops at 3 and yields "12".
    size_t digits = 1;
    while (digits < line.size() && is_digit(line[digits])) ++digits;
    return line.substr(1, digits - 1);
}

}  // namespace pimlet
