/*
 * Forwards the public calls to one ShellHost held behind a private pointer, so the header needs no
 * knowledge of the host. The host is created with the Application and destroyed with it, and the
 * references handed out by events() and notifier() must not be used after that.
 */
#include "shell/application.h"

#include "shell/shell_host.h"

namespace pimlet::shell {

struct Application::Impl {
    Impl(ShellConfig config, CommandHandler commands, PageGoneHandler page_gone)
        : host(std::move(config), std::move(commands), std::move(page_gone)) {}
    ShellHost host;
};

Application::Application(ShellConfig config, CommandHandler commands, PageGoneHandler page_gone)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(commands), std::move(page_gone))) {}

// Defaulted here, where Impl is complete: unique_ptr cannot delete an incomplete type, so this
// cannot move to the header.
Application::~Application() = default;

int Application::run(SetupHook setup) { return impl_->host.run(*this, std::move(setup)); }

std::expected<void, std::string> Application::install_menu(std::vector<Submenu> menu,
                                                           MenuHandler on_item) {
    return impl_->host.install_menu(std::move(menu), std::move(on_item));
}

// The host itself is the event sink, whereas notifier() returns an object that the host hands out.
EventSink& Application::events() { return impl_->host; }

DesktopNotifier& Application::notifier() { return impl_->host.notifications(); }

void Application::serve_requests(int listening_fd, RequestHandler handler) {
    impl_->host.serve_requests(listening_fd, std::move(handler));
}

void Application::present_main_window(const std::string& activation_token) {
    impl_->host.present_main_window(activation_token);
}

void Application::send_to_main_window(std::string event, nlohmann::json payload) {
    impl_->host.send_to_main_window(std::move(event), std::move(payload));
}

}  // namespace pimlet::shell
