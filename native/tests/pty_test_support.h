#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "pty/pty_manager.h"

namespace pimlet::testing {

// Sets an environment variable for the life of the object (each test runs in its own process).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pimlet-test-XXXXXX");
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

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
