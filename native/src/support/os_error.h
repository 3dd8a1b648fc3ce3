#pragma once

#include <string>
#include <string_view>

namespace pimlet {

// "<the system's description> (os error N)": the form in which system failures reach the page.
[[nodiscard]] std::string os_error_text(int error_number);

// "failed to <call>: <the system's description>": the form used inside the terminal layer.
[[nodiscard]] std::string failed_call_text(std::string_view call, int error_number);

}  // namespace pimlet
