/*
 * Applies one table of web engine variables to the process, keeping values that are already set,
 * and recognises environment entries that set one of them.
 */
#include "main/support/web_engine_environment.h"

#include <cstdlib>
#include <string>

namespace pimlet {

void set_web_engine_environment() {
    for (const auto& [name, value] : kWebEngineEnvironment) {
        ::setenv(std::string(name).c_str(), std::string(value).c_str(), /*overwrite=*/0);
    }
}

bool names_web_engine_setting(std::string_view entry) {
    for (const auto& setting : kWebEngineEnvironment) {
        // The size test keeps the index in range; the '=' test stops a setting A from matching
        // "AB=1".
        if (entry.size() > setting.name.size() && entry.starts_with(setting.name) &&
            entry[setting.name.size()] == '=') {
            return true;
        }
    }
    return false;
}

}  // namespace pimlet
