#pragma once

#include <string>

namespace pimlet {

inline constexpr const char* kApplicationId = "com.tollen.pimlet";

// $XDG_DATA_HOME/com.tollen.pimlet, or $HOME/.local/share/com.tollen.pimlet when XDG_DATA_HOME
// is unset, empty or relative (as the XDG rules say). Empty when neither gives an absolute path.
[[nodiscard]] std::string data_directory_from(const char* xdg_data_home, const char* home);

// The per-user application data directory of this process: the rule above, with the user
// database's home when HOME is unset. Not created here.
[[nodiscard]] std::string application_data_directory();

}  // namespace pimlet
