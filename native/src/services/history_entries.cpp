#include "services/history_entries.h"

#include <string.h>

#include <iterator>
#include <utility>

namespace pimlet {

HistoryEntriesFromEnd::HistoryEntriesFromEnd(std::string_view contents, HistoryFormat format)
    : contents_(contents),
      format_(format),
      end_(contents.size()),
      multiline_entries_(format == HistoryFormat::bash && bash_timestamp_of(contents)) {}

// A line ends at "\n", and a "\r" just before it belongs to the line ending.
std::optional<std::string_view> HistoryEntriesFromEnd::previous_line() {
    if (done_) return std::nullopt;
    const char* newline =
        end_ == 0 ? nullptr : static_cast<const char*>(memrchr(contents_.data(), '\n', end_));
    const size_t start =
        newline == nullptr ? 0 : static_cast<size_t>(newline - contents_.data()) + 1;
    std::string_view line = contents_.substr(start, end_ - start);
    if (end_ < contents_.size() && line.ends_with('\r')) line.remove_suffix(1);
    done_ = newline == nullptr;
    end_ = done_ ? 0 : start - 1;
    return line;
}

std::optional<HistoryLine> HistoryEntriesFromEnd::next() {
    switch (format_) {
        case HistoryFormat::zsh_extended:
            return next_zsh();
        case HistoryFormat::bash:
            return multiline_entries_ ? next_bash_multiline() : next_bash();
    }
    return std::nullopt;
}

std::optional<HistoryLine> HistoryEntriesFromEnd::next_zsh() {
    while (std::optional<std::string_view> line = previous_line()) {
        if (std::optional<HistoryLine> parsed = parse_zsh_history_line(*line)) return parsed;
    }
    return std::nullopt;
}

// Each line is an entry; a timestamp line gives its time to the line right after it. Empty lines
// are skipped, as bash skips them.
std::optional<HistoryLine> HistoryEntriesFromEnd::next_bash() {
    while (std::optional<std::string_view> line = previous_line()) {
        if (line->empty()) continue;
        std::optional<std::string_view> start_time = bash_timestamp_of(*line);
        if (start_time) {
            if (!held_) continue;
            return HistoryLine{*std::exchange(held_, std::nullopt), *start_time};
        }
        if (std::optional<std::string_view> newer = std::exchange(held_, *line)) {
            return HistoryLine{*newer, {}};
        }
    }
    if (held_) return HistoryLine{*std::exchange(held_, std::nullopt), {}};
    return std::nullopt;
}

// The lines between two timestamps are one entry, joined by line feeds.
std::optional<HistoryLine> HistoryEntriesFromEnd::next_bash_multiline() {
    std::vector<std::string_view>& lines = parts_;  // newest first
    lines.clear();
    while (std::optional<std::string_view> line = previous_line()) {
        if (line->empty()) continue;
        std::optional<std::string_view> start_time = bash_timestamp_of(*line);
        if (!start_time) {
            lines.push_back(*line);
            continue;
        }
        if (lines.empty()) continue;
        if (lines.size() == 1) return HistoryLine{lines.front(), *start_time};
        joined_.assign(lines.back());
        for (auto part = std::next(lines.rbegin()); part != lines.rend(); ++part) {
            joined_ += '\n';
            joined_.append(*part);
        }
        return HistoryLine{joined_, *start_time};
    }
    // The file begins with a timestamp, so every group of lines has one before it.
    return std::nullopt;
}

}  // namespace pimlet
