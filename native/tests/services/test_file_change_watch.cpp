#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "services/file_change_watch.h"
#include "services/process_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// Counts the watch's calls; a test waits for the next one or makes sure none came.
class Calls {
  public:
    FileChangeWatch::Changed counter() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            arrived_.notify_all();
        };
    }

    // Whether a call beyond the `seen` ones came within the limit.
    bool more_than(int seen, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return count_ > seen; });
    }

    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
};

struct Change {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> make;
};

// How shells write their history files: bash appends and closes, zsh and fish write a new file
// beside and rename it over the old one; a user may delete the file.
TEST(FileChangeWatch, TellsEveryWayAWatchedFileChanges) {
    const Change changes[] = {
        {"created", [](const auto& folder) { write_file(folder / "history", "ls\n"); }},
        {"appended to",
         [](const auto& folder) { std::ofstream(folder / "history", std::ios::app) << "pwd\n"; }},
        {"replaced by a rename",
         [](const auto& folder) {
             write_file(folder / "history.new", "ls\npwd\nmake\n");
             std::filesystem::rename(folder / "history.new", folder / "history");
         }},
        {"removed", [](const auto& folder) { std::filesystem::remove(folder / "history"); }},
    };
    TempDir folder;
    Calls calls;
    auto watch = FileChangeWatch::start({(folder.path() / "history").string()}, calls.counter());
    ASSERT_TRUE(watch.has_value()) << watch.error();
    for (const Change& change : changes) {
        const int seen = calls.count();
        change.make(folder.path());
        EXPECT_TRUE(calls.more_than(seen, 10s)) << change.name;
    }
}

TEST(FileChangeWatch, StaysQuietForOtherFilesInTheFolder) {
    TempDir folder;
    Calls calls;
    auto watch = FileChangeWatch::start({(folder.path() / "history").string()}, calls.counter());
    ASSERT_TRUE(watch.has_value()) << watch.error();
    write_file(folder.path() / "notes", "x\n");
    std::filesystem::rename(folder.path() / "notes", folder.path() / "notes.old");
    std::filesystem::remove(folder.path() / "notes.old");
    EXPECT_FALSE(calls.more_than(0, 500ms));
}

TEST(FileChangeWatch, AnswersWhyWhenAFolderCannotBeWatched) {
    TempDir folder;
    auto watch = FileChangeWatch::start({(folder.path() / "missing" / "history").string()}, [] {});
    ASSERT_FALSE(watch.has_value());
    EXPECT_NE(watch.error().find("inotify_add_watch"), std::string::npos) << watch.error();
}

}  // namespace
}  // namespace pimlet
