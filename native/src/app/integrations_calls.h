#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_integrations.h"

namespace pimlet {

// The settings window's calls, on the code `pimlet integrations` runs:
//   integrations.status              → [{agent, foundAt, version, hooks}]
//   integrations.plan {agent, action, chain?} → {description}: what "install" or "remove" will
//                                      write; "chain" keeps a notify program of the user's (Codex)
//   integrations.apply {agent, action, chain?, description} → null, once written; refused when the
//                                      plan is no longer the one the user was shown
// Nothing for a call of another name. They read files and start the agents (--version): not
// for the main thread.
[[nodiscard]] bool is_integrations_call(std::string_view name);
[[nodiscard]] std::expected<nlohmann::ordered_json, std::string> answer_integrations_call(
    std::string_view name, const nlohmann::json& args, const IntegrationContext& context);

}  // namespace pimlet
