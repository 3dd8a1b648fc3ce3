#pragma once

namespace pimlet {

// Whether PIMLET_DEBUG asks for debug messages: any value but empty or "0".
[[nodiscard]] bool debug_requested(const char* pimlet_debug);

}  // namespace pimlet
