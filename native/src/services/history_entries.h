#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/history_line.h"

namespace pimlet {

enum class HistoryFormat {
    zsh_extended,  // lines beginning with ": " carry a start time
    bash,          // "#<seconds>" lines carry the start time of the entry that follows
};

// The entries of a history file's bytes, newest first, read as the shell itself reads its file.
// Each answer is a view valid until the next call.
class HistoryEntriesFromEnd {
  public:
    HistoryEntriesFromEnd(std::string_view contents, HistoryFormat format);

    [[nodiscard]] std::optional<HistoryLine> next();

  private:
    [[nodiscard]] std::optional<std::string_view> previous_line();
    [[nodiscard]] std::optional<HistoryLine> next_zsh();
    [[nodiscard]] std::optional<HistoryLine> next_bash();
    [[nodiscard]] std::optional<HistoryLine> next_bash_multiline();

    std::string_view contents_;
    HistoryFormat format_;
    size_t end_;  // where the line before the ones already read ends
    bool done_ = false;
    // bash joins the lines that follow a timestamp into one entry when its file begins with one:
    // that is how it writes a command of several lines (`shopt -s lithist`).
    bool multiline_entries_ = false;
    // A line read ahead, whose entry is not known yet: whether a timestamp precedes it decides.
    std::optional<std::string_view> held_;
    std::vector<std::string_view> parts_;
    std::string joined_;
};

}  // namespace pimlet
