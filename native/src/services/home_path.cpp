#include "services/home_path.h"

namespace pimlet {

std::string expand_home_tilde(std::string_view path, const char* home) {
    if (home == nullptr || !path.starts_with('~')) return std::string(path);
    return std::string(home) + std::string(path.substr(1));
}

}  // namespace pimlet
