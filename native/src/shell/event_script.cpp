#include "shell/event_script.h"

#include <algorithm>

namespace pimlet::shell {
namespace {

// Outside strings JSON text is plain ASCII, so the bytes of U+2028 and U+2029 (E2 80 A8, E2 80
// A9) can only sit inside a string. Text without them, nearly all of it, is returned as it is.
std::string escape_line_separators(std::string text) {
    size_t at = text.find('\xE2');
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 16);
    size_t copied = 0;
    for (; at != std::string::npos; at = text.find('\xE2', at + 1)) {
        if (at + 2 < text.size() && text[at + 1] == '\x80' &&
            (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
            out.append(text, copied, at - copied);
            out += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            copied = at + 3;
            at += 2;
        }
    }
    out.append(text, copied);
    return out;
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The same text nlohmann's dump writes for an ASCII string, an order of magnitude faster on
// a terminal's megabytes: runs that need no escape are copied whole.
void append_ascii_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(text, run);
    out += '"';
}

void append_json(std::string& out, const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (is_ascii(text)) {
            append_ascii_string(out, text);
            return;
        }
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            append_json(out, key);
            out += ':';
            append_json(out, member);
        }
        out += '}';
        return;
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            append_json(out, element);
        }
        out += ']';
        return;
    }
    out += escape_line_separators(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string json_for_script(const nlohmann::json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

std::string event_detail_json(std::string_view event, const nlohmann::json& payload) {
    // Written straight into the text rather than through a {event, payload} object, so a
    // terminal's megabytes of output are not copied into another JSON value first.
    std::string detail = "{\"event\":";
    if (payload.is_object() && payload.contains("data") && payload["data"].is_string()) {
        const auto& data = payload["data"].get_ref<const std::string&>();
        // Room for the escapes of line ends, one in every few dozen characters.
        detail.reserve(detail.size() + data.size() + data.size() / 16 + 256);
    }
    append_json(detail, std::string(event));
    detail += ",\"payload\":";
    append_json(detail, payload);
    detail += '}';
    return detail;
}

}  // namespace pimlet::shell
