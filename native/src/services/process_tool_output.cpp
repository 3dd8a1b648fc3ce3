#include "services/process_tool_output.h"

#include <algorithm>
#include <limits>

#include "support/utf8.h"

namespace pimlet {
namespace {

// Byte length of the code point that starts with `lead` in valid UTF-8.
size_t code_point_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

bool is_ascii_space(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// Length of the white-space code point at `pos`, or 0 when the code point there is not one.
size_t white_space_length_at(std::string_view text, size_t pos) {
    auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return is_ascii_space(lead) ? 1 : 0;
    size_t length = std::min(code_point_length(lead), text.size() - pos);
    return trim_unicode_whitespace(text.substr(pos, length)).empty() ? length : 0;
}

}  // namespace

std::vector<std::string_view> split_output_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> split_whitespace_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t space = white_space_length_at(line, pos);
        if (space > 0) {
            pos += space;
            continue;
        }
        size_t start = pos;
        while (pos < line.size() && white_space_length_at(line, pos) == 0) {
            pos += std::min(code_point_length(static_cast<unsigned char>(line[pos])),
                            line.size() - pos);
        }
        fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max_value) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<uint64_t>(c - '0');
        if (value > (max_value - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<uint32_t> parse_pid(std::string_view text) {
    auto value = parse_decimal(text, std::numeric_limits<uint32_t>::max());
    if (!value) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

}  // namespace pimlet
