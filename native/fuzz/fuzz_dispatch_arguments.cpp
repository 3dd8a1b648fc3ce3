// Feeds arbitrary JSON to the argument decoding of every command. Decoding never runs a command,
// so the fuzzer starts no terminal and no tool.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/argument_decoding.h"

namespace {

// Every error names the command; every success holds exactly the declared arguments.
void check(const pimlet::CommandSpec& command, const pimlet::DecodedArguments& decoded) {
    if (decoded.error) {
        if (decoded.error->find("`" + std::string(command.name) + "`") == std::string::npos) {
            std::abort();
        }
    } else if (decoded.arguments.size() != command.arguments.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto args = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) return 0;
    for (const pimlet::CommandSpec& command : pimlet::kCommands) {
        check(command, pimlet::decode_arguments(command.name, args));
    }
    return 0;
}
