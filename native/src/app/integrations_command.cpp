/*
 * Parses the words after `pimlet integrations` and either prints each agent's state or plans,
 * shows and applies an install or removal. Nothing is written before the whole command line is
 * understood and a plan exists. The plan that was shown is the very object applied, so what the
 * user agrees to is what apply_plan gets.
 */
#include "app/integrations_command.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

namespace pimlet {
namespace {

constexpr const char* kUsage =
    "Usage: pimlet integrations status\n"
    "       pimlet integrations install claude|codex|gemini [--yes]\n"
    "       pimlet integrations install codex --chain [--yes]   (keeps your notify program, run "
    "after Pimlet's)\n"
    "       pimlet integrations remove claude|codex|gemini\n";

bool known_agent(std::string_view agent) {
    const auto& agents = integrated_agents();
    return std::ranges::find(agents, agent) != agents.end();
}

int print_status(const IntegrationContext& context, std::ostream& out) {
    for (const std::string& agent : integrated_agents()) {
        const AgentIntegration status = integration_status(agent, context);
        out << agent << ": ";
        // An agent that was not found still gets its hooks state printed, since its hooks are
        // reported separately from the program.
        if (status.found_at) {
            out << "found at " << *status.found_at;
            if (!status.version.empty()) out << " (" << status.version << ")";
        } else {
            out << "not found on PATH";
        }
        out << "; hooks " << hooks_state_name(status.hooks) << "\n";
    }
    return 0;
}

}  // namespace

int run_integrations_command(std::span<const std::string_view> arguments,
                             const IntegrationContext& context, std::istream& answers,
                             std::ostream& out, std::ostream& errors) {
    if (arguments.size() == 1 && arguments[0] == "status") return print_status(context, out);
    const bool install = !arguments.empty() && arguments[0] == "install";
    const bool remove = !arguments.empty() && arguments[0] == "remove";
    bool yes = false;
    bool chain = false;
    // The size test comes before known_agent, so arguments[1] is read only when it exists.
    bool understood = (install || remove) && arguments.size() >= 2 && known_agent(arguments[1]);
    // Flags belong to install alone, and --chain to codex alone: `remove codex --yes` and `install
    // claude --chain` both end in the usage text with status 2.
    for (std::size_t i = 2; understood && i < arguments.size(); ++i) {
        if (install && arguments[i] == "--yes")
            yes = true;
        else if (install && arguments[i] == "--chain" && arguments[1] == "codex")
            chain = true;
        else
            understood = false;
    }
    if (!understood) {
        errors << kUsage;
        return 2;
    }
    const std::string agent(arguments[1]);
    auto plan = install ? plan_install(agent, context, chain) : plan_remove(agent, context);
    if (!plan) {
        errors << "pimlet: " << plan.error() << "\n";
        return 1;
    }
    // An empty plan counts as success: the description says why and no question is asked, even
    // without --yes.
    if (plan->changes.empty()) {
        out << describe_plan(*plan);
        return 0;
    }
    // Only an install asks; a removal goes ahead at once.
    if (install && !yes) {
        out << describe_plan(*plan) << "Write this? [y/N] " << std::flush;
        std::string answer;
        // At the end of the input the answer stays empty, which counts as a no, so a run without a
        // terminal needs --yes.
        std::getline(answers, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            errors << "pimlet: nothing was written\n";
            return 1;
        }
    }
    // Paths are listed only after the whole plan was applied without an error.
    if (auto applied = apply_plan(*plan); !applied) {
        errors << "pimlet: " << applied.error() << "\n";
        return 1;
    }
    for (const FileChange& change : plan->changes) out << "wrote " << change.path.string() << "\n";
    return 0;
}

}  // namespace pimlet
