#pragma once

#include <string>
#include <string_view>

#include "app/launch_request.h"
#include "shell/application.h"

namespace pimlet {

// The page's event for a tab asked for from the command line: {"cwd": path or null}.
inline constexpr const char* kOpenTabEvent = "open-tab";

// Has the main window's page open the tab the request asks for, if any. Main thread.
void open_requested_tab(shell::Application& app, const LaunchRequest& request);

// The running instance's answer to a later launch's request line: it raises the main window,
// opens the tab asked for and answers "ok", or "error: " and why. Main thread.
[[nodiscard]] std::string answer_second_launch(shell::Application& app, std::string_view line);

}  // namespace pimlet
