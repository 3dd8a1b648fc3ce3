#include "services/ps_table.h"

#include <optional>

#include "services/elapsed_time.h"
#include "services/process_tool_output.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

std::optional<ProcessRow> parse_row(std::string_view line) {
    std::vector<std::string_view> fields = split_whitespace_fields(line);
    constexpr size_t kCommandField = 4;
    if (fields.size() <= kCommandField) return std::nullopt;
    auto pid = parse_pid(fields[0]);
    auto parent_pid = parse_pid(fields[1]);
    auto process_group = parse_pid(fields[2]);
    if (!pid || !parent_pid || !process_group) return std::nullopt;

    ProcessRow row;
    row.pid = *pid;
    row.parent_pid = *parent_pid;
    row.process_group = *process_group;
    row.uptime_secs = parse_elapsed_seconds(fields[3]);
    for (size_t i = kCommandField; i < fields.size(); ++i) {
        if (i > kCommandField) row.command_line.push_back(' ');
        row.command_line.append(fields[i]);
    }
    return row;
}

}  // namespace

std::vector<ProcessRow> parse_ps_table(std::string_view output) {
    const std::string text = decode_utf8_lossy(output);
    std::vector<std::string_view> lines = split_output_lines(text);
    std::vector<ProcessRow> rows;
    rows.reserve(lines.size());
    for (size_t i = 1; i < lines.size(); ++i) {
        if (auto row = parse_row(lines[i])) rows.push_back(std::move(*row));
    }
    return rows;
}

}  // namespace pimlet
