/*
 * Carries out a decoded launch request on the running app, raising the window and then sending the
 * page its tab event. Decoding comes first, so a malformed line changes nothing and only gets the
 * error back.
 */
#include "app/second_launch.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace pimlet {

void open_requested_tab(shell::Application& app, const LaunchRequest& request) {
    if (!request.new_tab) return;
    // An empty directory goes out as JSON null, which tells it apart from a path.
    app.send_to_main_window(
        kOpenTabEvent,
        {{"cwd", request.cwd.empty() ? nlohmann::json(nullptr) : nlohmann::json(request.cwd)}});
}

std::string answer_second_launch(shell::Application& app, std::string_view line) {
    auto request = decode_launch_request(line);
    if (!request) {
        g_warning("ignored a launch request: %s", request.error().c_str());
        return "error: " + request.error();
    }
    if (request->new_tab) {
        g_debug("a second launch asks for a new tab in %s",
                request->cwd.empty() ? "the home folder" : request->cwd.c_str());
    } else {
        g_debug("a second launch asks for the window");
    }
    app.present_main_window(request->activation_token);
    open_requested_tab(app, *request);
    return "ok";
}

}  // namespace pimlet
