// libFuzzer target: ps output of any shape must parse without a crash, and every row it keeps
// must look like a row: a command of valid UTF-8 words joined by single spaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/ps_table.h"
#include "support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view output(reinterpret_cast<const char*>(data), size);
    for (const pimlet::ProcessRow& row : pimlet::parse_ps_table(output)) {
        std::string_view command = row.command_line;
        if (command.empty() || command.front() == ' ' || command.back() == ' ' ||
            command.find("  ") != std::string_view::npos ||
            command.find('\n') != std::string_view::npos ||
            pimlet::decode_utf8_lossy(command) != command) {
            std::abort();
        }
    }
    return 0;
}
