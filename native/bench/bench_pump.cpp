// Throughput of one terminal's output from the PTY to the event sink, through the PtyManager and
// the output pump, beside a bare loop that reads the same kind of PTY with nothing in between
// (the limit). Both run `cat` on the same 64 MiB file: plain text, then SGR-heavy text.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "commands/output_pump.h"
#include "support/unique_fd.h"

namespace pimlet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 64 * 1024 * 1024;

std::string plain_line(size_t n) {
    std::string line = "line " + std::to_string(n) +
                       ": the quick brown fox jumps over the lazy dog while the build runs";
    line.resize(79, '.');
    return line + "\n";
}

// What a coloured compiler or test runner prints: an escape sequence every few characters.
std::string sgr_line(size_t n) {
    static constexpr std::array<const char*, 4> kColours = {"\x1b[1;32m", "\x1b[38;5;208m",
                                                            "\x1b[2m", "\x1b[38;2;97;175;239m"};
    std::string line;
    for (int word = 0; word < 8; ++word) {
        line += kColours[(n + static_cast<size_t>(word)) % kColours.size()];
        line += "word" + std::to_string(word);
        line += "\x1b[0m ";
    }
    return line + "\n";
}

// The two test files and the bytes a terminal turns them into (each "\n" becomes "\r\n").
class Corpus {
  public:
    Corpus() {
        std::string pattern = std::filesystem::temp_directory_path() / "pimlet-pump-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        write(plain_path(), plain_line, plain_terminal_bytes_);
        write(sgr_path(), sgr_line, sgr_terminal_bytes_);
    }
    ~Corpus() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    [[nodiscard]] std::string plain_path() const { return directory_ / "plain.txt"; }
    [[nodiscard]] std::string sgr_path() const { return directory_ / "sgr.txt"; }
    [[nodiscard]] std::string home() const { return directory_; }
    [[nodiscard]] size_t terminal_bytes(bool sgr) const {
        return sgr ? sgr_terminal_bytes_ : plain_terminal_bytes_;
    }

  private:
    static void write(const std::string& path, std::string (*line_of)(size_t), size_t& terminal) {
        std::ofstream out(path, std::ios::binary);
        size_t written = 0;
        size_t lines = 0;
        for (size_t n = 0; written < kFileBytes; ++n) {
            std::string line = line_of(n);
            if (written + line.size() > kFileBytes) line.resize(kFileBytes - written);
            out << line;
            written += line.size();
            lines += line.ends_with('\n');
        }
        terminal = written + lines;
    }

    std::filesystem::path directory_;
    size_t plain_terminal_bytes_ = 0;
    size_t sgr_terminal_bytes_ = 0;
};

const Corpus& corpus() {
    static const Corpus shared;
    return shared;
}

// CPU seconds spent so far by this process's own threads (not by `cat`).
double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds for `cat path` on a fresh PTY read in a plain loop; the bytes read go to `bytes`.
double bare_loop_seconds(const std::string& path, size_t& bytes) {
    int master_fd = -1;
    int secondary_fd = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&master_fd, &secondary_fd, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    UniqueFd master(master_fd);
    UniqueFd secondary(secondary_fd);
    fcntl(master.get(), F_SETFD, FD_CLOEXEC);
    fcntl(secondary.get(), F_SETFD, FD_CLOEXEC);

    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(secondary.get(), TIOCSCTTY, 0);
        dup2(secondary.get(), 0);
        dup2(secondary.get(), 1);
        dup2(secondary.get(), 2);
        execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    secondary.reset();
    std::array<char, 8192> buffer;
    bytes = 0;
    for (;;) {
        ssize_t got = read(master.get(), buffer.data(), buffer.size());
        if (got > 0) {
            bytes += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO: every holder of the secondary side has gone
        }
    }
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int status = 0;
    waitpid(child, &status, 0);
    return seconds;
}

// Counts the text of one terminal's "pty-output" events and wakes the bench at its "pty-exit".
// Acknowledges each event as it arrives, as a page that keeps up would.
class CountingSink final : public EventSink {
  public:
    explicit CountingSink(AppState& app) : app_(app) {}

    void emit(std::string_view event, const nlohmann::json& payload) override {
        if (event == "pty-output") {
            (void)app_.with_ptys([&](PtyManager& ptys) {
                return ptys.acknowledge_output(payload["id"].get<std::string>(),
                                               payload["bytes"].get<uint64_t>());
            });
        }
        std::lock_guard guard(mutex_);
        if (event == "pty-output") {
            bytes_ += payload["data"].get_ref<const std::string&>().size();
            ++events_;
        } else if (event == "pty-exit") {
            exited_ = true;
        }
        changed_.notify_all();
    }
    bool wait_for_output() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return bytes_ > 0; });
    }
    bool wait_for_exit() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(120), [this] { return exited_; });
    }
    void reset_counts() {
        std::lock_guard guard(mutex_);
        bytes_ = 0;
        events_ = 0;
    }
    size_t bytes() {
        std::lock_guard guard(mutex_);
        return bytes_;
    }
    size_t events() {
        std::lock_guard guard(mutex_);
        return events_;
    }

  private:
    AppState& app_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t bytes_ = 0;
    size_t events_ = 0;
    bool exited_ = false;
};

// Seconds from asking a waiting shell to `exec cat path` until its "pty-exit" reaches the sink.
double pump_seconds(const std::string& path, size_t& bytes, size_t& events) {
    AppState app;
    CountingSink sink(app);
    OutputPump pump(app, sink);
    auto id = app.with_ptys([](PtyManager& ptys) { return ptys.create_in(80, 24, {}); });
    if (!id || !*id) throw std::runtime_error("cannot start a terminal");
    pump.start();
    if (!sink.wait_for_output()) throw std::runtime_error("the shell printed no prompt");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the prompt settle
    sink.reset_counts();

    auto start = Clock::now();
    auto written = app.with_ptys(
        [&](PtyManager& ptys) { return ptys.write(**id, "exec cat " + path + "\n"); });
    if (!written || !*written) throw std::runtime_error("cannot write to the terminal");
    if (!sink.wait_for_exit()) throw std::runtime_error("cat did not end");
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pump.stop();
    bytes = sink.bytes();
    events = sink.events();
    return seconds;
}

void BM_PumpThroughput(benchmark::State& state) {
    const bool sgr = state.range(0) == 1;
    const Corpus& files = corpus();
    setenv("HOME", files.home().c_str(), 1);
    setenv("SHELL", "/bin/bash", 1);
    const std::string path = sgr ? files.sgr_path() : files.plain_path();
    const size_t expected = files.terminal_bytes(sgr);

    double bare_total = 0;
    double pump_total = 0;
    double bare_cpu = 0;
    double pump_cpu = 0;
    size_t events = 0;
    for (auto _ : state) {
        size_t bare_bytes = 0;
        size_t pump_bytes = 0;
        double cpu_before = own_cpu_seconds();
        bare_total += bare_loop_seconds(path, bare_bytes);
        double cpu_between = own_cpu_seconds();
        double seconds = pump_seconds(path, pump_bytes, events);
        pump_cpu += own_cpu_seconds() - cpu_between;
        bare_cpu += cpu_between - cpu_before;
        pump_total += seconds;
        state.SetIterationTime(seconds);
        // The pump's count includes the echo of the command line.
        if (bare_bytes != expected || pump_bytes < expected) {
            state.SkipWithError("output was lost");
            return;
        }
    }
    const double megabytes =
        static_cast<double>(kFileBytes) / 1e6 * static_cast<double>(state.iterations());
    state.counters["bare_MB/s"] = megabytes / bare_total;
    state.counters["pump_MB/s"] = megabytes / pump_total;
    state.counters["ratio"] = bare_total / pump_total;
    // CPU of our own threads per run: the reading loop alone, against reader thread + pump.
    state.counters["bare_cpu_ms"] = bare_cpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["pump_cpu_ms"] = pump_cpu * 1e3 / static_cast<double>(state.iterations());
    state.counters["events"] = static_cast<double>(events);
    state.SetLabel(sgr ? "sgr-heavy" : "plain");
}
BENCHMARK(BM_PumpThroughput)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pimlet
