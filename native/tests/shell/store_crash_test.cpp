#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "scoped_fixtures.h"
#include "shell/key_value_store.h"

namespace pimlet::shell {
namespace {

using Clock = std::chrono::steady_clock;

// One save of the store by another process, as the app makes it: open, change, save, end.
pid_t start_saving(const std::filesystem::path& file, int value, const std::string& padding) {
    pid_t pid = fork();
    if (pid == 0) {
        auto store = KeyValueStore::open(file, 0);
        store.set("value", value);
        store.set("padding", padding);
        _exit(store.save() ? 0 : 1);
    }
    return pid;
}

// The value the file holds, or -1 when it does not parse as a store that holds one.
int value_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value") ||
        !parsed["value"].is_number_integer()) {
        return -1;
    }
    return parsed["value"].get<int>();
}

// The promise: a store written by a process killed at any point holds the old value or the
// new one, and always parses.
TEST(StoreWrites, AThousandWritesKilledAtRandomPointsLeaveTheOldOrTheNewValue) {
    // Memory-backed when the machine has it: the kills are about where in the save they land,
    // and a slow disk would only make each save, and the test, longer.
    pimlet::testing::ScopedEnv temp("TMPDIR", std::filesystem::is_directory("/dev/shm")
                                                  ? std::optional<std::string>("/dev/shm")
                                                  : std::nullopt);
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "sessions.json";
    // Large enough that a kill often lands inside the write itself.
    const std::string padding(256 * 1024, 'x');

    pid_t first = start_saving(file, 0, padding);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_EQ(value_in(file), 0);

    // How long an undisturbed save takes; the kills fall anywhere within it.
    auto timed_start = Clock::now();
    pid_t timed = start_saving(file, 0, padding);
    waitpid(timed, &status, 0);
    const auto save_time =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - timed_start);

    std::mt19937 random(20261214);
    std::uniform_int_distribution<int64_t> delay(0, save_time.count() * 3 / 2);
    constexpr int kWrites = 1000;
    int old_kept = 0;
    int new_written = 0;
    int unreadable = 0;
    int current = 0;
    for (int write = 1; write <= kWrites; ++write) {
        pid_t writer = start_saving(file, write, padding);
        ASSERT_GT(writer, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(writer, SIGKILL);
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        const int found = value_in(file);
        if (found == current) {
            ++old_kept;
        } else if (found == write) {
            ++new_written;
            current = write;
        } else {
            ++unreadable;
            ADD_FAILURE() << "write " << write << ": the file holds " << found << ", not "
                          << current << " or " << write;
            break;
        }
    }
    auto leftovers = [&] {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename() != "sessions.json") ++count;
        }
        return count;
    };
    const size_t left_by_kills = leftovers();
    // The next start of the store clears what the killed saves left.
    (void)KeyValueStore::open(file, 0);
    std::printf(
        "[ figures  ] %d writes killed at random points within %.2f ms: old value kept %d, "
        "new value written %d, unreadable %d; temporary files left by killed writers %zu, "
        "after the next open %zu\n",
        kWrites, static_cast<double>(save_time.count()) * 1.5 / 1000.0, old_kept, new_written,
        unreadable, left_by_kills, leftovers());
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(leftovers(), 0u);
}

}  // namespace
}  // namespace pimlet::shell
