#pragma once

#include <cstdint>

#include "services/process_scanner.h"

namespace pimlet {

// True when the process runs now under one of the terminals' shells (as a child, grandchild,
// ...), read from the live process table rather than from an earlier scan: a pid that has since
// ended, or been reused by another process, does not count. The shells themselves do not count.
[[nodiscard]] bool descends_from_terminal(uint32_t pid, const TerminalRoots& roots);

}  // namespace pimlet
