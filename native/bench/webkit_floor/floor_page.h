#pragma once

#include <webkit2/webkit2.h>

namespace pimlet::bench {

// The floor's page, served from memory by a custom scheme as the app serves its own.
inline constexpr const char* kFloorScheme = "floor";
inline constexpr const char* kFloorPageAddress = "floor://bench/index.html";

void register_floor_scheme(WebKitWebContext* context);

}  // namespace pimlet::bench
