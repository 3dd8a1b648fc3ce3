/*
 * Builds the data folder's path as text from environment values, with the user database as the
 * last source for the home folder.
 */
#include "support/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pimlet {
namespace {

std::string account_home() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when no entry matches, hence the test of found. The result is
    // copied into a string before the buffer it points into goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::string data_directory_from(const char* xdg_data_home, const char* home) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        return std::string(xdg_data_home) + "/" + kApplicationId;
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/" + kApplicationId;
    }
    return {};
}

std::string application_data_directory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return data_directory_from(std::getenv("XDG_DATA_HOME"), home);
    // A relative HOME ends up here as well, not just an unset one.
    std::string fallback = account_home();
    return data_directory_from(std::getenv("XDG_DATA_HOME"),
                               fallback.empty() ? nullptr : fallback.c_str());
}

}  // namespace pimlet
