/*
 * Takes any non-empty value except exactly "0" as yes, even "false".
 */
#include "support/debug_request.h"

#include <cstring>

namespace pimlet {

bool debug_requested(const char* pimlet_debug) {
    return pimlet_debug != nullptr && pimlet_debug[0] != '\0' &&
           std::strcmp(pimlet_debug, "0") != 0;
}

}  // namespace pimlet
