/*
 * Installs one GLib writer that picks between two routes for each message. The writer finds the
 * message's domain among its structured fields and asks forced_through about it. A yes goes
 * straight to the journal or the standard streams, which write without the G_MESSAGES_DEBUG
 * filter; a no goes to GLib's default writer, which applies it.
 */
#include "shell/log_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace pimlet::shell {
namespace {

constexpr const char* kDomain = "pimlet";

std::string domain_of(const GLogField* fields, gsize count) {
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") != 0) continue;
        const auto* text = static_cast<const char*>(fields[i].value);
        // A negative length marks a nul-terminated string.
        return fields[i].length < 0 ? std::string(text)
                                    : std::string(text, static_cast<std::size_t>(fields[i].length));
    }
    // A message without a domain compares as "", which differs from kDomain, so it takes the
    // default route.
    return {};
}

GLogWriterOutput write_message(GLogLevelFlags level, const GLogField* fields, gsize count,
                               gpointer debug_enabled) {
    if (forced_through(level, domain_of(fields, count).c_str(), debug_enabled != nullptr)) {
        // If the journal does not take the message, it still reaches the stream below.
        if (g_log_writer_is_journald(fileno(stderr)) &&
            g_log_writer_journald(level, fields, count, nullptr) == G_LOG_WRITER_HANDLED) {
            return G_LOG_WRITER_HANDLED;
        }
        return g_log_writer_standard_streams(level, fields, count, nullptr);
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

bool forced_through(GLogLevelFlags level, const char* domain, bool debug_enabled) {
    return debug_enabled && (level & G_LOG_LEVEL_DEBUG) != 0 && domain != nullptr &&
           std::strcmp(domain, kDomain) == 0;
}

void install_log_writer(bool debug_enabled) {
    // Diagnostics, debug ones included, stay off stdout, which a script may be reading.
    g_log_writer_default_set_use_stderr(TRUE);
    // The flag travels as the pointer itself, null for false, so there is nothing to free.
    g_log_set_writer_func(write_message, debug_enabled ? GINT_TO_POINTER(1) : nullptr, nullptr);
}

}  // namespace pimlet::shell
