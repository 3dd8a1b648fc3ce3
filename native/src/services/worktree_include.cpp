/*
 * Reads a list of extra paths and copies them from one checkout to another. The parser drops
 * entries that could lead outside the checkout, and the copier relies on that, since it joins each
 * path to both folders without checking it again.
 */
#include "services/worktree_include.h"

#include <filesystem>
#include <sstream>

#include "support/utf8.h"

namespace pimlet {

namespace fs = std::filesystem;

std::vector<std::string> parse_worktree_include(const std::string& text) {
    std::vector<std::string> paths;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string entry(trim_unicode_whitespace(line));
        if (entry.empty() || entry.starts_with('#')) continue;
        const fs::path path(entry);
        if (path.is_absolute()) continue;
        bool climbs = false;
        // Whole components are compared, so "a..b" passes while "a/../b" is refused, though it
        // would stay inside.
        for (const auto& part : path) climbs = climbs || part == "..";
        if (!climbs) paths.push_back(entry);
    }
    return paths;
}

std::vector<std::string> copy_included_files(const std::string& from, const std::string& to,
                                             const std::vector<std::string>& paths) {
    std::vector<std::string> failed;
    for (const std::string& relative : paths) {
        const fs::path source = fs::path(from) / relative;
        const fs::path target = fs::path(to) / relative;
        std::error_code error;
        // A dangling link still counts as a source, while a target already there is left alone and
        // not reported as failed.
        if (!fs::exists(fs::symlink_status(source, error)) || fs::exists(target, error)) continue;
        fs::create_directories(target.parent_path(), error);
        // If the parent folder could not be made, the copy fails as well and reports it through
        // the same error.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 error);
        if (error) failed.push_back(relative);
    }
    return failed;
}

}  // namespace pimlet
