#include "shell/event_script.h"

namespace pimlet::shell {

std::string json_for_script(const nlohmann::json& value) {
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Outside strings JSON text is plain ASCII, so these bytes can only sit inside a string.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload) {
    nlohmann::json detail = {{"event", std::string(event)}, {"payload", payload}};
    return "window.dispatchEvent(new CustomEvent(\"pimlet-event\",{detail:" +
           json_for_script(detail) + "}));";
}

}  // namespace pimlet::shell
