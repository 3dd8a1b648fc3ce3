/*
 * Supplies the script that carries calls between a page and the native message handler, and the
 * address pattern that limits where such a script runs.
 */
#include "shell/bridge_relay.h"

namespace pimlet::shell {

// An event that is not a well-formed call is left uncancelled and gets no reply, which the page
// can detect at once. The id stays in the relay: only cmd and args are posted, and the id is put
// back on the answer, so replies may arrive in any order.
std::string_view bridge_relay_script() {
    static constexpr std::string_view kScript = R"js((() => {
  const handler = window.webkit.messageHandlers.pimlet;
  const answer = (id, outcome) =>
    window.dispatchEvent(new CustomEvent("pimlet-reply", { detail: JSON.stringify({ id, ...outcome }) }));
  window.addEventListener("pimlet-call", (event) => {
    if (typeof event.detail !== "string") return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (typeof call !== "object" || call === null || typeof call.cmd !== "string") return;
    event.preventDefault();
    const { id, cmd, args } = call;
    handler.postMessage({ cmd, args }).then(
      (reply) => answer(id, { reply }),
      (error) => answer(id, { failed: String(error?.message ?? error) }));
  });
})();
)js";
    return kScript;
}

std::optional<std::string> page_pattern_of(std::string_view origin) {
    const auto scheme_end = origin.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
    auto host = origin.substr(scheme_end + 3);
    // A bracketed IPv6 host holds colons of its own; the port's colon comes after the bracket.
    const auto host_end = host.find(':', host.starts_with('[') ? host.find(']') : 0);
    host = host.substr(0, host_end);
    if (host.empty() || host.find('/') != std::string_view::npos) return std::nullopt;
    return std::string(origin.substr(0, scheme_end)) + "://" + std::string(host) + "/*";
}

}  // namespace pimlet::shell
