/*
 * Submits commands to a runner on top of a real dispatcher and checks on which thread, in what
 * order and how often the replies come. A badge held shut by a gate keeps the service workers
 * occupied, which lets a test show that terminal commands pass them by, while promise-backed
 * replies carry results back to the test thread. In each test the state, badge, notifier and
 * dispatcher are declared before the runner, so they outlive its workers, which still use them
 * while the runner's destructor finishes the submitted commands.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <regex>

#include "commands/command_runner.h"
#include "commands/command_test_support.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::Gate;
using testing::keep_trying;
using testing::kPatience;
using testing::RecordingBadge;
using testing::RecordingNotifier;
using testing::ShellHome;

// A badge whose every update waits until the test opens the gate: a service that takes as long
// as the test wants.
class GatedBadge final : public DockBadge {
  public:
    void set_count(uint32_t) override {
        // Counted before the wait, so a test can see how many workers are already held here.
        entered.fetch_add(1);
        gate.wait();
    }
    Gate gate;
    std::atomic<int> entered = 0;
};

// The reply of one submitted command, waited for with a bound.
class PendingReply {
  public:
    // The callback keeps a pointer to this object, so the object must stay in place until the
    // reply has come. A second reply would make set_value throw, since a promise takes one value.
    CommandRunner::Reply reply() {
        return [this](CommandResult result) {
            // Stored before the promise is fulfilled: whoever got a result from wait() may then
            // read the thread id without a lock.
            thread = std::this_thread::get_id();
            promise_.set_value(std::move(result));
        };
    }
    // Answers nullopt when no reply came in time. A successful call uses up the future, so neither
    // wait() nor ready() may be called after it.
    std::optional<CommandResult> wait() {
        if (future_.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
        return future_.get();
    }
    [[nodiscard]] bool ready() const {
        return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    std::thread::id thread;

  private:
    std::promise<CommandResult> promise_;
    std::future<CommandResult> future_ = promise_.get_future();
};

TEST(CommandRunner, AnswersAnUnknownNameAtOnceOnTheCallingThread) {
    AppState state;
    RecordingBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    CommandRunner runner(dispatcher);
    std::optional<CommandResult> answer;
    std::thread::id answered_on;
    runner.submit("format_disk", json::object(), [&](CommandResult result) {
        answered_on = std::this_thread::get_id();
        answer = std::move(result);
    });
    // Nothing is waited for here: the answer is present only if submit() called the reply before
    // it returned.
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), "unknown command `format_disk`");
    EXPECT_EQ(answered_on, std::this_thread::get_id());
}

TEST(CommandRunner, RunsKnownCommandsOnAWorkerAndRepliesOnce) {
    AppState state;
    RecordingBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    CommandRunner runner(dispatcher);
    PendingReply closed, badge_set, rejected;
    runner.submit("close_terminal", {{"id", "nobody"}}, closed.reply());
    runner.submit("set_dock_badge", {{"count", 2}}, badge_set.reply());
    runner.submit("set_dock_badge", {{"count", -2}}, rejected.reply());
    // Both succeed with JSON null, hence the double dereference: the first opens the optional of
    // the bounded wait, the second the command's own result.
    for (PendingReply* pending : {&closed, &badge_set}) {
        auto result = pending->wait();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value()) << result->error();
        EXPECT_EQ(**result, ordered_json(nullptr));
        EXPECT_NE(pending->thread, std::this_thread::get_id());
    }
    auto result = rejected.wait();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(),
              "invalid args `count` for command `set_dock_badge`: expected an unsigned 32-bit "
              "integer, got -2");
    // The count of -2 was refused while its arguments were read, so the badge saw the 2 alone.
    EXPECT_EQ(badge.counts(), std::vector<uint32_t>{2});
}

TEST(CommandRunner, TerminalCommandsGoAheadWhileEveryServiceWorkerIsBusy) {
    ShellHome setup;
    AppState state;
    GatedBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    CommandRunner runner(dispatcher);

    std::vector<std::unique_ptr<PendingReply>> services;
    // One command more than there are service workers: each worker gets stuck in the badge and the
    // last command stays in the queue.
    for (size_t i = 0; i < CommandRunner::kServiceWorkers + 1; ++i) {
        services.push_back(std::make_unique<PendingReply>());
        runner.submit("set_dock_badge", {{"count", i}}, services.back()->reply());
    }
    PendingReply history;
    runner.submit("read_shell_history", {{"query", ""}, {"limit", 10}}, history.reply());
    // The count stops at the number of workers, because the extra badge command and the history
    // query have no free worker to run on.
    ASSERT_TRUE(keep_trying(
        [] {},
        [&] { return badge.entered.load() == static_cast<int>(CommandRunner::kServiceWorkers); }));

    // Every service worker now waits on the gate; the terminal lane must not.
    PendingReply created;
    runner.submit("create_terminal", json::object(), created.reply());
    auto id = created.wait();
    ASSERT_TRUE(id.has_value()) << "create_terminal waited behind the services";
    ASSERT_TRUE(id->has_value()) << id->error();
    PendingReply written;
    runner.submit("write_terminal", {{"id", **id}, {"data", "echo hi\n"}}, written.reply());
    auto write = written.wait();
    ASSERT_TRUE(write.has_value()) << "write_terminal waited behind the services";
    EXPECT_TRUE(write->has_value()) << write->error();

    // The history query shares the service lane, so it must still be queued behind the held badge
    // commands.
    EXPECT_FALSE(history.ready());
    for (const auto& service : services) EXPECT_FALSE(service->ready());
    // The gate has to open before the waits below, as no service command can finish until then.
    badge.gate.open();
    for (const auto& service : services) EXPECT_TRUE(service->wait().has_value());
    EXPECT_TRUE(history.wait().has_value());
}

TEST(CommandRunner, TerminalCommandsRunInTheOrderTheyWereSubmitted) {
    ShellHome setup;
    AppState state;
    RecordingBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    CommandRunner runner(dispatcher);

    // Dispatched directly on the test thread, so the terminal exists before the runner gets its
    // first write.
    auto created = dispatcher.dispatch("create_terminal", json::object());
    ASSERT_TRUE(created.has_value()) << created.error();
    const std::string id = created->get<std::string>();
    std::string output;
    auto collect = [&] {
        auto records = state.with_ptys([](PtyManager& ptys) { return ptys.read_all(); });
        for (const auto& record : records.value_or(std::vector<OutputRecord>{})) {
            if (record.id == id) output += record.bytes;
        }
    };
    // cat repeats each line once the terminal no longer echoes input.
    ASSERT_TRUE(dispatcher
                    .dispatch("write_terminal",
                              {{"id", id}, {"data", "stty -echo; echo READY_$((1+1)); exec cat\n"}})
                    .has_value());
    // The typed line holds READY_$((1+1)), so READY_2 can come only from the shell running it, by
    // which time stty has already switched the echo off.
    ASSERT_TRUE(keep_trying(collect, [&] { return output.find("READY_2") != std::string::npos; }));
    output.clear();

    constexpr int kLines = 300;
    std::atomic<int> failures = 0;
    for (int i = 0; i < kLines; ++i) {
        runner.submit("write_terminal", {{"id", id}, {"data", "line-" + std::to_string(i) + "\n"}},
                      [&](CommandResult result) {
                          if (!result) failures.fetch_add(1);
                      });
    }
    // The terminal turns the newline that cat writes into \r\n. Ending the search with it makes
    // sure that line-299 has arrived whole.
    ASSERT_TRUE(keep_trying(collect, [&] {
        return output.find("line-" + std::to_string(kLines - 1) + "\r\n") != std::string::npos;
    }));
    EXPECT_EQ(failures.load(), 0);

    std::regex line("line-(\\d+)\r\n");
    int expected = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it) {
        // The n-th match must carry the number n: if line-7 came right after line-4, it would be
        // compared with 5 and fail.
        ASSERT_EQ(std::stoi((*it)[1]), expected) << output;
        ++expected;
    }
    // Catches lines missing at the end, which the comparison in the loop cannot notice.
    EXPECT_EQ(expected, kLines);
}

TEST(CommandRunner, FinishesEverySubmittedCommandBeforeItIsDestroyed) {
    AppState state;
    RecordingBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    std::atomic<int> replies = 0;
    {
        // The end of this block destroys the runner, and nothing else waits for the commands. The
        // reply counter lives outside the block because replies still come during that
        // destruction.
        CommandRunner runner(dispatcher);
        for (int i = 0; i < 50; ++i) {
            runner.submit("close_terminal", {{"id", "x"}}, [&](CommandResult) { ++replies; });
            runner.submit("set_dock_badge", {{"count", i}}, [&](CommandResult) { ++replies; });
        }
    }
    // Fifty rounds of two commands make 100 replies, half of them from badge updates.
    EXPECT_EQ(replies.load(), 100);
    EXPECT_EQ(badge.counts().size(), 50u);
}

TEST(CommandRunner, AReplyThatThrowsDoesNotStopTheWorker) {
    AppState state;
    RecordingBadge badge;
    RecordingNotifier notifier;
    Dispatcher dispatcher({state, badge, notifier});
    CommandRunner runner(dispatcher);
    // Both commands belong to the terminal lane, so the second is answered only if that lane
    // survived the exception.
    runner.submit("close_terminal", {{"id", "x"}},
                  [](CommandResult) { throw std::runtime_error("window gone"); });
    PendingReply next;
    runner.submit("close_terminal", {{"id", "y"}}, next.reply());
    auto result = next.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value());
}

}  // namespace
}  // namespace pimlet
