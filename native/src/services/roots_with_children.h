#pragma once

#include "services/process_scanner.h"

namespace pimlet {

// The roots whose shell has a child process now, read from /proc: a shell with no child has no
// descendant to list, so a scan of only such shells needs neither ps nor lsof. A root whose
// children cannot be read (no such process, or a kernel without the children files) is kept,
// and the tools decide.
[[nodiscard]] TerminalRoots roots_with_children(const TerminalRoots& roots);

}  // namespace pimlet
