#include "commands/command_runner.h"

#include "commands/argument_decoding.h"
#include "commands/work_queue.h"

namespace pimlet {
namespace {

void deliver(const CommandRunner::Reply& reply, CommandResult result) {
    try {
        reply(std::move(result));
    } catch (...) {
        // The reply is the caller's code; its failure must not take a worker down with it.
    }
}

}  // namespace

struct CommandRunner::Impl {
    explicit Impl(const Dispatcher& dispatcher_) : dispatcher(dispatcher_) {}

    const Dispatcher& dispatcher;
    // Destroyed in reverse order, each after running what it still holds.
    WorkQueue terminal_commands{1};
    WorkQueue services{kServiceWorkers};
};

CommandRunner::CommandRunner(const Dispatcher& dispatcher)
    : impl_(std::make_unique<Impl>(dispatcher)) {}

CommandRunner::~CommandRunner() = default;

void CommandRunner::submit(std::string name, nlohmann::json args, Reply reply, PageId caller) {
    auto lane = Dispatcher::lane_of(name);
    if (!lane) {
        deliver(reply, std::unexpected(unknown_command_error(name)));
        return;
    }
    WorkQueue& queue = *lane == CommandLane::terminal ? impl_->terminal_commands : impl_->services;
    queue.push([&dispatcher = impl_->dispatcher, name = std::move(name), args = std::move(args),
                reply = std::move(reply),
                caller] { deliver(reply, dispatcher.dispatch(name, args, caller)); });
}

void CommandRunner::page_gone(PageId page) {
    impl_->terminal_commands.push([&dispatcher = impl_->dispatcher, page] {
        try {
            dispatcher.page_gone(page);
        } catch (...) {
            // Its terminals then stay with the page that went; nothing else is lost.
        }
    });
}

}  // namespace pimlet
