// libFuzzer target: lsof output of any shape must parse without a crash, and every pid it keeps
// must have at least one port, each port once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/lsof_listeners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view output(reinterpret_cast<const char*>(data), size);
    for (auto& [pid, ports] : pimlet::parse_lsof_listeners(output)) {
        if (ports.empty()) std::abort();
        std::vector<uint16_t> sorted = ports;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) std::abort();
    }
    return 0;
}
