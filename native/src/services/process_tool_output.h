#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Splitting and number rules shared by the ps and lsof parsers. Kept free of <expected> so the
// parsers also build with the clang used for fuzzing.

namespace pimlet {

// Lines of decoded tool output: split at "\n", a "\r" right before it dropped. A trailing "\n"
// does not start an empty last line.
[[nodiscard]] std::vector<std::string_view> split_output_lines(std::string_view text);

// The fields of one line of valid UTF-8, separated by runs of Unicode white space.
[[nodiscard]] std::vector<std::string_view> split_whitespace_fields(std::string_view line);

// A decimal number as the tools print it: ASCII digits after at most one leading "+", no larger
// than `max_value`. Empty for anything else.
[[nodiscard]] std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max_value);

[[nodiscard]] std::optional<uint32_t> parse_pid(std::string_view text);

}  // namespace pimlet
