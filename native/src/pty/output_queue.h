#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace pimlet {

// One terminal's output between its reader and the pump: one producer, one consumer.
// Bounded: once `capacity` bytes wait, the reader stops reading until they are taken, so a
// flooding program is slowed by the terminal instead of growing our memory. Nothing is dropped.
class OutputQueue {
  public:
    static constexpr size_t kDefaultCapacity = 4 * 1024 * 1024;

    explicit OutputQueue(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Answers whether the queue was empty before this chunk.
    bool push(std::string chunk);
    [[nodiscard]] bool has_room() const;

    // Takes every queued chunk, in arrival order, as one buffer. `was_full` tells the consumer
    // that the reader may be waiting for room.
    [[nodiscard]] std::string take_all(bool* was_full = nullptr);

  private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<std::string> chunks_;
    size_t bytes_ = 0;
};

}  // namespace pimlet
