#include "app/codex_notify.h"

#include <optional>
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

constexpr std::string_view kChainedMark = "# pimlet chained: ";

// A one-line TOML array of strings, such as ["notify-send", 'Codex'], as its strings.
std::optional<std::vector<std::string>> string_array(std::string_view value) {
    std::vector<std::string> items;
    std::size_t at = 0;
    const auto skip_blanks = [&] {
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
    };
    skip_blanks();
    if (at >= value.size() || value[at] != '[') return std::nullopt;
    ++at;
    for (;;) {
        skip_blanks();
        if (at < value.size() && value[at] == ']') break;
        if (at >= value.size() || (value[at] != '"' && value[at] != '\'')) return std::nullopt;
        const char quote = value[at++];
        std::string item;
        for (;;) {
            if (at >= value.size()) return std::nullopt;
            char c = value[at++];
            if (c == quote) break;
            if (c == '\\' && quote == '"') {
                if (at >= value.size()) return std::nullopt;
                const char escaped = value[at++];
                if (escaped == 'n') c = '\n';
                else if (escaped == 't') c = '\t';
                else if (escaped == '"' || escaped == '\\') c = escaped;
                else return std::nullopt;
            }
            item.push_back(c);
        }
        items.push_back(std::move(item));
        skip_blanks();
        if (at < value.size() && value[at] == ',') {
            ++at;
            continue;
        }
        skip_blanks();
        if (at < value.size() && value[at] == ']') break;
        return std::nullopt;
    }
    ++at;
    skip_blanks();
    if (at < value.size() && value[at] != '#') return std::nullopt;
    if (items.empty()) return std::nullopt;
    return items;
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

std::string notify_setting(std::string_view executable, const std::vector<std::string>& chained) {
    std::string setting = "notify = [" + toml_string(executable) + ", \"signal\", \"--agent\", \"codex\"";
    if (!chained.empty()) setting += ", \"--then\"";
    for (const auto& argument : chained) setting += ", " + toml_string(argument);
    return setting + "]";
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
            else if (line.starts_with(kChainedMark)) kept.push_back(line.substr(kChainedMark.size()));
            continue;
        }
        kept.push_back(line);
    }
    return joined(kept, text.ends_with('\n'));
}

std::expected<std::string, std::string> with_notify_block(std::string_view text, std::string_view executable,
                                                          bool chain) {
    const std::string base = without_notify_block(text);
    std::vector<std::string_view> lines = lines_of(base);
    std::size_t first_table = lines.size();
    std::optional<std::size_t> users_notify;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_table_header(lines[i])) {
            first_table = i;
            break;
        }
        if (sets_notify(lines[i])) users_notify = i;
    }
    std::vector<std::string> chained;
    std::string kept_line;
    if (users_notify) {
        const std::string_view line = lines[*users_notify];
        if (!chain) {
            return std::unexpected("it sets a notify program of its own already (" + std::string(trimmed(line)) +
                                   "); Pimlet can run it after its own (install codex --chain)");
        }
        auto program = string_array(line.substr(line.find('=') + 1));
        if (!program) {
            return std::unexpected("its notify program (" + std::string(trimmed(line)) +
                                   ") is not one line of strings that Pimlet can chain");
        }
        chained = std::move(*program);
        kept_line = std::string(kChainedMark) + std::string(line);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*users_notify));
        --first_table;
    }
    const std::string setting = notify_setting(executable, chained);
    std::vector<std::string_view> block = {kNotifyBlockStart};
    if (!kept_line.empty()) block.push_back(kept_line);
    block.push_back(setting);
    block.push_back(kNotifyBlockEnd);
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
