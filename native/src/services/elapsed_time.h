#pragma once

#include <cstdint>
#include <string_view>

namespace pimlet {

// Seconds in an elapsed time as ps prints it, [[dd-]hh:]mm:ss. A day count that is not a number
// counts as 0, clock pieces that are not numbers are dropped, and a clock of no or more than three
// pieces counts as 0: a malformed field shortens the uptime, it never rejects the line.
[[nodiscard]] uint64_t parse_elapsed_seconds(std::string_view field);

}  // namespace pimlet
