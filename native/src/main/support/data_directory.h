#pragma once

#include <string>

namespace pimlet {

// The per-user application data directory: $XDG_DATA_HOME/com.tollen.pimlet, where
// XDG_DATA_HOME defaults to ~/.local/share (a relative XDG_DATA_HOME is ignored, as the XDG
// rules say). Not created here.
[[nodiscard]] std::string application_data_directory();

}  // namespace pimlet
