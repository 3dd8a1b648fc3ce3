// scan_processes through the dispatcher with 12 terminals, each running a child old enough to be
// listed. The terminals are started once and shared by every repetition.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "commands/dispatcher.h"
#include "quiet_services.h"

namespace pimlet {
namespace {

constexpr int kTerminals = 12;

// Twelve bash terminals in a temporary HOME, each running `sleep`.
class TwelveBusyTerminals {
  public:
    TwelveBusyTerminals() {
        std::string pattern = std::filesystem::temp_directory_path() / "pimlet-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
        setenv("SHELL", "/bin/bash", 1);
        for (int i = 0; i < kTerminals; ++i) {
            auto id = dispatcher.dispatch("create_terminal", nlohmann::json::object());
            if (!id) throw std::runtime_error(id.error());
            auto written = dispatcher.dispatch(
                "write_terminal", {{"id", id->get<std::string>()}, {"data", "sleep 3600\n"}});
            if (!written) throw std::runtime_error(written.error());
        }
        // Wait until every child is listed (two seconds of age), so each scan reports all twelve.
        for (int attempt = 0; attempt < 100 && listed() < kTerminals; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~TwelveBusyTerminals() {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }

    size_t listed() const {
        auto scan = dispatcher.dispatch("scan_processes", nlohmann::json::object());
        return scan ? scan->size() : 0;
    }

    AppState state;
    SilentBadge badge;
    SilentNotifier notifier;
    Dispatcher dispatcher{{state, badge, notifier}};

  private:
    std::filesystem::path home_;
};

TwelveBusyTerminals& terminals() {
    static TwelveBusyTerminals shared;
    return shared;
}

void BM_ScanProcesses_TwelveTerminalsWithAChildEach(benchmark::State& state) {
    TwelveBusyTerminals& busy = terminals();
    size_t listed = 0;
    for (auto _ : state) {
        auto scan = busy.dispatcher.dispatch("scan_processes", nlohmann::json::object());
        listed = scan ? scan->size() : 0;
        benchmark::DoNotOptimize(scan);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_ScanProcesses_TwelveTerminalsWithAChildEach)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pimlet
