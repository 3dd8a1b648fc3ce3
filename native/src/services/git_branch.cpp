#include "services/git_branch.h"

#include <cstdlib>

#include "services/home_path.h"
#include "support/subprocess.h"
#include "support/utf8.h"

namespace pimlet {

std::optional<std::string> get_git_branch(std::string_view path) {
    // A NUL would silently cut the directory short on its way to chdir.
    if (path.find('\0') != std::string_view::npos) return std::nullopt;

    RunOptions options;
    options.cwd = expand_home_tilde(path, std::getenv("HOME"));
    auto run = run_program({"git", "rev-parse", "--abbrev-ref", "HEAD"}, options);
    if (!run || !run->succeeded()) return std::nullopt;

    const std::string output = decode_utf8_lossy(run->standard_output);
    const std::string_view branch = trim_unicode_whitespace(output);
    // git names a detached head "HEAD".
    if (branch.empty() || branch == "HEAD") return std::nullopt;
    return std::string(branch);
}

}  // namespace pimlet
