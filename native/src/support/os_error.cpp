#include "support/os_error.h"

#include <cstring>

namespace pimlet {

namespace {
std::string describe(int error_number) {
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return text;
}
}  // namespace

std::string os_error_text(int error_number) {
    return describe(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string failed_call_text(std::string_view call, int error_number) {
    return "failed to " + std::string(call) + ": " + os_error_text(error_number);
}

}  // namespace pimlet
