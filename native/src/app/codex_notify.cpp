#include "app/codex_notify.h"

#include <vector>

namespace pimlet {
namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool is_table_header(std::string_view line) { return trimmed(line).starts_with('['); }

bool sets_notify(std::string_view line) {
    std::string_view rest = trimmed(line);
    for (std::string_view key : {"notify", "\"notify\"", "'notify'"}) {
        if (!rest.starts_with(key)) continue;
        const std::string_view after = trimmed(rest.substr(key.size()));
        if (after.starts_with('=')) return true;
    }
    return false;
}

std::string toml_string(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

std::string joined(const std::vector<std::string_view>& lines, bool final_line_feed) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text.append(lines[i]);
        if (i + 1 < lines.size() || final_line_feed) text.push_back('\n');
    }
    return text;
}

}  // namespace

std::string notify_setting(std::string_view executable) {
    return "notify = [" + toml_string(executable) + ", \"signal\", \"--agent\", \"codex\"]";
}

std::string without_notify_block(std::string_view text) {
    std::vector<std::string_view> kept;
    bool inside = false;
    for (const auto line : lines_of(text)) {
        if (!inside && trimmed(line) == kNotifyBlockStart) {
            inside = true;
            continue;
        }
        if (inside) {
            if (trimmed(line) == kNotifyBlockEnd) inside = false;
            continue;
        }
        kept.push_back(line);
    }
    return joined(kept, text.ends_with('\n'));
}

std::expected<std::string, std::string> with_notify_block(std::string_view text, std::string_view executable) {
    const std::string base = without_notify_block(text);
    std::vector<std::string_view> lines = lines_of(base);
    std::size_t first_table = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_table_header(lines[i])) {
            first_table = i;
            break;
        }
        if (sets_notify(lines[i])) {
            return std::unexpected("it sets a notify program of its own already (" + std::string(trimmed(lines[i])) +
                                   "); Pimlet does not replace it");
        }
    }
    const std::string setting = notify_setting(executable);
    const std::vector<std::string_view> block = {kNotifyBlockStart, setting, kNotifyBlockEnd};
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first_table), block.begin(), block.end());
    return joined(lines, true);
}

std::string notify_block_setting(std::string_view text) {
    bool inside = false;
    for (const auto line : lines_of(text)) {
        if (trimmed(line) == kNotifyBlockStart) inside = true;
        else if (trimmed(line) == kNotifyBlockEnd) inside = false;
        else if (inside && sets_notify(line)) return std::string(trimmed(line));
    }
    return {};
}

}  // namespace pimlet
