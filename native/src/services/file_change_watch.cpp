#include "services/file_change_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "support/os_error.h"

namespace pimlet {
namespace {

// The ways a file's content changes for a reader: closed after writing, renamed into place,
// created, removed or renamed away. Every write of a file kept open is not among them: history
// files are opened, written and closed for each change.
constexpr uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

}  // namespace

std::expected<std::unique_ptr<FileChangeWatch>, std::string> FileChangeWatch::start(
    const std::vector<std::string>& paths, Changed changed) {
    UniqueFd inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotify) return std::unexpected(failed_call_text("inotify_init1", errno));
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return std::unexpected(failed_call_text("eventfd", errno));

    std::map<int, std::set<std::string>> names;
    for (const std::string& path : paths) {
        const std::filesystem::path file(path);
        const std::string folder = file.parent_path().string();
        const int watch = inotify_add_watch(inotify.get(), folder.c_str(), kChanges | IN_ONLYDIR);
        if (watch < 0)
            return std::unexpected(failed_call_text("inotify_add_watch " + folder, errno));
        names[watch].insert(file.filename().string());
    }
    return std::unique_ptr<FileChangeWatch>(new FileChangeWatch(
        std::move(inotify), std::move(wake), std::move(names), std::move(changed)));
}

FileChangeWatch::FileChangeWatch(UniqueFd inotify, UniqueFd wake,
                                 std::map<int, std::set<std::string>> names, Changed changed)
    : inotify_(std::move(inotify)),
      wake_(std::move(wake)),
      names_(std::move(names)),
      changed_(std::move(changed)),
      thread_([this] { run(); }) {}

FileChangeWatch::~FileChangeWatch() {
    const uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

void FileChangeWatch::run() {
    pollfd ready[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    for (;;) {
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready[1].revents != 0) return;
        if (ready[0].revents != 0 && read_events()) changed_();
    }
}

bool FileChangeWatch::read_events() {
    bool watched = false;
    // Aligned as inotify(7) asks, and large enough for several events with their names.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return watched;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // A lost event may have been about a watched file.
            if ((event->mask & IN_Q_OVERFLOW) != 0) watched = true;
            if (event->len == 0) continue;
            const auto folder = names_.find(event->wd);
            if (folder != names_.end() && folder->second.contains(event->name)) watched = true;
        }
    }
}

}  // namespace pimlet
