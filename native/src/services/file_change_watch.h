#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/unique_fd.h"

namespace pimlet {

// Tells when any of some files is written, replaced, created or removed, whether or not it
// exists yet. Their folders are watched (inotify), so a file that a program writes beside and
// renames into place is seen like one written in place.
class FileChangeWatch {
  public:
    // Called on the watch's own thread, once per batch of changes read together.
    using Changed = std::function<void()>;

    [[nodiscard]] static std::expected<std::unique_ptr<FileChangeWatch>, std::string> start(
        const std::vector<std::string>& paths, Changed changed);

    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

  private:
    FileChangeWatch(UniqueFd inotify, UniqueFd wake, std::map<int, std::set<std::string>> names,
                    Changed changed);
    void run();
    // Reads the events waiting; answers whether one of them named a watched file.
    [[nodiscard]] bool read_events();

    UniqueFd inotify_;
    UniqueFd wake_;                               // an eventfd: written once to stop the thread
    std::map<int, std::set<std::string>> names_;  // the watched names, by folder watch
    Changed changed_;
    std::jthread thread_;  // last: it starts once everything it touches exists
};

}  // namespace pimlet
