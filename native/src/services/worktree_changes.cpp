/*
 * Works out what a worktree changed by running git and parsing its NUL-separated output.
 * fork_point gives the commit to compare with, and changed_files takes it as `since`, merging a
 * diff of tracked files with a listing of untracked ones in a map keyed by git's own path bytes.
 * has_uncommitted_changes stands apart: it asks git status and needs no base.
 */
#include "services/worktree_changes.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "services/git_command.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

// The NUL-terminated fields of git's -z output.
std::vector<std::string_view> nul_fields(std::string_view output) {
    std::vector<std::string_view> fields;
    while (!output.empty()) {
        const size_t end = output.find('\0');
        fields.push_back(output.substr(0, end));
        // The last field may lack its NUL; substr has then already taken the rest.
        if (end == std::string_view::npos) break;
        output.remove_prefix(end + 1);
    }
    return fields;
}

// The whole text must be a number, so numstat's "-" for a binary file becomes an empty count, not
// 0.
std::optional<uint64_t> count(std::string_view digits) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Letters other than A and D, such as T for a change of file type, count as "modified".
const char* status_word(std::string_view letter) {
    if (letter == "A") return "added";
    if (letter == "D") return "deleted";
    return "modified";
}

// Lines of a new file as numstat would count them; empty for a binary one (a NUL in its start).
std::pair<std::optional<uint64_t>, std::optional<uint64_t>> untracked_counts(
    const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Git applies the same test to the first 8000 bytes, so a later NUL leaves the file counted as
    // text.
    if (text.substr(0, 8000).find('\0') != std::string::npos) return {std::nullopt, std::nullopt};
    uint64_t lines = static_cast<uint64_t>(std::ranges::count(text, '\n'));
    // A last line without a newline still counts: "a\nb" holds one newline but two lines, and an
    // empty file has none.
    if (!text.empty() && text.back() != '\n') ++lines;
    return {lines, 0};
}

}  // namespace

std::expected<std::string, std::string> fork_point(const PimletWorktree& worktree) {
    auto shared =
        git_output(worktree.path, {"merge-base", "--end-of-options", worktree.base, "HEAD"});
    if (!shared) {
        return std::unexpected("The base " + worktree.base + " of " + worktree.branch +
                               " is gone or shares no commit with it");
    }
    return first_line(*shared);
}

std::expected<std::vector<ChangedFile>, std::string> changed_files(const PimletWorktree& worktree,
                                                                   const std::string& since) {
    // One diff gives both: the raw records (":<modes> <hashes> <letter>", then the path) and the
    // numstat ones ("added<TAB>removed<TAB>path", "-" counts for a binary file).
    auto changes = git_output(worktree.path,
                              {"diff", "--no-renames", "--no-ext-diff", "--ignore-submodules=dirty",
                               "--raw", "--numstat", "-z", since, "--"});
    if (!changes) return std::unexpected(std::move(changes.error()));
    auto untracked =
        git_output(worktree.path, {"ls-files", "-z", "--others", "--exclude-standard", "--"});
    if (!untracked) return std::unexpected(std::move(untracked.error()));

    std::map<std::string, ChangedFile> files;
    const auto fields = nul_fields(*changes);
    // Git prints the raw records before the numstat ones, so a file's entry exists by the time its
    // counts arrive. The fields ":100644 100644 1a2b 3c4d M", "a.txt" and "3<TAB>1<TAB>a.txt" make
    // one modified file with 3 lines added and 1 removed. --no-renames holds every record to a
    // single path.
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (field.starts_with(':')) {
            if (i + 1 >= fields.size()) break;
            std::string git_path(fields[++i]);
            const std::string_view letter = field.substr(field.rfind(' ') + 1);
            files[git_path] = ChangedFile{decode_utf8_lossy(git_path), git_path,
                                          status_word(letter), std::nullopt, std::nullopt};
            continue;
        }
        const size_t first = field.find('\t');
        // With no tab at all, first is npos and first + 1 wraps to 0; the second search finds
        // nothing either and the field is skipped.
        const size_t second = field.find('\t', first + 1);
        if (second == std::string_view::npos) continue;
        // Only the first two tabs separate fields, so a tab inside the path stays part of it.
        auto found = files.find(std::string(field.substr(second + 1)));
        if (found == files.end()) continue;
        found->second.added = count(field.substr(0, first));
        found->second.removed = count(field.substr(first + 1, second - first - 1));
    }
    for (std::string_view name : nul_fields(*untracked)) {
        if (name.empty()) continue;
        std::string git_path(name);
        auto [added, removed] = untracked_counts(std::filesystem::path(worktree.path) / git_path);
        // Replaces the diff's entry if there is one: a file taken out of the index but left on
        // disk is "deleted" to the diff and untracked to ls-files.
        files[git_path] =
            ChangedFile{decode_utf8_lossy(git_path), git_path, "untracked", added, removed};
    }
    std::vector<ChangedFile> listed;
    // The map's order is the byte order of git_path, which gives the promised path order.
    for (auto& [name, file] : files) listed.push_back(std::move(file));
    return listed;
}

std::expected<bool, std::string> has_uncommitted_changes(const std::string& path) {
    auto status = git_output(
        path, {"status", "--porcelain", "-z", "--no-renames", "--ignore-submodules=dirty"});
    if (!status) return std::unexpected(std::move(status.error()));
    return !status->empty();
}

}  // namespace pimlet
