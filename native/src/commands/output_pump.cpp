#include "commands/output_pump.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "support/utf8.h"

namespace pimlet {
namespace {

bool is_ascii(std::string_view bytes) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= bytes.size(); at += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & kHighBits) return false;
    }
    for (; at < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) >= 0x80) return false;
    }
    return true;
}

// Most terminal output is ASCII, which is its own UTF-8: it is handed on without a copy, so a
// flooding program leaves the pump's thread mostly idle for the shell and the reader.
std::string as_text(std::string bytes) {
    if (is_ascii(bytes)) return bytes;
    return decode_utf8_lossy(bytes);
}

nlohmann::json output_payload(const std::string& id, std::string bytes) {
    nlohmann::json payload = nlohmann::json::object();
    payload["id"] = id;
    // The raw count, which the page acknowledges: the text may be longer once decoded.
    payload["bytes"] = bytes.size();
    payload["data"] = as_text(std::move(bytes));
    return payload;
}

nlohmann::json exit_payload(const std::string& id, std::optional<uint32_t> code) {
    nlohmann::json payload = nlohmann::json::object();
    payload["id"] = id;
    payload["exitCode"] = code ? nlohmann::json(*code) : nlohmann::json(nullptr);
    return payload;
}

}  // namespace

void OutputPump::start() {
    if (thread_.joinable()) return;
    auto arrived = state_.with_ptys([](PtyManager& ptys) { return ptys.output_arrived(); });
    std::shared_ptr<OutputSignal> signal = arrived ? *arrived : std::make_shared<OutputSignal>();
    thread_ = std::jthread([this, signal](std::stop_token stop) { run(std::move(stop), signal); });
}

void OutputPump::run(std::stop_token stop, const std::shared_ptr<OutputSignal>& arrived) {
    using Clock = std::chrono::steady_clock;
    CyclePacer pacer;
    Clock::time_point last_output = Clock::now();
    for (;;) {
        // Once terminals have been quiet a while, only a raised signal (or the rare look for
        // shells that ended without ending their reading) wakes the pump: an idle app has no
        // thread waking 60 times a second.
        const auto now = Clock::now();
        const auto wait = now - last_output < kLinger ? kCycle : kIdleLook;
        bool raised = arrived->wait_until(stop, now + wait);
        if (stop.stop_requested()) return;
        const auto next = pacer.next_cycle(Clock::now());
        if (raised && Clock::now() < next) {
            // Sleeps out the pause unless a stop is requested meanwhile.
            std::unique_lock lock(sleep_mutex_);
            (void)sleep_.wait_until(lock, stop, next, [] { return false; });
            if (stop.stop_requested()) return;
        }
        const std::size_t emitted = run_cycle();
        if (emitted > 0) {
            last_output = Clock::now();
            pacer.ran(last_output, emitted);
        }
    }
}

void OutputPump::stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
    thread_ = std::jthread();
}

std::size_t OutputPump::run_cycle() {
    auto outputs = state_.with_ptys([](PtyManager& ptys) { return ptys.read_all(); });
    if (!outputs) return 0;  // out of memory: the output waits for the next cycle
    // Each terminal's events go to the page that owns it; an unclaimed one's (and those of
    // terminals made outside any page) to every page, so that the page that claims it sees them.
    std::unordered_map<std::string, PageId> pages;
    auto note_page = [&pages](const TerminalOwnership& owners, const std::string& id) {
        auto owner = owners.owner_of(id);
        if (owner && *owner != kNoPage && !owners.awaits_claim(id)) pages[id] = *owner;
    };
    auto exits = state_.with_registry([&](TerminalRegistry& registry) {
        for (const OutputRecord& output : *outputs) note_page(registry.owners, output.id);
        auto ended = registry.ptys.check_exited();
        for (const ExitRecord& exit : ended) {
            note_page(registry.owners, exit.id);
            registry.owners.forget(exit.id);
        }
        return ended;
    });
    auto emit_for = [&](const std::string& id, std::string_view event,
                        const nlohmann::json& payload) {
        auto page = pages.find(id);
        emit(page == pages.end() ? std::nullopt : std::optional<PageId>(page->second), event,
             payload);
    };

    // What an ending shell printed after the collection joins that terminal's output of this
    // cycle, so it still gets one "pty-output", and a character split across the two pieces is
    // decoded whole.
    std::unordered_map<std::string_view, const ExitRecord*> undelivered_remainders;
    if (exits) {
        for (const ExitRecord& exit : *exits) undelivered_remainders.emplace(exit.id, &exit);
    }
    std::size_t emitted = 0;
    for (OutputRecord& output : *outputs) {
        auto found = undelivered_remainders.find(output.id);
        const bool last = found != undelivered_remainders.end();
        if (last) {
            output.bytes += found->second->remaining_output;
            undelivered_remainders.erase(found);
        }
        std::string bytes = decodable(output.id, std::move(output.bytes), last);
        if (bytes.empty()) continue;
        emitted += bytes.size();
        emit_for(output.id, "pty-output", output_payload(output.id, std::move(bytes)));
    }
    if (!exits) return emitted;
    for (const ExitRecord& exit : *exits) {
        if (undelivered_remainders.contains(exit.id)) {
            std::string bytes = decodable(exit.id, exit.remaining_output, true);
            if (!bytes.empty())
                emit_for(exit.id, "pty-output", output_payload(exit.id, std::move(bytes)));
        }
        carried_.erase(exit.id);
        emit_for(exit.id, "pty-exit", exit_payload(exit.id, exit.code));
    }
    return emitted;
}

std::string OutputPump::decodable(const std::string& id, std::string bytes, bool last) {
    auto carried = carried_.find(id);
    if (carried != carried_.end()) {
        bytes.insert(0, carried->second);
        carried_.erase(carried);
    }
    // A shell's last output has no next drain: what it left unfinished is replaced there.
    if (last) return bytes;
    if (size_t held = incomplete_utf8_suffix(bytes); held > 0) {
        carried_.emplace(id, bytes.substr(bytes.size() - held));
        bytes.resize(bytes.size() - held);
    }
    return bytes;
}

void OutputPump::emit(std::optional<PageId> page, std::string_view event,
                      const nlohmann::json& payload) {
    try {
        if (page) {
            sink_.emit_to_page(*page, event, payload);
        } else {
            sink_.emit(event, payload);
        }
    } catch (...) {
        // A window that cannot take an event loses it; the pump goes on.
    }
}

}  // namespace pimlet
