/*
 * Works out the application's data path from the environment, with the password database as a
 * fallback for the home directory.
 */
#include "main/support/data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pimlet {
namespace {

std::string home_directory() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null. The strings it
    // yields live in buffer, so the return copies them.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

std::string application_data_directory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // With HOME=/home/u, a relative value such as "data" gives /home/u/.local/share.
    std::string base = xdg != nullptr && xdg[0] == '/' ? std::string(xdg)
                                                       : home_directory() + "/.local/share";
    return base + "/com.tollen.pimlet";
}

}  // namespace pimlet
