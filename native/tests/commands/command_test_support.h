#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/platform_interfaces.h"

namespace pimlet::testing {

using namespace std::chrono_literals;

// How long a test waits for something that should happen at once before it gives up and fails,
// so that a fault fails the test instead of hanging it.
inline constexpr std::chrono::seconds kPatience{20};

// The launcher badge lives in the app shell (D-Bus); here the counts are only recorded.
class RecordingBadge final : public DockBadge {
  public:
    void set_count(uint32_t count) override {
        std::lock_guard guard(mutex_);
        counts_.push_back(count);
    }
    std::vector<uint32_t> counts() {
        std::lock_guard guard(mutex_);
        return counts_;
    }

  private:
    std::mutex mutex_;
    std::vector<uint32_t> counts_;
};

// Desktop notifications live in the app shell (GNotification); here they are recorded. Without a
// bus it refuses as the shell does.
class RecordingNotifier final : public DesktopNotifier {
  public:
    std::expected<void, std::string> show(const DesktopNotice& notice) override {
        std::lock_guard guard(mutex_);
        if (refusal_) return std::unexpected(*refusal_);
        shown_.push_back(notice);
        return {};
    }
    std::expected<void, std::string> withdraw(const std::string& tab) override {
        std::lock_guard guard(mutex_);
        if (refusal_) return std::unexpected(*refusal_);
        withdrawn_.push_back(tab);
        return {};
    }
    void refuse_with(std::string error) {
        std::lock_guard guard(mutex_);
        refusal_ = std::move(error);
    }
    std::vector<DesktopNotice> shown() {
        std::lock_guard guard(mutex_);
        return shown_;
    }
    std::vector<std::string> withdrawn() {
        std::lock_guard guard(mutex_);
        return withdrawn_;
    }

  private:
    std::mutex mutex_;
    std::optional<std::string> refusal_;
    std::vector<DesktopNotice> shown_;
    std::vector<std::string> withdrawn_;
};

struct RecordedEvent {
    std::string name;
    nlohmann::json payload;
    // The one page it was for; none when it was for every page.
    std::optional<uint64_t> page;
};

class RecordingSink : public EventSink {
  public:
    void emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard guard(mutex_);
        events_.push_back({std::string(event), payload, std::nullopt});
    }
    void emit_to_page(uint64_t page, std::string_view event,
                      const nlohmann::json& payload) override {
        std::lock_guard guard(mutex_);
        events_.push_back({std::string(event), payload, page});
    }
    std::vector<RecordedEvent> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }
    // Everything the terminal printed, joined.
    std::string output_of(const std::string& id) {
        std::string joined;
        for (const auto& event : events()) {
            if (event.name == "pty-output" && event.payload["id"] == id) {
                joined += event.payload["data"].get<std::string>();
            }
        }
        return joined;
    }

  private:
    std::mutex mutex_;
    std::vector<RecordedEvent> events_;
};

// Calls `step` until `done` holds, pausing between tries; false when patience runs out.
inline bool keep_trying(const std::function<void()>& step, const std::function<bool()>& done,
                        std::chrono::milliseconds pause = 10ms) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(pause);
    }
    return false;
}

// A one-shot gate that threads wait on until the test opens it.
class Gate {
  public:
    void open() {
        {
            std::lock_guard guard(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // False when patience runs out first.
    bool wait() {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, kPatience, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace pimlet::testing
