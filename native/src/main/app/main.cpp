/*
 * Starts the program: checks the arguments, builds the shared state and the command machinery,
 * runs the shell and takes everything down in order. A page's call enters through the first
 * handler given to the application, goes to the runner and from there to the dispatcher, which
 * works on the state and the badge. The setup hook fills the running services once the shell runs.
 */
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "main/app/setup_hook.h"
#include "main/commands/command_runner.h"
#include "main/commands/dispatcher.h"
#include "main/commands/terminal_reclaim.h"
#include "shell/application.h"
#include "shell/data_directory.h"
#include "shell/launcher_badge.h"

namespace {

pimlet::shell::ShellConfig app_config(bool automation) {
    pimlet::shell::ShellConfig config;
    config.identity = {.name = "Pimlet", .version = PIMLET_VERSION, .id = "com.tollen.pimlet"};
    auto& main = config.main_window;
    main.label = "main";
    main.url = "index.html?window=main";
    main.title = "Pimlet";
    main.width = 1100;
    main.height = 700;
    main.min_width = 600;
    main.min_height = 400;
    config.data_dir = pimlet::application_data_directory();
    // An empty variable counts as unset, so PIMLET_DEV_URL= leaves dev_url untouched.
    if (const char* dev_url = std::getenv("PIMLET_DEV_URL"); dev_url != nullptr && *dev_url != '\0') {
        config.dev_url = dev_url;
    }
    config.automation = automation;
#ifdef PIMLET_DEVELOPER_TOOLS
    config.developer_tools = true;
#endif
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) {
            automation = true;
        } else {
            std::cerr << "pimlet: unknown argument \"" << argv[i] << "\"\n";
            return 2;
        }
    }

    // Declared before the dispatcher and the application because both reach it by reference;
    // destruction runs in reverse, so it goes last.
    pimlet::AppState state;
    pimlet::shell::LauncherBadge badge("com.tollen.pimlet.desktop");
    const pimlet::Dispatcher dispatcher(pimlet::CommandContext{state, badge});
    std::unique_ptr<pimlet::CommandRunner> runner;
    pimlet::RunningServices services;

    // Both handlers capture the pointer itself, which is still null here. It must be filled before
    // run() lets a page send anything.
    pimlet::shell::Application app(
        app_config(automation),
        [&runner](std::string name, nlohmann::json args, pimlet::shell::Application::Reply reply,
                  pimlet::shell::Application::PageId page) {
            runner->submit(std::move(name), std::move(args), std::move(reply), page);
        },
        [&runner](pimlet::shell::Application::PageId page) { runner->page_gone(page); });
    runner = std::make_unique<pimlet::CommandRunner>(dispatcher);
    auto reclaimer = std::make_unique<pimlet::UnclaimedTerminalCloser>(state);

    const int status = app.run([&state, &services](pimlet::shell::Application& shell) {
        return pimlet::run_setup_hook(shell, state, services);
    });

    // Workers and the pump talk to the shell's queues, so they stop before the shell goes.
    if (services.pump) services.pump->stop();
    // Finishes the commands already submitted and joins the workers while the dispatcher, the
    // state and the application still exist.
    runner.reset();
    reclaimer.reset();
    // Leaving main ends `state`, which hangs up every shell at once.
    return status;
}
