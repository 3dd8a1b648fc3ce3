#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pimlet::shell {

// An event's {event, payload} as JSON text: the detail of the "pimlet-event" DOM event a page
// receives. Payload text that is not valid UTF-8 arrives with replacement characters, so the
// whole text is valid UTF-8.
[[nodiscard]] std::string event_detail_json(std::string_view event, const nlohmann::json& payload);

// JSON text that is also a safe JavaScript expression: U+2028 and U+2029, legal in JSON strings
// but line terminators to older script parsers, are written as escapes.
[[nodiscard]] std::string json_for_script(const nlohmann::json& value);

}  // namespace pimlet::shell
