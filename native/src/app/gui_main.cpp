/*
 * Runs one launch from its arguments to its exit status. The integrations command, help and
 * version are answered first and end the process; otherwise the launch either passes its request
 * to an instance that is already running or becomes an instance itself. In the second case one
 * socket carries both agents' signals and later launches, and page calls go to the command runner
 * or, for integrations, to a thread of their own. The objects here refer to one another, so the
 * order in which they are declared, filled and reset matters.
 */
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/integrations_calls.h"
#include "app/integrations_command.h"
#include "app/launch_request.h"
#include "app/second_launch.h"
#include "app/setup_hook.h"
#include "app/signal_receiver.h"
#include "app/single_instance.h"
#include "commands/command_runner.h"
#include "commands/dispatcher.h"
#include "commands/terminal_reclaim.h"
#include "shell/application.h"
#include "shell/launcher_badge.h"
#include "shell/log_writer.h"
#include "support/data_directory.h"
#include "support/web_engine_environment.h"

namespace {

// Long enough for a primary that is still starting (WebKit's processes) to answer.
constexpr std::chrono::seconds kInstancePatience{10};

pimlet::shell::ShellConfig app_config(bool automation) {
    pimlet::shell::ShellConfig config;
    config.identity = {.name = "Pimlet", .version = PIMLET_VERSION, .id = pimlet::kApplicationId};
    auto& main = config.main_window;
    main.label = "main";
    main.url = "index.html?window=main";
    main.title = "Pimlet";
    main.width = 1100;
    main.height = 700;
    // Six panes (three by two) beside the sidebar keep a composer, a pane header and a few
    // rows of transcript each: about 220 x 250 px a pane.
    main.min_width = 920;
    main.min_height = 580;
    config.data_dir = pimlet::application_data_directory();
    // An empty PIMLET_DEV_URL counts as unset.
    if (const char* dev_url = std::getenv("PIMLET_DEV_URL");
        dev_url != nullptr && *dev_url != '\0') {
        config.dev_url = dev_url;
    }
    config.automation = automation;
#ifdef PIMLET_DEVELOPER_TOOLS
    config.developer_tools = true;
#endif
    return config;
}

// Builds the request that is either sent to the running instance or carried out by this one. A
// relative --cwd is resolved here, against this process's current directory, because the instance
// that opens the tab may have been started somewhere else.
std::expected<pimlet::LaunchRequest, std::string> launch_request_for(
    const pimlet::LaunchOptions& options) {
    pimlet::LaunchRequest request;
    request.new_tab = options.new_tab;
    if (options.cwd) {
        std::error_code error;
        const auto current = std::filesystem::current_path(error);
        if (error) return std::unexpected("cannot read the current directory: " + error.message());
        auto directory = pimlet::resolve_tab_directory(*options.cwd, current);
        if (!directory) return std::unexpected(directory.error());
        request.cwd = std::move(*directory);
    }
    request.activation_token = pimlet::activation_token_from(std::getenv("XDG_ACTIVATION_TOKEN"),
                                                             std::getenv("DESKTOP_STARTUP_ID"));
    return request;
}

// Hands the launch to the running instance; answers the process exit status.
int hand_over(pimlet::RunningInstance& running, const pimlet::LaunchRequest& request) {
    // One line goes out and one comes back. Only the exact reply "ok" gives status 0; any other
    // text is shown as the reason for the refusal, and no reply within kInstancePatience is an
    // error too.
    auto reply =
        pimlet::exchange_line(running, pimlet::encode_launch_request(request), kInstancePatience);
    if (!reply) {
        std::cerr << "pimlet: cannot reach the running Pimlet: " << reply.error() << "\n";
        return 1;
    }
    if (*reply != "ok") {
        std::cerr << "pimlet: the running Pimlet refused the request: " << *reply << "\n";
        return 1;
    }
    return 0;
}

// What the hooks run: this very executable, by its absolute path.
std::string own_executable() {
    // The link is read through the error_code overload, so a failure does not throw; the bare name
    // is then left for PATH to resolve.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("pimlet") : path.string();
}

// Read afresh for every integrations command or call, so nothing is shared with the detached
// threads that use it. Unset variables get a fallback because a std::string cannot be built from a
// null pointer.
pimlet::IntegrationContext integration_context() {
    const char* home = std::getenv("HOME");
    const char* path = std::getenv("PATH");
    return {.home = home != nullptr ? home : "/",
            .executable = own_executable(),
            .path_variable = path != nullptr ? path : ""};
}

// Where this instance hears its tabs' signals: the single-instance socket, or for an automation
// run one of its own.
std::optional<pimlet::PrimaryInstance> listen_for_signals(bool automation) {
    // An ordinary launch gets its socket from the claim in pimlet_gui_main, so there is nothing to
    // open for it here.
    if (!automation) return std::nullopt;
    const auto directory = pimlet::instance_directory(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    auto apart = directory ? pimlet::listen_apart(*directory)
                           : std::expected<pimlet::PrimaryInstance, std::string>(std::unexpect,
                                                                                 directory.error());
    if (!apart) {
        // Not fatal: the instance runs on without a socket, and only the agents' signals are lost.
        g_warning("the tabs' agents cannot signal this instance: %s", apart.error().c_str());
        return std::nullopt;
    }
    return std::move(*apart);
}

}  // namespace

// Everything but `pimlet signal`: the executable loads this library for it (main.cpp).
extern "C" __attribute__((visibility("default"))) int pimlet_gui_main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Has to come before parse_command_line, which takes options only and would turn
    // "integrations" down as an unexpected argument.
    if (!arguments.empty() && arguments[0] == "integrations") {
        return pimlet::run_integrations_command(
            std::span(arguments).subspan(1), integration_context(), std::cin, std::cout, std::cerr);
    }
    pimlet::set_web_engine_environment();
    const auto options = pimlet::parse_command_line(arguments);
    if (!options) {
        std::cerr << "pimlet: " << options.error() << "\n\n" << pimlet::usage_text();
        return 2;
    }
    if (options->action == pimlet::LaunchAction::help) {
        std::cout << pimlet::usage_text();
        return 0;
    }
    if (options->action == pimlet::LaunchAction::version) {
        std::cout << "pimlet " << PIMLET_VERSION << "\n";
        return 0;
    }
    pimlet::shell::install_log_writer(pimlet::shell::debug_requested(std::getenv("PIMLET_DEBUG")));

    // Resolved before the instance is claimed, so a bad --cwd ends with status 1 in the terminal
    // that asked for it, whether or not another instance is running.
    const auto request = launch_request_for(*options);
    if (!request) {
        std::cerr << "pimlet: " << request.error() << "\n";
        return 1;
    }

    // Automation runs stay apart: each test drives an instance of its own, and a user's
    // launches never land in one.
    std::optional<pimlet::PrimaryInstance> primary;
    // The claim has three outcomes: an error, after which this process still starts but without a
    // socket; a running instance, which takes the request and ends this process; or the primary
    // role, whose listener is kept in `primary` and served once the app runs.
    if (!options->automation) {
        const auto directory =
            pimlet::instance_directory(std::getenv("XDG_RUNTIME_DIR"), ::getuid());
        auto claim = directory ? pimlet::claim_instance(*directory, kInstancePatience)
                               : std::expected<pimlet::InstanceClaim, std::string>(
                                     std::unexpect, directory.error());
        if (!claim) {
            g_warning("running without the single-instance check: %s", claim.error().c_str());
        } else if (auto* running = std::get_if<pimlet::RunningInstance>(&*claim)) {
            return hand_over(*running, *request);
        } else {
            primary.emplace(std::move(std::get<pimlet::PrimaryInstance>(*claim)));
            g_debug("listening for later launches on %s", primary->socket_path().c_str());
        }
    }

    // Opens a socket for an automation run only. After a failed claim in an ordinary launch this
    // answers nullopt, and `primary` stays empty.
    if (!primary) primary = listen_for_signals(options->automation);

    // Declared before everything that holds a reference to it, and so destroyed after all of that.
    pimlet::AppState state;
    // The path is set before the app runs, and therefore before the requested tab is opened
    // further down.
    if (primary) {
        (void)state.with_ptys([&](pimlet::PtyManager& ptys) {
            ptys.set_signal_socket(primary->socket_path().string());
        });
    }
    // `signals` and `runner` start out empty because they need parts of the app, which is built
    // after them: the runner's dispatcher takes app.notifier(), the receiver takes the shell's
    // events. The callbacks capture `runner` by reference and see it once it is filled; they
    // dereference it unchecked, so it has to be set before app.run.
    std::unique_ptr<pimlet::SignalReceiver> signals;
    pimlet::shell::LauncherBadge badge("com.tollen.pimlet.desktop");
    std::unique_ptr<pimlet::CommandRunner> runner;
    pimlet::RunningServices services;

    pimlet::shell::Application app(
        app_config(options->automation),
        [&runner](std::string name, nlohmann::json args, pimlet::shell::Application::Reply reply,
                  pimlet::shell::Application::PageId page) {
            // Handled apart from the runner, so a slow agent does not hold up its commands. The
            // name, arguments and reply are moved into the thread, which outlives this callback;
            // hence the return before the runner would use them.
            if (pimlet::is_integrations_call(name)) {
                // A user's click now and then; it starts the agents to ask their versions.
                std::thread([name = std::move(name), args = std::move(args),
                             reply = std::move(reply)] {
                    reply(pimlet::answer_integrations_call(name, args, integration_context()));
                }).detach();
                return;
            }
            runner->submit(std::move(name), std::move(args), std::move(reply), page);
        },
        [&runner](pimlet::shell::Application::PageId page) { runner->page_gone(page); });
    const pimlet::Dispatcher dispatcher(pimlet::CommandContext{state, badge, app.notifier()});
    runner = std::make_unique<pimlet::CommandRunner>(dispatcher);
    auto reclaimer = std::make_unique<pimlet::UnclaimedTerminalCloser>(state);

    const int status =
        app.run([&](pimlet::shell::Application& shell) -> std::expected<void, std::string> {
            // An error from the setup hook is returned before the socket is served or a tab is
            // opened.
            if (auto ready = pimlet::run_setup_hook(shell, state, services); !ready) return ready;
            if (primary) {
                // The receiver is created before the requests are served, since the handler below
                // uses it without a null check.
                signals = std::make_unique<pimlet::SignalReceiver>(state, shell.events());
                const bool takes_launches = !options->automation;
                shell.serve_requests(
                    primary->listener(), [&shell, &signals, takes_launches](std::string_view line) {
                        // Signals and launches share the socket, so each line is sorted here.
                        // Signal lines are taken in every instance; a launch line gets an error in
                        // an automation run and is answered as a second launch otherwise.
                        if (pimlet::is_signal_line(line)) return signals->receive(line);
                        if (!takes_launches)
                            return std::string("error: this instance takes signals only");
                        return pimlet::answer_second_launch(shell, line);
                    });
            }
            // This launch's own request is carried out here, since no other instance took it.
            pimlet::open_requested_tab(shell, *request);
            return {};
        });

    // Workers and the services talk to the shell's queues, so they stop before the shell goes.
    services.stop();
    signals.reset();
    runner.reset();
    reclaimer.reset();
    // Leaving main ends `state`, which hangs up every shell at once.
    return status;
}
