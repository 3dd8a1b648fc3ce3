#include "shell/launcher_badge.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "scoped_fixtures.h"

namespace pimlet::shell {
namespace {

using namespace std::chrono_literals;

// A session bus that takes connections and never answers them, as a wedged bus daemon does.
class WedgedBus {
  public:
    WedgedBus() {
        path_ = (folder_.path() / "bus").string();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
    }
    ~WedgedBus() { ::close(fd_); }
    [[nodiscard]] std::string address() const { return "unix:path=" + path_; }

  private:
    pimlet::testing::TempDir folder_;
    std::string path_;
    int fd_ = -1;
};

// Guards against a badge update holding a worker for good on a wedged session bus.
TEST(LauncherBadge, AWedgedSessionBusCostsAtMostAboutASecondOnceAndNothingAfter) {
    WedgedBus bus;
    pimlet::testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // Owned by the heap: a call that never returns must not leave the test with a dead frame.
    auto* badge = new LauncherBadge("com.tollen.pimlet.desktop");
    auto first = std::async(std::launch::async, [badge] {
        auto start = std::chrono::steady_clock::now();
        badge->set_count(3);
        return std::chrono::steady_clock::now() - start;
    });
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready) << "set_count waits on the bus";
    auto waited = first.get();
    auto start = std::chrono::steady_clock::now();
    badge->set_count(4);
    auto second = std::chrono::steady_clock::now() - start;
    std::printf("[ figures  ] wedged bus: first badge update %.3f s, second %.3f s\n",
                std::chrono::duration<double>(waited).count(),
                std::chrono::duration<double>(second).count());
    EXPECT_LT(waited, 3s);
    EXPECT_LT(second, 100ms);
    delete badge;
}

}  // namespace
}  // namespace pimlet::shell
