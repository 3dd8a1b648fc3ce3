#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "pty/pty_manager.h"
#include "scoped_fixtures.h"

namespace pimlet::testing {

// A temporary HOME and bash as the shell, the setting every terminal test starts from.
struct ShellHome {
    TempDir home;
    ScopedEnv home_env{"HOME", home.str()};
    ScopedEnv shell_env{"SHELL", std::string("/bin/bash")};
};

// Collects a terminal's output until it contains `needle`; answers everything collected.
// Output of other terminals read on the way is dropped.
inline std::string read_until(PtyManager& ptys, const std::string& id, const std::string& needle,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string collected;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto& record : ptys.read_all()) {
            if (record.id == id) collected += record.bytes;
        }
        if (collected.find(needle) != std::string::npos) return collected;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return collected;
}

inline bool process_exists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

}  // namespace pimlet::testing
