#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pimlet::shell {

// Each tab's kept transcript, one file per tab: "<folder>/<tab id>.json", written whole and
// atomically, mode 0600. The page makes the text and keeps it within the caps; this side
// refuses what passes the size cap in either direction, so a file grown by other means (a
// bug, a hand edit, a disk filled with garbage) is never read whole. A file that does not
// parse, is not a transcript or comes from a newer version is moved aside as
// "<id>.json.corrupt-<unix time>", as the stores do with theirs.
// Holds nothing that changes: any thread may use it, the writer thread does.
class TranscriptStore {
  public:
    static constexpr size_t kByteCap = 4 * 1024 * 1024;
    static constexpr int64_t kVersion = 1;

    using Clock = std::function<int64_t()>;  // unix seconds, for naming corrupt files

    TranscriptStore(std::filesystem::path folder, Clock clock)
        : folder_(std::move(folder)), clock_(std::move(clock)) {}

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // The ids the app makes for its tabs: lower-case hexadecimal digits and hyphens.
    [[nodiscard]] static bool is_valid_id(std::string_view id);

    [[nodiscard]] std::expected<void, std::string> save(std::string_view id,
                                                        std::string_view contents) const;

    struct Loaded {
        // Absent when nothing is kept for the tab, or what was there has just been moved aside.
        std::optional<std::string> contents;
        std::optional<std::filesystem::path> set_aside;
    };
    [[nodiscard]] std::expected<Loaded, std::string> load(std::string_view id) const;

    // A file that is not there is not an error.
    [[nodiscard]] std::expected<void, std::string> remove(std::string_view id) const;

    // Every kept transcript, with what was moved aside and any temporary file a cut-short
    // save left behind.
    [[nodiscard]] std::expected<void, std::string> remove_all() const;

    // Temporary files of saves that a kill cut short; only this process writes here, and it
    // has not started to.
    void remove_stale_temporaries() const;

  private:
    [[nodiscard]] std::expected<std::filesystem::path, std::string> path_of(
        std::string_view id) const;
    [[nodiscard]] std::expected<Loaded, std::string> set_aside(const std::filesystem::path& path,
                                                               std::string_view why) const;

    std::filesystem::path folder_;
    Clock clock_;
};

}  // namespace pimlet::shell
