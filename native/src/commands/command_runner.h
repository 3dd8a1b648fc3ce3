#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/dispatcher.h"

namespace pimlet {

// Runs commands off the caller's thread: terminal commands on one worker, in the order they were
// submitted; services on a small pool beside it, so that a scan, a history read or a git call
// never delays a write to a terminal. Unknown names are answered at once, on the calling thread,
// and run nothing.
class CommandRunner {
  public:
    using Reply = std::function<void(CommandResult)>;

    static constexpr size_t kServiceWorkers = 3;

    // `dispatcher` must outlive the runner.
    explicit CommandRunner(const Dispatcher& dispatcher);
    ~CommandRunner();  // finishes the commands already submitted, then joins the workers
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // `reply` runs exactly once, on a worker thread (or the caller's for an unknown name). An
    // exception thrown by `reply` is dropped. `caller` is the page that sent the call.
    void submit(std::string name, nlohmann::json args, Reply reply, PageId caller = kNoPage);

    // The page has gone; handled on the terminal lane, after the commands it already sent.
    void page_gone(PageId page);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pimlet
