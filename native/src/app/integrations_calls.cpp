/*
 * Answers the window's integrations calls: status lists the agents, plan describes a change
 * without making it, and apply makes it. No plan is stored between the last two. The caller sends
 * back the description it was shown, and apply builds the plan again and goes ahead only if the
 * two descriptions are equal, so what is written is what was shown.
 */
#include "app/integrations_calls.h"

#include <algorithm>

namespace pimlet {
namespace {

// Checks the call's arguments and builds the plan; it writes nothing. `args` has to be an object,
// which the caller ensures.
std::expected<IntegrationPlan, std::string> plan_of(const nlohmann::json& args,
                                                    const IntegrationContext& context) {
    const auto agent = args.find("agent");
    const auto action = args.find("action");
    // The type is tested before the value is read, because get<std::string>() throws on anything
    // but a string.
    if (agent == args.end() || !agent->is_string() ||
        std::ranges::find(integrated_agents(), agent->get<std::string>()) ==
            integrated_agents().end()) {
        return std::unexpected(std::string("\"agent\" is not an agent Pimlet integrates"));
    }
    if (action == args.end() || !action->is_string())
        return std::unexpected(std::string("\"action\" is missing"));
    const auto chain = args.find("chain");
    if (*action == "install") {
        // Only the JSON value true turns chaining on; a missing "chain", the string "true" or the
        // number 1 leaves it off.
        return plan_install(agent->get<std::string>(), context,
                            chain != args.end() && *chain == true);
    }
    if (*action == "remove") return plan_remove(agent->get<std::string>(), context);
    return std::unexpected(std::string("\"action\" is install or remove"));
}

}  // namespace

bool is_integrations_call(std::string_view name) { return name.starts_with("integrations."); }

std::expected<nlohmann::ordered_json, std::string> answer_integrations_call(
    std::string_view name, const nlohmann::json& args, const IntegrationContext& context) {
    // Stands before the object check because status uses no arguments and can be called without
    // them.
    if (name == "integrations.status") {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const std::string& agent : integrated_agents()) {
            const AgentIntegration status = integration_status(agent, context);
            rows.push_back(
                {{"agent", agent},
                 {"foundAt", status.found_at ? nlohmann::ordered_json(*status.found_at) : nullptr},
                 {"version", status.version},
                 {"hooks", hooks_state_name(status.hooks)}});
        }
        return rows;
    }
    if (!args.is_object()) return std::unexpected(std::string("the arguments are not an object"));
    if (name == "integrations.plan") {
        auto plan = plan_of(args, context);
        if (!plan) return std::unexpected(plan.error());
        return nlohmann::ordered_json{{"description", describe_plan(*plan)},
                                      {"changes", plan->changes.size()}};
    }
    if (name == "integrations.apply") {
        auto plan = plan_of(args, context);
        if (!plan) return std::unexpected(plan.error());
        const auto shown = args.find("description");
        // A missing description is treated like a differing one, so nothing can be applied without
        // a plan's text.
        if (shown == args.end() || !shown->is_string() ||
            shown->get<std::string>() != describe_plan(*plan)) {
            return std::unexpected(
                std::string("the files changed since the plan was shown; nothing was written"));
        }
        if (auto applied = apply_plan(*plan); !applied) return std::unexpected(applied.error());
        // Success carries no data: the reply is a JSON null.
        return nullptr;
    }
    return std::unexpected("unknown command \"" + std::string(name) + "\"");
}

}  // namespace pimlet
