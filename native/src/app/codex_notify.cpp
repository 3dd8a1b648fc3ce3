/*
 * Edits the notify setting in Codex's TOML configuration line by line, so that the user's comments
 * and layout survive. The toml++ parser serves to validate the text and locate things; the new
 * text is put together from the original lines. with_notify_block strips an earlier block, studies
 * what is left through layout_of and inserts a new block before the first table, keeping a chained
 * user line inside it as a comment. without_notify_block turns that comment back into the user's
 * line.
 */
#include "app/codex_notify.h"

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace pimlet {
namespace {

// The views point into text, which must outlive them. "a\nb\n" gives two lines, with no empty one
// at the end, so joined needs a flag to put the final line feed back.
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

bool sets_notify(std::string_view line) {
    std::string_view rest = trimmed(line);
    for (std::string_view key : {"notify", "\"notify\"", "'notify'"}) {
        if (!rest.starts_with(key)) continue;
        // Requiring "=" after the key keeps a longer key such as notify_sound from matching.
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

std::string joined(const std::vector<std::string_view>& lines, bool final_line_feed) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text.append(lines[i]);
        if (i + 1 < lines.size() || final_line_feed) text.push_back('\n');
    }
    return text;
}

// What the line-wise edit needs to know of a file that parses: where its first table starts and
// whether, where and how the user set `notify`. Lines count from 0.
struct ConfigLayout {
    // npos stands for a file without tables: it loses to any real line in std::min, and
    // with_notify_block lowers it to the number of lines, the end of the file.
    std::size_t first_table = std::string_view::npos;
    struct Notify {
        std::size_t line = 0;
        bool on_its_line =
            false;  // key and whole value on one line that holds nothing else of TOML's
        std::optional<std::vector<std::string>> program;  // when it is a list of strings
    };
    std::optional<Notify> notify;
};

std::expected<ConfigLayout, std::string> layout_of(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        const auto& at = error.source().begin;
        return std::unexpected("it is not valid TOML (line " + std::to_string(at.line) +
                               ", column " + std::to_string(at.column) + ": " +
                               std::string(error.description()) + ")");
    }
    const auto line_of = [](const toml::source_position& position) -> std::size_t {
        // toml++ counts lines from 1, the line vectors here from 0.
        return position.line - 1;
    };
    ConfigLayout layout;
    // toml++ keeps the keys of a table sorted by name, not in file order, so the first table is
    // found as a minimum over all of them. An inline table is a value within the root section and
    // does not count.
    for (auto&& [key, value] : root) {
        const toml::node* header = &value;
        if (const auto* tables = value.as_array();
            tables && tables->is_array_of_tables() && !tables->empty()) {
            header = tables->get(0);
        }
        const auto* table = header->as_table();
        if (table && !table->is_inline())
            layout.first_table = std::min(layout.first_table, line_of(header->source().begin));
        if (key.str() != "notify") continue;
        ConfigLayout::Notify notify;
        notify.line = line_of(key.source().begin);
        // A list spread over several lines ends on a later line than its key, and a [notify] table
        // has a header of its own; both give false.
        notify.on_its_line =
            !(table && !table->is_inline()) && line_of(value.source().end) == notify.line;
        if (const auto* items = value.as_array(); items && !items->empty()) {
            std::vector<std::string> program;
            for (const auto& item : *items) {
                // Stopping at the first item that is no string leaves program shorter than the
                // list, so the size test below discards it. An empty list gives no program either.
                if (!item.is_string()) break;
                program.push_back(**item.as_string());
            }
            if (program.size() == items->size()) notify.program = std::move(program);
        }
        layout.notify = std::move(notify);
    }
    return layout;
}

std::string stripped_of_block(std::string_view text) {
    std::vector<std::string_view> kept;
    bool inside = false;
    for (const auto line : lines_of(text)) {
        if (!inside && trimmed(line) == kNotifyBlockStart) {
            inside = true;
            continue;
        }
        if (inside) {
            // The block is dropped except for the chained comment, which loses its mark and comes
            // back as it was: "# pimlet chained: notify = [\"say\"]" becomes "notify = [\"say\"]"
            // again.
            if (trimmed(line) == kNotifyBlockEnd)
                inside = false;
            else if (line.starts_with(kChainedMark))
                kept.push_back(line.substr(kChainedMark.size()));
            continue;
        }
        kept.push_back(line);
    }
    return joined(kept, text.ends_with('\n'));
}

}  // namespace

// Chaining ["say", "hi"] puts "--then", "say", "hi" after Pimlet's own arguments.
// integration_status compares this exact text, spaces included, so a change of format makes
// installed blocks look out of date.
std::string notify_setting(std::string_view executable, const std::vector<std::string>& chained) {
    std::string setting =
        "notify = [" + toml_string(executable) + ", \"signal\", \"--agent\", \"codex\"";
    if (!chained.empty()) setting += ", \"--then\"";
    for (const auto& argument : chained) setting += ", " + toml_string(argument);
    return setting + "]";
}

std::expected<std::string, std::string> without_notify_block(std::string_view text) {
    if (auto layout = layout_of(text); !layout) return std::unexpected(layout.error());
    return stripped_of_block(text);
}

std::expected<std::string, std::string> with_notify_block(std::string_view text,
                                                          std::string_view executable, bool chain) {
    if (auto layout = layout_of(text); !layout) return std::unexpected(layout.error());
    // An earlier block goes first, so a second install finds the user's restored line and not
    // Pimlet's own setting. The result is parsed again because the line numbers used below must
    // fit base, not text.
    const std::string base = stripped_of_block(text);
    const auto layout = layout_of(base);
    if (!layout) return std::unexpected("with Pimlet's notify lines taken out " + layout.error());
    std::vector<std::string_view> lines = lines_of(base);
    std::size_t first_table = std::min(layout->first_table, lines.size());
    std::vector<std::string> chained;
    std::string kept_line;
    if (const auto& users = layout->notify) {
        // Only a notify that is one line of its own can be taken out and put back unchanged.
        if (!users->on_its_line || users->line >= first_table || !sets_notify(lines[users->line])) {
            return std::unexpected(
                "it sets a notify program of its own already (line " +
                std::to_string(users->line + 1) +
                "), in a form Pimlet cannot edit line by line; put it on one line of its own "
                "before the first table, as notify = [\"program\", \"argument\"]");
        }
        const std::string_view line = lines[users->line];
        if (!chain) {
            return std::unexpected("it sets a notify program of its own already (" +
                                   std::string(trimmed(line)) +
                                   "); Pimlet can run it after its own (install codex --chain)");
        }
        if (!users->program) {
            return std::unexpected("its notify program (" + std::string(trimmed(line)) +
                                   ") is not a list of strings that Pimlet can chain");
        }
        chained = *users->program;
        // The whole line is copied, with its indentation and any comment after the value, so that
        // removal can restore it exactly.
        kept_line = std::string(kChainedMark) + std::string(line);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(users->line));
        if (first_table > users->line) --first_table;
    }
    const std::string setting = notify_setting(executable, chained);
    std::vector<std::string_view> block = {kNotifyBlockStart};
    if (!kept_line.empty()) block.push_back(kept_line);
    block.push_back(setting);
    block.push_back(kNotifyBlockEnd);
    // A key below a table header would belong to that table, so the block must stand before the
    // first one.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first_table), block.begin(),
                 block.end());
    return joined(lines, true);
}

// Looks between the marks alone, so a notify the user set elsewhere is not reported. The chained
// comment inside the block does not match, as it begins with "#". Nothing is parsed as TOML, so a
// file with a syntax error still gives an answer.
std::string notify_block_setting(std::string_view text) {
    bool inside = false;
    for (const auto line : lines_of(text)) {
        if (trimmed(line) == kNotifyBlockStart)
            inside = true;
        else if (trimmed(line) == kNotifyBlockEnd)
            inside = false;
        else if (inside && sets_notify(line))
            return std::string(trimmed(line));
    }
    return {};
}

}  // namespace pimlet
