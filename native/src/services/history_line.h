#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pimlet {

// The start time field of a zsh extended history line: a decimal signed 64-bit number with an
// optional sign; 0 for anything else, the empty field included.
[[nodiscard]] int64_t parse_history_timestamp(std::string_view text);

// One line of a history file split into its command and the start time the shell recorded.
struct HistoryLine {
    std::string_view command;     // untrimmed; a view into the line
    std::string_view start_time;  // the unparsed start field; empty when the line records none

    // Seconds since the epoch; 0 when the line records none. Parsed on demand: most lines of a
    // search never need it.
    [[nodiscard]] int64_t timestamp() const { return parse_history_timestamp(start_time); }
};

// A line of zsh's extended history, ": <start>:<duration>;<command>". A line that does not begin
// with ": " is a plain command. Answers nothing for an extended line without ";", which carries
// no command.
[[nodiscard]] std::optional<HistoryLine> parse_zsh_history_line(std::string_view line);

// The start time field of a bash timestamp line, which bash writes before each entry while
// HISTTIMEFORMAT is set ("#1700000000"). Like bash, any line of "#" and a digit counts, and its
// leading digits are the time; nothing for every other line.
[[nodiscard]] std::optional<std::string_view> bash_timestamp_of(std::string_view line);

}  // namespace pimlet
