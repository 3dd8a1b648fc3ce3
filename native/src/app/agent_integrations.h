#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pimlet {

// Installs and removes the hooks through which Claude Code, Codex and Gemini CLI tell Pimlet
// their state (`pimlet signal`). The settings window and `pimlet integrations` run this code.

struct IntegrationContext {
    std::filesystem::path home;
    std::string executable;  // this program's absolute path: what the hooks run
    std::string path_variable;
};

// One file as it is and as it will be.
struct FileChange {
    std::filesystem::path path;
    bool existed = false;
    std::string before;
    std::string after;
};

struct IntegrationPlan {
    std::string agent;
    std::vector<FileChange> changes;  // only files whose text changes
};

enum class HooksState { not_installed, installed, out_of_date };

struct AgentIntegration {
    std::string agent;
    std::optional<std::string> found_at;  // on PATH
    std::string version;                  // its --version, when found
    HooksState hooks = HooksState::not_installed;
};

[[nodiscard]] const std::vector<std::string>& integrated_agents();

// What installing would write, or why it cannot (a file that does not parse, is a symbolic
// link or cannot be written; a notify program of the user's for Codex). Writes nothing.
// `chain`: a notify program of the user's (Codex) is kept and run after Pimlet's.
[[nodiscard]] std::expected<IntegrationPlan, std::string> plan_install(
    const std::string& agent, const IntegrationContext& context, bool chain = false);
[[nodiscard]] std::expected<IntegrationPlan, std::string> plan_remove(
    const std::string& agent, const IntegrationContext& context);
// Writes the plan: each existing file is first kept beside it as <name>.pimlet-backup, then
// replaced atomically. Refuses, writing nothing, when a file changed since the plan was made.
[[nodiscard]] std::expected<void, std::string> apply_plan(const IntegrationPlan& plan);

[[nodiscard]] AgentIntegration integration_status(const std::string& agent,
                                                  const IntegrationContext& context);

// The plan as the user is shown it before anything is written.
[[nodiscard]] std::string describe_plan(const IntegrationPlan& plan);

[[nodiscard]] std::string hooks_state_name(HooksState state);

}  // namespace pimlet
