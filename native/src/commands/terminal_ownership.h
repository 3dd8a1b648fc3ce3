#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pimlet {

// One load of a page in a window: a reloaded page is a new page. Ids are never reused.
using PageId = uint64_t;
// Calls that come from no page (the app's own, the tests'): their terminals are never reclaimed.
inline constexpr PageId kNoPage = 0;

// Which page each terminal belongs to. A page that goes away (reloaded after its web process
// crashed, or its window closed) leaves its terminals unclaimed; a live page claims one by any
// command on it, and those still unclaimed after the claim window are to be closed. Listing the
// terminals claims nothing. Lives in AppState, under its lock.
class TerminalOwnership {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kClaimWindow{10};

    explicit TerminalOwnership(Clock::duration claim_window = kClaimWindow)
        : claim_window_(claim_window) {}

    // A terminal created for `page`; one created for a page already gone waits for a claim.
    void created(const std::string& id, PageId page, Clock::time_point now);
    // A command of `page` on the terminal; a page already gone claims nothing.
    void claimed(std::string_view id, PageId page);
    // The terminal was closed or its shell ended.
    void forget(std::string_view id);
    // Answers the terminals the page held, which now wait for a claim.
    std::vector<std::string> page_gone(PageId page, Clock::time_point now);
    // The terminals whose claim window has passed unclaimed, forgotten here.
    [[nodiscard]] std::vector<std::string> take_unclaimed(Clock::time_point now);

    [[nodiscard]] std::optional<PageId> owner_of(std::string_view id) const;
    [[nodiscard]] bool awaits_claim(std::string_view id) const;

  private:
    struct Owner {
        PageId page = kNoPage;
        std::optional<Clock::time_point> unclaimed_since;
    };

    Clock::duration claim_window_;
    std::unordered_map<std::string, Owner> owners_;
    std::unordered_set<PageId> gone_pages_;
};

}  // namespace pimlet
