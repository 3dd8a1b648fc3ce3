/*
 * Exercises a DiskWriter, which runs submitted writes one at a time on a thread of its own and
 * passes each outcome to the callback given with it. finish waits for pending work up to a limit
 * and reports whether all of it was done; the destructor waits in the same way, up to
 * kFinishLimit. SlowDisk holds one write back, which lets the tests look at the queue while it is
 * blocked. Lists filled by writes or callbacks are read under a mutex or after finish has
 * succeeded.
 */
#include "shell/disk_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "scoped_fixtures.h"
#include "shell/atomic_file.h"

namespace pimlet::shell {
namespace {

using namespace std::chrono_literals;

// A write that waits until the test lets it go, as a write to a slow disk does.
class SlowDisk {
  public:
    void release() {
        {
            std::lock_guard guard(mutex_);
            // The flag changes under the mutex, so a writer cannot check it, miss the notification
            // and then sleep for good.
            released_ = true;
        }
        changed_.notify_all();
    }
    // Blocks its thread until release. The flag is never reset, so a call after that returns at
    // once, and the check in the wait covers a release that came first.
    DiskWriter::Outcome write() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        return {};
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Guards against the window freezing on a slow disk: saves used to run on GTK's main thread.
TEST(DiskWriter, SubmittingNeverWaitsForTheDiskAndWritesRunInOrderOnAnotherThread) {
    DiskWriter writer;
    SlowDisk disk;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    // This write occupies the only writing thread, so the 50 submitted next have to queue.
    writer.submit([&] { return disk.write(); });
    for (int i = 0; i < 50; ++i) {
        writer.submit(
            [&, i]() -> DiskWriter::Outcome {
                std::lock_guard guard(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                return {};
            },
            [&, i](const DiskWriter::Outcome& outcome) {
                EXPECT_TRUE(outcome.has_value());
                std::lock_guard guard(mutex);
                // Adding 1000 lets one list hold both writes and answers: 0, 1000, 1, 1001 and so
                // on shows that each write is answered before the next one starts.
                order.push_back(1000 + i);
            });
    }
    // Everything is still waiting behind the slow write, and the submitting thread is free.
    EXPECT_FALSE(writer.finish(50ms));
    {
        std::lock_guard guard(mutex);
        EXPECT_TRUE(order.empty());
    }
    disk.release();
    ASSERT_TRUE(writer.finish(20s));
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back(i);
        expected.push_back(1000 + i);
    }
    EXPECT_EQ(order, expected);
    for (const auto& id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        // All the writes ran on the same thread, and it was not this one.
        EXPECT_EQ(id, threads.front());
    }
}

TEST(DiskWriter, TheLastOfManySavesOfAFileIsWhatTheFileHolds) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "sessions.json";
    DiskWriter writer;
    std::vector<std::string> answers;
    for (int i = 1; i <= 200; ++i) {
        // The file and the number are captured by value because the write may run after the loop
        // has moved on. With a reference, the file could end up holding some other number.
        writer.submit([file, i] { return write_file_atomically(file, std::to_string(i)); },
                      [&answers](const DiskWriter::Outcome& outcome) {
                          answers.push_back(outcome ? "ok" : outcome.error());
                      });
    }
    ASSERT_TRUE(writer.finish(60s));
    EXPECT_EQ(read_text(file), "200");
    EXPECT_EQ(answers, std::vector<std::string>(200, "ok"));
}

TEST(DiskWriter, AFailedWriteIsAnsweredWithItsErrorAndTheNextStillRuns) {
    pimlet::testing::TempDir folder;
    DiskWriter writer;
    std::vector<std::string> answers;
    auto record = [&answers](const DiskWriter::Outcome& outcome) {
        answers.push_back(outcome ? "ok" : outcome.error());
    };
    // The folder "missing" does not exist, so the write fails with the system's own message.
    writer.submit([&] { return write_file_atomically(folder.path() / "missing" / "a.json", "{}"); },
                  record);
    // An exception that left the writing thread would end the program. It has to be caught there
    // and turned into an outcome, or the third write would never run.
    writer.submit([]() -> DiskWriter::Outcome { throw std::runtime_error("disk gone"); }, record);
    writer.submit([&] { return write_file_atomically(folder.path() / "b.json", "{}"); }, record);
    ASSERT_TRUE(writer.finish(20s));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_NE(answers[0].find("No such file or directory"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1], "cannot write: disk gone");
    EXPECT_EQ(answers[2], "ok");
}

TEST(DiskWriter, TheEndWaitsForPendingWritesButNotForeverOnAStuckDisk) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "preferences.json";
    // The stuck write outlives the DiskWriter, so it shares ownership of the disk. A plain
    // reference could dangle once the test returns.
    auto disk = std::make_shared<SlowDisk>();
    bool late_answer = false;
    auto start = std::chrono::steady_clock::now();
    {
        // The destructor at the end of this block is what gets timed. The first write finishes,
        // and the second holds it up until the limit.
        DiskWriter writer;
        writer.submit([file] { return write_file_atomically(file, "saved"); });
        writer.submit([disk] { return disk->write(); },
                      [&late_answer](const DiskWriter::Outcome&) { late_answer = true; });
    }
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(read_text(file), "saved");
    // The lower bound shows that the destructor really waited for the stuck write, and the upper
    // one that it gave up; the 5 seconds leave room for a busy machine.
    EXPECT_GE(waited, DiskWriter::kFinishLimit - 100ms);
    EXPECT_LT(waited, DiskWriter::kFinishLimit + 5s);
    disk->release();
    // The freed write now returns on its own thread. The pause gives a wrongly sent answer time to
    // arrive before the flag is checked.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(late_answer) << "a write given up on still answered its writer";
}

}  // namespace
}  // namespace pimlet::shell
