/*
 * These tests check how launches agree on one primary per directory by means of a lock file and a
 * Unix socket. claim_instance returns either a PrimaryInstance, which holds the lock and listens,
 * or a RunningInstance, over which exchange_line sends a line and waits for the reply. Some tests
 * set up by hand the states where the two disagree, a socket without a lock holder or a lock
 * without a listener. instance_directory is tested first, since it chooses where these files may
 * live.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "scoped_fixtures.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;

// The tests plant files under these names, so they must match the ones claim_instance uses. With a
// wrong lock name the test that waits for a closing primary would still pass, as its claim would
// succeed at once.
const std::filesystem::path kLockName = "com.tollen.pimlet.lock";
const std::filesystem::path kSocketName = "com.tollen.pimlet.socket";

PrimaryInstance claim_primary(const std::filesystem::path& directory) {
    auto claim = claim_instance(directory, 1s);
    EXPECT_TRUE(claim.has_value()) << claim.error();
    EXPECT_TRUE(std::holds_alternative<PrimaryInstance>(*claim));
    // The move hands the instance to the caller, whose scope then decides how long it stays
    // primary.
    return std::move(std::get<PrimaryInstance>(*claim));
}

// Plays the running instance for one connection: reads a line, answers `reply` (if any).
std::jthread answer_once(const PrimaryInstance& primary, std::string reply, std::string* heard) {
    // Only the descriptor number is captured, so `primary` must outlive the thread; the tests
    // declare it first, which makes it the last to be destroyed.
    return std::jthread([fd = primary.listener(), reply = std::move(reply), heard] {
        pollfd incoming{.fd = fd, .events = POLLIN, .revents = 0};
        // A failed ASSERT returns from this lambda only, and the test itself goes on.
        ASSERT_EQ(::poll(&incoming, 1, 5000), 1);
        UniqueFd client(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(client);
        char buffer[256];
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const ssize_t got = ::recv(client.get(), buffer, sizeof buffer, 0);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        if (heard != nullptr) *heard = line;
        // With an empty reply the thread just ends, and `client` closes the connection without a
        // word.
        if (!reply.empty()) {
            ASSERT_GT(::send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL), 0);
        }
    });
}

TEST(InstanceDirectory, UsesTheRuntimeDirectoryWhenItIsAbsolute) {
    testing::TempDir tmp;
    EXPECT_EQ(instance_directory("/run/user/1000", ::getuid(), tmp.path()), "/run/user/1000");
    // Not absolute: the rules say to ignore it.
    const auto fallback = instance_directory("run/user", ::getuid(), tmp.path());
    ASSERT_TRUE(fallback.has_value()) << fallback.error();
    // For the uid 1000 this is pimlet-1000 inside the given temporary directory.
    EXPECT_EQ(*fallback, tmp.path() / ("pimlet-" + std::to_string(::getuid())));
}

TEST(InstanceDirectory, MakesAPrivateFolderInTheSharedTmpAndRefusesOneOthersCouldUse) {
    testing::TempDir tmp;
    const uid_t me = ::getuid();
    const auto mine = tmp.path() / ("pimlet-" + std::to_string(me));

    const auto made = instance_directory(nullptr, me, tmp.path());
    ASSERT_TRUE(made.has_value()) << made.error();
    struct stat status {};
    // lstat looks at the entry itself, so a link in the folder's place would not pass for the
    // folder it points to.
    ASSERT_EQ(::lstat(mine.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions, which must be the owner's
    // alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(instance_directory(nullptr, me, tmp.path()).has_value())
        << "an existing private folder is reused";

    // Another user could put a socket of theirs here, or read ours.
    ::chmod(mine.c_str(), 0755);
    // The owner is still right; the mode alone, now open to others for reading and entering, is
    // enough for a refusal.
    EXPECT_FALSE(instance_directory(nullptr, me, tmp.path()).has_value());

    // A link planted in the folder's place, even to a private folder, is not ours to trust.
    std::filesystem::remove(mine);
    testing::TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), mine);
    EXPECT_FALSE(instance_directory(nullptr, me, tmp.path()).has_value());

    // A folder someone else made (here: made by us, asked for as another user).
    const auto theirs = instance_directory(nullptr, me + 1, tmp.path());
    ASSERT_FALSE(theirs.has_value());
    EXPECT_NE(theirs.error().find("not a private directory"), std::string::npos) << theirs.error();
}

TEST(ClaimInstance, TheFirstLaunchListensAndALaterOneReachesIt) {
    testing::TempDir dir;
    PrimaryInstance primary = claim_primary(dir.path());
    EXPECT_EQ(primary.socket_path(), dir.path() / kSocketName);

    std::string heard;
    auto server = answer_once(primary, "ok\n", &heard);
    auto second = claim_instance(dir.path(), 1s);
    ASSERT_TRUE(second.has_value()) << second.error();
    auto* running = std::get_if<RunningInstance>(&*second);
    ASSERT_NE(running, nullptr) << "a second launch must not become primary too";
    // The line feed is the caller's to supply, and answer_once reads until it sees one. The reply
    // comes back without its own: "ok\n" is sent and "ok" returned.
    const auto reply = exchange_line(*running, "{\"new_tab\":true}\n", 2s);
    // The thread writes `heard`, so it must be joined before the string is compared.
    server.join();
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(*reply, "ok");
    EXPECT_EQ(heard, "{\"new_tab\":true}\n");
}

TEST(ClaimInstance, ThePrimaryRemovesItsSocketAndLetsTheNextLaunchTakeOver) {
    testing::TempDir dir;
    {
        PrimaryInstance primary = claim_primary(dir.path());
        EXPECT_TRUE(std::filesystem::exists(dir.path() / kSocketName));
    }
    // The end of the block destroyed the primary, and that alone has to remove the socket file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kSocketName));
    PrimaryInstance next = claim_primary(dir.path());
}

TEST(ClaimInstance, ASocketLeftByACrashedPrimaryIsReplaced) {
    testing::TempDir dir;
    {
        // A bound socket nobody listens on and whose lock nobody holds: what a crash leaves.
        UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (dir.path() / kSocketName).c_str());
        // Closing a bound Unix socket does not remove its file, so after this block the path
        // exists with nobody behind it.
        ASSERT_EQ(::bind(stale.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    PrimaryInstance primary = claim_primary(dir.path());
    // Becoming primary is not proof enough: a later launch must also get through at the path where
    // the stale file was.
    auto server = answer_once(primary, "ok\n", nullptr);
    auto second = claim_instance(dir.path(), 1s);
    ASSERT_TRUE(second.has_value()) << second.error();
    ASSERT_TRUE(std::holds_alternative<RunningInstance>(*second));
    EXPECT_TRUE(exchange_line(std::get<RunningInstance>(*second), "{}\n", 2s).has_value());
}

TEST(ClaimInstance, WaitsForAPrimaryThatIsShuttingDownAndThenTakesOver) {
    testing::TempDir dir;
    // Holds the lock without listening, as a primary does between closing its socket and exiting.
    UniqueFd lock(::open((dir.path() / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // flock locks belong to the open file description, so a second open of the same file conflicts
    // with this one even within one process.
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    std::jthread exiting([&lock] {
        // The lock is let go after 200 ms, well within the 3 s the claim may take, so the claim
        // has to keep trying and not give up at the first refusal.
        std::this_thread::sleep_for(200ms);
        lock.reset();
    });
    auto claim = claim_instance(dir.path(), 3s);
    ASSERT_TRUE(claim.has_value()) << claim.error();
    EXPECT_TRUE(std::holds_alternative<PrimaryInstance>(*claim));
}

TEST(ClaimInstance, GivesUpOnALockHolderThatNeverAnswers) {
    testing::TempDir dir;
    UniqueFd lock(::open((dir.path() / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    // The lock is held until the test ends and no socket exists, so only the 200 ms limit can
    // bring this call back.
    const auto claim = claim_instance(dir.path(), 200ms);
    ASSERT_FALSE(claim.has_value());
    EXPECT_NE(claim.error().find("does not answer"), std::string::npos) << claim.error();
}

TEST(ClaimInstance, AProgramThePrimaryStartsDoesNotKeepTheLockAfterIt) {
    // Shells outlive nothing of ours: had they inherited the lock, every launch after the app
    // quit would wait for a primary that is gone.
    testing::TempDir dir;
    pid_t child = 0;
    {
        PrimaryInstance primary = claim_primary(dir.path());
        // posix_spawn takes an array of pointers to non-const char, so the arguments are writable
        // arrays and not literals.
        char sleep_path[] = "/bin/sleep";
        char seconds[] = "30";
        char* argv[] = {sleep_path, seconds, nullptr};
        // The child starts while the lock is held and sleeps for 30 s. An inherited descriptor
        // would share the open file description and keep the lock after the primary is gone, and
        // the claim below would fail.
        ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
    }
    // The result is only stored here and asserted after the child has been killed and reaped,
    // since a failed ASSERT returns at once and would leave the child running.
    auto claim = claim_instance(dir.path(), 200ms);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(claim.has_value()) << claim.error();
    EXPECT_TRUE(std::holds_alternative<PrimaryInstance>(*claim));
}

TEST(ExchangeLine, ReportsAPrimaryThatHangsUpOrStaysSilent) {
    testing::TempDir dir;
    PrimaryInstance primary = claim_primary(dir.path());
    {
        auto server = answer_once(primary, "", nullptr);  // reads, then closes without a word
        auto second = claim_instance(dir.path(), 1s);
        ASSERT_TRUE(second.has_value());
        const auto reply = exchange_line(std::get<RunningInstance>(*second), "{}\n", 2s);
        server.join();
        ASSERT_FALSE(reply.has_value());
        EXPECT_NE(reply.error().find("without answering"), std::string::npos) << reply.error();
    }
    {
        // Connected (the backlog accepts it) but never served.
        auto second = claim_instance(dir.path(), 1s);
        ASSERT_TRUE(second.has_value());
        // Sending works because the connection sits in the backlog, so it is the wait for the
        // answer that runs out. That must read differently from a primary that hangs up.
        const auto reply = exchange_line(std::get<RunningInstance>(*second), "{}\n", 200ms);
        ASSERT_FALSE(reply.has_value());
        EXPECT_NE(reply.error().find("did not answer in time"), std::string::npos) << reply.error();
    }
}

}  // namespace
}  // namespace pimlet
