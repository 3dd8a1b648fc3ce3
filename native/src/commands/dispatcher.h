#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "commands/command_table.h"
#include "commands/terminal_ownership.h"
#include "support/platform_interfaces.h"

namespace pimlet {

// A command's reply: its JSON result, or its error text.
using CommandResult = std::expected<nlohmann::ordered_json, std::string>;

struct CommandContext {
    AppState& state;
    DockBadge& badge;
    DesktopNotifier& notifier;
};

// Runs the bridge's commands: decodes a call's arguments against the command table, then runs the
// command's handler. Holds no state of its own; safe to call from several threads at once.
class Dispatcher {
  public:
    explicit Dispatcher(CommandContext context) : context_(context) {}

    // Decodes the arguments and runs the command on the calling thread. Never throws. A command
    // on a terminal claims it for the calling page; a created terminal belongs to it.
    [[nodiscard]] CommandResult dispatch(std::string_view name, const nlohmann::json& args,
                                         PageId caller = kNoPage) const;

    // The page has gone: its terminals wait for a claim and are closed without one.
    void page_gone(PageId page) const;

    // Empty for a name that is not in the command table.
    [[nodiscard]] static std::optional<CommandLane> lane_of(std::string_view name);

  private:
    CommandContext context_;
};

}  // namespace pimlet
