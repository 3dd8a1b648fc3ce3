#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

#include "app/agent_integrations.h"

namespace pimlet {

// `pimlet integrations status | install AGENT [--yes] | remove AGENT`: install shows what it
// will write and asks, unless --yes. Answers the exit status: 0 done, 1 refused (the reason on
// `errors`), 2 a usage mistake.
[[nodiscard]] int run_integrations_command(std::span<const std::string_view> arguments,
                                           const IntegrationContext& context, std::istream& answers,
                                           std::ostream& out, std::ostream& errors);

}  // namespace pimlet
