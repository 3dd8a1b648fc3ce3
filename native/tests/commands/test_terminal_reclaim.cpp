/*
 * Checks who owns a terminal, and that one left behind by its page is closed unless another page
 * takes it over in time. The first three tests drive TerminalOwnership alone and pass in the
 * times, so the ten-second window needs no waiting. The others go through the dispatcher with real
 * shells: create_terminal ties a shell to the calling page, page_gone opens the window, a resize
 * or write from another page claims the terminal, and close_unclaimed_terminals ends the rest. The
 * last test leaves that closing to a background closer.
 */
#include <gtest/gtest.h>

#include "commands/command_test_support.h"
#include "commands/dispatcher.h"
#include "commands/terminal_reclaim.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::RecordingBadge;
using testing::ShellHome;
using Clock = TerminalOwnership::Clock;

TEST(TerminalOwnership, APageThatGoesLeavesItsTerminalsToBeClaimedWithinTheWindow) {
    TerminalOwnership owners;
    const auto t0 = Clock::now();
    owners.created("a", 1, t0);
    owners.created("b", 1, t0);
    owners.created("c", 2, t0);
    owners.created("own", kNoPage, t0);

    auto left = owners.page_gone(1, t0);
    // Sorted because the order of the returned ids is not part of what is checked.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(owners.awaits_claim("a"));
    EXPECT_FALSE(owners.awaits_claim("c"));

    // The reloaded page takes one back; the gone page cannot, not even with a late command.
    owners.claimed("a", 3);
    // Page 1 is known to be gone, so its claim is ignored and "b" keeps waiting.
    owners.claimed("b", 1);
    EXPECT_EQ(owners.owner_of("a"), 3u);
    EXPECT_TRUE(owners.awaits_claim("b"));

    EXPECT_EQ(owners.take_unclaimed(t0 + 9s), std::vector<std::string>{});
    // The window ends at exactly ten seconds, that moment included. Taking an id also drops its
    // record, so it has no owner afterwards and is not handed out again an hour later.
    EXPECT_EQ(owners.take_unclaimed(t0 + 10s), std::vector<std::string>{"b"});
    EXPECT_EQ(owners.owner_of("b"), std::nullopt);
    EXPECT_EQ(owners.take_unclaimed(t0 + 1h), std::vector<std::string>{});
}

TEST(TerminalOwnership, ATerminalCreatedForAPageAlreadyGoneWaitsForAClaim) {
    TerminalOwnership owners;
    const auto t0 = Clock::now();
    owners.page_gone(1, t0);
    // The window counts from the creation at t0 + 1s, not from the page's end at t0: at t0 + 10s
    // only nine seconds have passed, and at t0 + 11s the terminal is due. This needs the gone page
    // to be remembered although it had no terminals.
    owners.created("late", 1, t0 + 1s);
    EXPECT_TRUE(owners.awaits_claim("late"));
    EXPECT_EQ(owners.take_unclaimed(t0 + 10s), std::vector<std::string>{});
    EXPECT_EQ(owners.take_unclaimed(t0 + 11s), std::vector<std::string>{"late"});
}

TEST(TerminalOwnership, TerminalsOfNoPageAndForgottenOnesAreNeverTaken) {
    TerminalOwnership owners;
    const auto t0 = Clock::now();
    owners.created("own", kNoPage, t0);
    owners.created("closed", 1, t0);
    owners.forget("closed");
    // kNoPage is not a page that can go: "own" is not released by this call and stays out of reach
    // of take_unclaimed.
    EXPECT_EQ(owners.page_gone(kNoPage, t0), std::vector<std::string>{});
    EXPECT_EQ(owners.page_gone(1, t0), std::vector<std::string>{});
    EXPECT_EQ(owners.take_unclaimed(t0 + 1h), std::vector<std::string>{});
}

class ReclaimTest : public ::testing::Test {
  protected:
    std::string create(PageId page) {
        auto id = dispatcher.dispatch("create_terminal", json::object(), page);
        // The streamed message is evaluated only when the check fails, so error() is not called on
        // a result that holds a value.
        EXPECT_TRUE(id.has_value()) << id.error();
        return id ? id->get<std::string>() : "";
    }
    pid_t shell_of(const std::string& id) {
        auto roots = state.with_ptys([](PtyManager& ptys) { return ptys.child_pids(); });
        for (const auto& [terminal, pid] :
             roots.value_or(std::vector<std::pair<std::string, uint32_t>>{})) {
            if (terminal == id) return static_cast<pid_t>(pid);
        }
        // Also reached when the access to the terminals fails, since that is treated as an empty
        // list.
        return -1;
    }
    // Asks as page 3 and gets the terminals of every page. Listing does not count as a claim, so
    // tests may call it freely without rescuing an unclaimed terminal.
    std::vector<std::string> listed() {
        std::vector<std::string> ids;
        auto result = dispatcher.dispatch("list_terminals", json::object(), 3);
        EXPECT_TRUE(result.has_value());
        for (const auto& entry : result.value_or(nlohmann::ordered_json::array())) {
            ids.push_back(entry["id"].get<std::string>());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    ShellHome setup;
    AppState state;
    RecordingBadge badge;
    testing::RecordingNotifier notifier;
    // Built on the fields above, so it has to stay below them.
    Dispatcher dispatcher{CommandContext{state, badge, notifier}};
};

// Guards against the shells of a crashed page living on until quit: the reloaded page restores
// its tabs, and what it does not take back is closed.
TEST_F(ReclaimTest, AReloadedPageKeepsTheTerminalsItResizesAndTheRestAreClosed) {
    std::string kept = create(1);
    std::string dropped = create(1);
    std::string other_window = create(2);
    // Read now, because a closed terminal no longer leads to its pid.
    pid_t dropped_shell = shell_of(dropped);

    dispatcher.page_gone(1);
    // The reloaded page (3) lists everything and takes back the one it restores.
    std::vector<std::string> all = {kept, dropped, other_window};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(listed(), all);
    ASSERT_TRUE(
        dispatcher.dispatch("resize_terminal", {{"id", kept}, {"cols", 100}, {"rows", 30}}, 3)
            .has_value());

    // These times start from a now() later than page_gone, so adding ten seconds surely reaches
    // the end of the window, while adding five stays inside it as long as the steps between take
    // less than five seconds.
    EXPECT_EQ(close_unclaimed_terminals(state, Clock::now() + 5s), 0u);
    EXPECT_EQ(close_unclaimed_terminals(state, Clock::now() + 10s), 1u);

    std::vector<std::string> remaining = {kept, other_window};
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(listed(), remaining);
    // Checked once without retrying, so the close must have waited for the shell to end before it
    // returned; an unreaped child would still exist.
    EXPECT_FALSE(testing::process_exists(dropped_shell)) << "the dropped shell was not reaped";
    auto written = dispatcher.dispatch("write_terminal", {{"id", dropped}, {"data", "ls\n"}}, 3);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), "Terminal not found");
    EXPECT_TRUE(
        dispatcher.dispatch("write_terminal", {{"id", kept}, {"data", "ls\n"}}, 3).has_value());
}

TEST_F(ReclaimTest, AClosedWindowsTerminalsCanBeTakenOverByAnotherPage) {
    std::string id = create(1);
    dispatcher.page_gone(1);
    ASSERT_TRUE(
        dispatcher.dispatch("write_terminal", {{"id", id}, {"data", "true\n"}}, 2).has_value());
    // An hour is far past the window, but the write made page 2 the owner, so nothing is due.
    EXPECT_EQ(close_unclaimed_terminals(state, Clock::now() + 1h), 0u);
    EXPECT_EQ(listed(), std::vector<std::string>{id});
}

TEST_F(ReclaimTest, TheCloserEndsUnclaimedTerminalsOnItsOwnThread) {
    std::string id = create(1);
    pid_t shell = shell_of(id);
    dispatcher.page_gone(1);
    // Makes the claim window pass at once.
    ASSERT_TRUE(state
                    .with_registry(
                        [](TerminalRegistry& registry) { registry.owners = TerminalOwnership(0s); })
                    .has_value());
    // The records went with the swap; put the terminal back as left by its page.
    ASSERT_TRUE(state
                    .with_registry([&](TerminalRegistry& registry) {
                        // The fresh object does not know that page 1 has gone, so the terminal is
                        // first recorded for it and then released. With a window of zero it is due
                        // immediately.
                        registry.owners.created(id, 1, Clock::now());
                        (void)registry.owners.page_gone(1, Clock::now());
                    })
                    .has_value());
    UnclaimedTerminalCloser closer(state, 10ms);
    // Polling through listed leaves the terminal unclaimed, so the closer can still take it. The
    // process gets a wait of its own, since the terminal may leave the list before its shell is
    // gone.
    EXPECT_TRUE(testing::keep_trying([] {}, [&] { return listed().empty(); }));
    EXPECT_TRUE(testing::keep_trying([] {}, [&] { return !testing::process_exists(shell); }));
}

}  // namespace
}  // namespace pimlet
