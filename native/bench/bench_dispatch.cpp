// Dispatch overhead of one command: argument decoding, the handler's lock and look-up, and the
// reply written as the bridge's JSON text. The commands chosen do no system work of their own.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "commands/argument_decoding.h"
#include "commands/dispatcher.h"
#include "quiet_services.h"

namespace pimlet {
namespace {

std::string reply_text(const CommandResult& result) {
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    if (result) {
        reply["ok"] = *result;
    } else {
        reply["err"] = result.error();
    }
    return reply.dump();
}

const nlohmann::json& write_arguments() {
    static const nlohmann::json args = {{"id", "9b2f6a4e-2c1d-4e8b-9a7f-3d5c6b7a8e9f"},
                                        {"data", "git status\n"}};
    return args;
}

void BM_DecodeArguments_WriteTerminal(benchmark::State& state) {
    for (auto _ : state) {
        auto decoded = decode_arguments("write_terminal", write_arguments());
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeArguments_WriteTerminal);

void BM_Dispatch_WriteTerminalToUnknownId(benchmark::State& state) {
    AppState app;
    SilentBadge badge;
    SilentNotifier notifier;
    Dispatcher dispatcher({app, badge, notifier});
    for (auto _ : state) {
        std::string reply = reply_text(dispatcher.dispatch("write_terminal", write_arguments()));
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_Dispatch_WriteTerminalToUnknownId);

void BM_Dispatch_SetDockBadge(benchmark::State& state) {
    AppState app;
    SilentBadge badge;
    SilentNotifier notifier;
    Dispatcher dispatcher({app, badge, notifier});
    const nlohmann::json args = {{"count", 3}};
    for (auto _ : state) {
        std::string reply = reply_text(dispatcher.dispatch("set_dock_badge", args));
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_Dispatch_SetDockBadge);

// The whole way of a bridge message: parse its text, dispatch, write the reply.
void BM_Dispatch_FromMessageText(benchmark::State& state) {
    AppState app;
    SilentBadge badge;
    SilentNotifier notifier;
    Dispatcher dispatcher({app, badge, notifier});
    const std::string message =
        R"({"cmd":"resize_terminal","args":{"id":"9b2f6a4e-2c1d-4e8b-9a7f-3d5c6b7a8e9f","cols":120,"rows":40}})";
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(message);
        std::string reply = reply_text(
            dispatcher.dispatch(parsed["cmd"].get_ref<const std::string&>(), parsed["args"]));
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_Dispatch_FromMessageText);

}  // namespace
}  // namespace pimlet
