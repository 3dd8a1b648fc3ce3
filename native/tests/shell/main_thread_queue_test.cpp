/*
 * Checks that tasks posted to the queue from any thread run in order when run_pending is called,
 * and that the wake callback fires when a batch begins rather than once per task. No main loop is
 * involved: the callback only counts, and the tests call run_pending themselves.
 */
#include "shell/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pimlet::shell {
namespace {

TEST(MainThreadQueue, ABurstOfPostsCostsOneWakeUp) {
    int wakes = 0;
    MainThreadQueue queue([&] { ++wakes; });
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) queue.post([&ran, i] { ran.push_back(i); });
    EXPECT_EQ(wakes, 1);
    queue.run_pending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    queue.post([] {});
    // The queue was emptied by the run, so the next post has to wake the loop again.
    EXPECT_EQ(wakes, 2);
}

TEST(MainThreadQueue, KeepsEachThreadsOrderAndLosesNothing) {
    std::atomic<int> wakes = 0;
    MainThreadQueue queue([&] { ++wakes; });
    constexpr int kThreads = 4;
    constexpr int kPosts = 2000;
    // Tasks run only inside run_pending on this thread, so these lists need no lock although four
    // threads post.
    std::vector<std::vector<int>> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPosts; ++i)
                    queue.post([&seen, t, i] { seen[t].push_back(i); });
            });
        }
        // Drains while the writers run, as the main loop would.
        for (int round = 0; round < 100; ++round) queue.run_pending();
    }
    // The jthreads joined at the end of the block, so this last drain sees every remaining post.
    queue.run_pending();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts));
        for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i);
    }
    // The exact count depends on how posts and drains interleave.
    EXPECT_GE(wakes.load(), 1);
}

TEST(MainThreadQueue, TasksPostedWhileRunningWaitForTheNextWakeUp) {
    int wakes = 0;
    MainThreadQueue queue([&] { ++wakes; });
    bool inner_ran = false;
    // The outer post causes the first wake-up and the inner one the second, as it lands in a new
    // batch. Running it at once would let a task that reposts itself hold the loop forever.
    queue.post([&] { queue.post([&] { inner_ran = true; }); });
    queue.run_pending();
    EXPECT_FALSE(inner_ran);
    EXPECT_EQ(wakes, 2);
    queue.run_pending();
    EXPECT_TRUE(inner_ran);
}

}  // namespace
}  // namespace pimlet::shell
