/*
 * Puts a fixed table of settings into the process environment, leaving names already set as they
 * are, and recognises entries carrying those names, so both functions follow one table.
 */
#include "support/web_engine_environment.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/environment_entry.h"

namespace pimlet {

void set_web_engine_environment() {
    for (const auto& [name, value] : kWebEngineEnvironment) {
        ::setenv(std::string(name).c_str(), std::string(value).c_str(), /*overwrite=*/0);
    }
}

bool names_web_engine_setting(std::string_view entry) {
    return std::ranges::any_of(kWebEngineEnvironment, [entry](const EnvironmentSetting& setting) {
        return entry_sets(entry, setting.name);
    });
}

}  // namespace pimlet
