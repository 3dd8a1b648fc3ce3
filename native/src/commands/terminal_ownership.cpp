/*
 * Maps each terminal id to its owning page and, once that page has gone, to the moment the wait
 * for a claim began. page_gone starts the wait, claimed ends it by writing a fresh owner, and
 * take_unclaimed removes the entries that waited too long. Nothing here locks, and callers pass in
 * the time.
 */
#include "commands/terminal_ownership.h"

namespace pimlet {

void TerminalOwnership::created(const std::string& id, PageId page, Clock::time_point now) {
    Owner owner{page, std::nullopt};
    // page_gone may have run for this page already and could not see this entry, so the wait
    // starts here.
    if (gone_pages_.contains(page)) owner.unclaimed_since = now;
    owners_.insert_or_assign(id, owner);
}

void TerminalOwnership::claimed(std::string_view id, PageId page) {
    if (page == kNoPage || gone_pages_.contains(page)) return;
    auto found = owners_.find(std::string(id));
    if (found == owners_.end()) return;
    found->second = Owner{page, std::nullopt};
}

void TerminalOwnership::forget(std::string_view id) { owners_.erase(std::string(id)); }

std::vector<std::string> TerminalOwnership::page_gone(PageId page, Clock::time_point now) {
    std::vector<std::string> left;
    if (page == kNoPage) return left;
    gone_pages_.insert(page);
    for (auto& [id, owner] : owners_) {
        // A terminal already waiting keeps its first time: a repeated call neither extends the
        // wait nor lists it again.
        if (owner.page != page || owner.unclaimed_since) continue;
        owner.unclaimed_since = now;
        left.push_back(id);
    }
    return left;
}

std::vector<std::string> TerminalOwnership::take_unclaimed(Clock::time_point now) {
    std::vector<std::string> expired;
    for (const auto& [id, owner] : owners_) {
        // With a window of 10 s, a terminal unclaimed since second 100 is taken from second 110
        // on.
        if (owner.unclaimed_since && now - *owner.unclaimed_since >= claim_window_) {
            expired.push_back(id);
        }
    }
    // Erased in a second pass, because erasing inside the loop above would invalidate its
    // iterator.
    for (const std::string& id : expired) owners_.erase(id);
    return expired;
}

std::optional<PageId> TerminalOwnership::owner_of(std::string_view id) const {
    auto found = owners_.find(std::string(id));
    if (found == owners_.end()) return std::nullopt;
    return found->second.page;
}

bool TerminalOwnership::awaits_claim(std::string_view id) const {
    auto found = owners_.find(std::string(id));
    return found != owners_.end() && found->second.unclaimed_since.has_value();
}

}  // namespace pimlet
