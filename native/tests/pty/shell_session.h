#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_manager.h"
#include "scoped_fixtures.h"

namespace pimlet::testing {

// A real shell on a real terminal, typed into one command line at a time, with every byte it
// printed kept in order. The shell runs from a temporary HOME holding the start-up files given.
class ShellSession {
  public:
    static constexpr std::string_view kInputBegins = "\x1b]133;B\x07";

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // `environment` is set on top of a clean one, for this shell only.
    ShellSession(const std::string& shell, const Pairs& home_files, const Pairs& environment = {})
        : home_env_("HOME", home_.str()),
          shell_env_("SHELL", shell),
          zdotdir_env_("ZDOTDIR", std::nullopt),
          data_home_env_("XDG_DATA_HOME", std::nullopt),
          config_home_env_("XDG_CONFIG_HOME", std::nullopt),
          data_dirs_env_("XDG_DATA_DIRS", std::nullopt),
          prompt_command_env_("PROMPT_COMMAND", std::nullopt),
          env_env_("ENV", std::nullopt),
          environment_(environment) {
        for (const auto& [name, value] : environment_) {
            extra_env_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
        }
        for (const auto& [name, text] : home_files) {
            std::filesystem::path file = home_.path() / name;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << text;
        }
        auto id = ptys_.create_in(kColumns, kRows, std::nullopt);
        if (id) id_ = *id;
    }

    static constexpr uint16_t kColumns = 80;
    static constexpr uint16_t kRows = 24;

    [[nodiscard]] bool started() const { return !id_.empty(); }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    [[nodiscard]] const TempDir& home() const { return home_; }

    // Waits for the first prompt to be ready for input.
    bool wait_for_prompt() { return wait_for_count(kInputBegins, 1); }

    // Types one line and waits until the shell is ready for the next one.
    bool run(const std::string& line) {
        size_t prompts = count(kInputBegins);
        if (!ptys_.write(id_, line + "\r")) return false;
        return wait_for_count(kInputBegins, prompts + 1);
    }

    // Collects output until `needle` has been printed `wanted` times.
    bool wait_for_count(std::string_view needle, size_t wanted,
                        std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (count(needle) < wanted) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            for (auto& record : ptys_.read_all()) {
                if (record.id == id_) bytes_ += record.bytes;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    [[nodiscard]] size_t count(std::string_view needle) const {
        size_t found = 0;
        for (size_t at = bytes_.find(needle); at != std::string::npos;
             at = bytes_.find(needle, at + needle.size())) {
            ++found;
        }
        return found;
    }

  private:
    TempDir home_;
    ScopedEnv home_env_;
    ScopedEnv shell_env_;
    ScopedEnv zdotdir_env_;
    ScopedEnv data_home_env_;
    ScopedEnv config_home_env_;
    ScopedEnv data_dirs_env_;
    ScopedEnv prompt_command_env_;
    ScopedEnv env_env_;
    Pairs environment_;  // ScopedEnv keeps a pointer to its name
    std::vector<std::unique_ptr<ScopedEnv>> extra_env_;
    PtyManager ptys_;
    std::string id_;
    std::string bytes_;
};

}  // namespace pimlet::testing
