#pragma once

#include <glib.h>

#include "support/debug_request.h"

namespace pimlet::shell {

using pimlet::debug_requested;

// Whether a message at `level` from `domain` is to be written even though GLib's own filter
// (G_MESSAGES_DEBUG) would drop it: only our own debug messages, and only when asked for.
[[nodiscard]] bool forced_through(GLogLevelFlags level, const char* domain, bool debug_enabled);

// Sends every GLib message on through GLib's default writer (the journal when stderr is
// connected to it, as for apps started from the desktop; stderr, never stdout, otherwise), and with
// `debug_enabled` also the "pimlet" domain's debug messages. Call once, before the first message.
// The variable G_MESSAGES_DEBUG would do the same but is inherited by every shell we start.
void install_log_writer(bool debug_enabled);

}  // namespace pimlet::shell
