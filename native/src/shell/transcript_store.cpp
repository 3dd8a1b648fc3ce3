/*
 * Keeps each tab's transcript as a JSON file in one folder. Saving, loading and removing a single
 * transcript first turn the id into a path, and an id that fails the check stops there with an
 * error. Loading then narrows down what it found, by file type, size and finally content, and
 * renames a file it refuses instead of deleting it. Failures come back as text in the expected
 * value, while a missing file counts as an ordinary empty result.
 */
#include "shell/transcript_store.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "shell/atomic_file.h"
#include "shell/data_directory.h"
#include "support/os_error.h"
#include "support/unique_fd.h"

namespace pimlet::shell {
namespace {

// Keeps file names short: 64 characters, ".json", ".corrupt-" and a timestamp of up to 20
// characters come to 98, well under the usual limit of 255 bytes.
constexpr size_t kMaxIdLength = 64;

// Reads at most `limit` bytes and says whether the file held more; the caller has checked the
// size already, this only keeps a file that grows meanwhile from being read past the cap.
std::expected<std::string, std::string> read_up_to(int fd, size_t limit) {
    std::string contents;
    char buffer[65536];
    // With <= the loop goes on at exactly `limit` bytes, so one more read can tell a full file
    // from one that is too long. The result may thus pass the limit by up to one buffer: for
    // 4194304, at most 4259840 bytes.
    while (contents.size() <= limit) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failed_call_text("read", errno));
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    return contents;
}

// Why the text is not a transcript this version reads, or nothing when it is one.
std::optional<std::string> reason_to_refuse(const std::string& contents) {
    // The last argument turns exceptions off, so bad JSON yields a discarded value to test.
    const auto parsed = nlohmann::json::parse(contents, nullptr, false);
    if (parsed.is_discarded()) return "does not parse";
    if (!parsed.is_object()) return "is not an object";
    const auto version = parsed.find("version");
    // A version written as 1.0 or "1" is refused here too, which makes the integer conversion
    // below sound.
    if (version == parsed.end() || !version->is_number_integer()) return "has no version";
    if (version->get<int64_t>() != TranscriptStore::kVersion) {
        return "is of version " + std::to_string(version->get<int64_t>());
    }
    const auto messages = parsed.find("messages");
    if (messages == parsed.end() || !messages->is_array()) return "has no messages";
    return std::nullopt;
}

}  // namespace

bool TranscriptStore::is_valid_id(std::string_view id) {
    // The id becomes a file name: with no slash or dot allowed, it cannot lead out of the folder.
    if (id.empty() || id.size() > kMaxIdLength || id.front() == '-') return false;
    return std::ranges::all_of(
        id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}

std::expected<std::filesystem::path, std::string> TranscriptStore::path_of(
    std::string_view id) const {
    if (!is_valid_id(id)) return std::unexpected("invalid tab id: \"" + std::string(id) + "\"");
    return folder_ / (std::string(id) + ".json");
}

std::expected<void, std::string> TranscriptStore::save(std::string_view id,
                                                       std::string_view contents) const {
    auto path = path_of(id);
    if (!path) return std::unexpected(path.error());
    // The same bound as in load: exactly 4194304 bytes pass both ways. The text itself is not
    // parsed here, only when it is loaded.
    if (contents.size() > kByteCap) {
        return std::unexpected("transcript of " + std::to_string(contents.size()) +
                               " bytes is over the cap of " + std::to_string(kByteCap));
    }
    if (auto ready = ensure_private_directory(folder_); !ready) return ready;
    return write_file_atomically(*path, contents);
}

std::expected<TranscriptStore::Loaded, std::string> TranscriptStore::load(
    std::string_view id) const {
    auto path = path_of(id);
    if (!path) return std::unexpected(path.error());
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has this name; the type check
    // below then turns it away.
    UniqueFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT) return Loaded{};
        // A link in its place is not followed: it is moved aside like any other stranger.
        if (errno == ELOOP) return set_aside(*path, "is a symbolic link");
        return std::unexpected(failed_call_text("open", errno));
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks and the read concern the same
    // file even if the name is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(failed_call_text("fstat", errno));
    if (!S_ISREG(info.st_mode)) return set_aside(*path, "is not a regular file");
    if (static_cast<uint64_t>(info.st_size) > kByteCap) {
        return set_aside(*path, "is over the size cap");
    }
    auto contents = read_up_to(fd.get(), kByteCap);
    if (!contents) return std::unexpected(contents.error());
    if (contents->size() > kByteCap) return set_aside(*path, "grew over the size cap");
    if (auto refused = reason_to_refuse(*contents)) return set_aside(*path, *refused);
    return Loaded{.contents = std::move(*contents), .set_aside = std::nullopt};
}

std::expected<TranscriptStore::Loaded, std::string> TranscriptStore::set_aside(
    const std::filesystem::path& path, std::string_view why) const {
    auto aside = path;
    // For example, "ab.json" becomes "ab.json.corrupt-1700000000" in the same folder, so the
    // rename never crosses file systems.
    aside += ".corrupt-" + std::to_string(clock_());
    // A rename acts on a symbolic link itself and leaves its target alone.
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        return std::unexpected("cannot move the transcript " + path.string() +
                               " aside: " + failed_call_text("rename", errno));
    }
    // The reason is a string_view, which need not end in a null, hence the explicit length.
    g_message("transcript %s %.*s; moved aside as %s", path.c_str(), static_cast<int>(why.size()),
              why.data(), aside.c_str());
    return Loaded{.contents = std::nullopt, .set_aside = std::move(aside)};
}

std::expected<void, std::string> TranscriptStore::remove(std::string_view id) const {
    auto path = path_of(id);
    if (!path) return std::unexpected(path.error());
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(failed_call_text("unlink", errno));
    }
    return {};
}

std::expected<void, std::string> TranscriptStore::remove_all() const {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_, error);
    if (error) {
        // No folder means there is nothing to remove.
        if (error == std::errc::no_such_file_or_directory) return {};
        return std::unexpected("cannot list " + folder_.string() + ": " + error.message());
    }
    // One failure does not stop the sweep: the remaining entries are still tried, and the first
    // error is reported at the end.
    std::optional<std::string> first_failure;
    for (const auto& entry : entries) {
        if (::unlink(entry.path().c_str()) != 0 && errno != ENOENT && !first_failure) {
            first_failure = failed_call_text("unlink", errno);
        }
    }
    if (first_failure) return std::unexpected(*first_failure);
    return {};
}

// Run this before the first save, or it could delete the temporary file of a save in progress.
// Failures are ignored.
void TranscriptStore::remove_stale_temporaries() const {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_, error);
    if (error) return;
    for (const auto& entry : entries) {
        const auto name = entry.path().filename().string();
        // A valid id has no dot, so neither "ab.json" nor "ab.json.corrupt-5" can match;
        // ".ab.json.tmp-1" does.
        if (name.starts_with(".") && name.find(".json.tmp-") != std::string::npos) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

}  // namespace pimlet::shell
