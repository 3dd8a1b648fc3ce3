#include "services/path_name.h"

namespace pimlet {

std::optional<std::string_view> last_path_component(std::string_view path) {
    size_t end = path.size();
    while (end > 0) {
        const size_t slash = path.rfind('/', end - 1);
        const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") return component;
        if (slash == std::string_view::npos) break;
        end = slash;
    }
    return std::nullopt;
}

std::string_view file_extension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace pimlet
