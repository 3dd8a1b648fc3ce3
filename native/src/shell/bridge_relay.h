#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pimlet::shell {

// The script world that holds the bridge's message handler. The page's own scripts, and every
// frame inside it, run in the default world and never see the handler; only the relay does.
inline constexpr const char* kBridgeWorld = "pimlet-bridge";

// The relay, run in kBridgeWorld in the top frame of an app page from document start. The page
// asks it with a cancelable "pimlet-call" event on its window whose detail is the JSON text
// {id, cmd, args}; the relay cancels the event to say it took the call, and answers with a
// "pimlet-reply" event whose detail is the JSON text {id, reply} or {id, failed}. Only strings
// cross between the worlds.
[[nodiscard]] std::string_view bridge_relay_script();

// The user-script address pattern that matches every page of `origin` ("scheme://host[:port]").
// Such patterns have no port, so the pattern admits the host on any port: the bridge still
// checks the whole origin of the page before it answers.
[[nodiscard]] std::optional<std::string> page_pattern_of(std::string_view origin);

}  // namespace pimlet::shell
