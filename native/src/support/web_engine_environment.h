#pragma once

#include <array>
#include <string_view>

namespace pimlet {

struct EnvironmentSetting {
    std::string_view name;
    std::string_view value;
};

// Settings for the WebKit processes the app starts, which take the app's environment.
//
// WebKit collects a page's script heap between frames, and those collections are of the young
// generation only unless a full one is due. Under a long flood of terminal output the full ones
// can stop for good (their timer waits forever once a full collection has freed nothing), and
// the old generation then grows by megabytes a second. With generational collection off, every
// collection is a full one; the page's live heap is 10-20 MiB, so each takes a few
// milliseconds.
inline constexpr std::array<EnvironmentSetting, 1> kWebEngineEnvironment = {{
    {"JSC_useGenerationalGC", "0"},
}};

// Sets each of them that the environment does not already name: a value set from outside wins,
// for comparing. setenv is not safe beside other threads: call it first thing in main.
void set_web_engine_environment();

// Whether `entry` ("NAME=value") names one of them: the shells in the terminals keep the
// engine defaults of the programs they run.
[[nodiscard]] bool names_web_engine_setting(std::string_view entry);

}  // namespace pimlet
