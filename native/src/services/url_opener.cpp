#include "services/url_opener.h"

#include <array>

#include "support/os_error.h"
#include "support/subprocess.h"

namespace pimlet {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Spaces and control characters (C0, DEL and, encoded in UTF-8, C1) have no place in an address
// and could be read as several arguments or terminal controls by whatever handles it next.
bool has_space_or_control(std::string_view url) {
    for (size_t i = 0; i < url.size(); ++i) {
        auto byte = static_cast<unsigned char>(url[i]);
        if (byte <= 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < url.size()) {
            auto next = static_cast<unsigned char>(url[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

}  // namespace

bool is_openable_url(std::string_view url) {
    if (url.size() > kMaxUrlBytes || has_space_or_control(url)) return false;
    for (std::string_view scheme : std::array<std::string_view, 2>{"http://", "https://"}) {
        if (starts_with_ignoring_case(url, scheme)) return url.size() > scheme.size();
    }
    return false;
}

std::expected<void, std::string> open_url(std::string_view url) {
    if (!is_openable_url(url)) return std::unexpected(std::string(kOpenUrlRefusal));
    // The browser may take its time, or never end: it is not waited for.
    auto started = start_detached({"xdg-open", std::string(url)});
    if (!started) return std::unexpected(os_error_text(started.error()));
    return {};
}

}  // namespace pimlet
