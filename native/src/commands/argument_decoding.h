#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/arguments.h"
#include "commands/command_table.h"

namespace pimlet {

// The arguments of a call, or the text of the first thing wrong with them. A plain struct rather
// than std::expected so that the fuzz target's clang can build this layer.
struct DecodedArguments {
    Arguments arguments;
    std::optional<std::string> error;
};

// Reads the command's arguments from `args` in the command's order and stops at the first missing
// or rejected one. `args` must be a JSON object, or null (read as an object without keys); keys
// the command does not declare are ignored. Never throws except std::bad_alloc.
[[nodiscard]] DecodedArguments decode_arguments(const CommandSpec& command,
                                                const nlohmann::json& args);

// The same by name; a name that is not one of the commands gives the unknown-command error.
[[nodiscard]] DecodedArguments decode_arguments(std::string_view command,
                                                const nlohmann::json& args);

[[nodiscard]] std::string unknown_command_error(std::string_view command);

}  // namespace pimlet
