#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace pimlet::shell {

// Runs file writes on one thread of its own, one at a time in the order they were submitted, so
// that the thread that submits them (GTK's main thread) never waits on the disk.
class DiskWriter {
  public:
    using Outcome = std::expected<void, std::string>;
    using Job = std::function<Outcome()>;
    // Runs on the writer's thread right after its job; must not submit.
    using Done = std::function<void(const Outcome&)>;

    // How long the end of the program waits for writes still pending.
    static constexpr std::chrono::milliseconds kFinishLimit{2000};

    DiskWriter();
    // Waits for the pending writes up to kFinishLimit; a write still stuck then is left to
    // finish on its own, and its `done` is not called.
    ~DiskWriter();
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    // Never blocks on the disk.
    void submit(Job job, Done done = {});

    // Waits until every write submitted so far has run, or `limit` has passed; true when all ran.
    bool finish(std::chrono::milliseconds limit);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace pimlet::shell
