/*
 * Hands chunks from a reader to a consumer under one mutex, with a running byte total. push never
 * refuses a chunk, so the bound depends on the producer asking has_room first.
 */
#include "pty/output_queue.h"

namespace pimlet {

bool OutputQueue::push(std::string chunk) {
    std::lock_guard guard(mutex_);
    bool was_empty = chunks_.empty();
    bytes_ += chunk.size();
    chunks_.push_back(std::move(chunk));
    return was_empty;
}

bool OutputQueue::has_room() const {
    std::lock_guard guard(mutex_);
    return bytes_ < capacity_;
}

std::string OutputQueue::take_all(bool* was_full) {
    std::deque<std::string> taken;
    size_t bytes = 0;
    {
        std::lock_guard guard(mutex_);
        // Swapping keeps the lock short; the merging below runs without it.
        taken.swap(chunks_);
        bytes = bytes_;
        bytes_ = 0;
    }
    if (was_full) *was_full = bytes >= capacity_;
    if (taken.size() == 1) return std::move(taken.front());
    std::string merged;
    merged.reserve(bytes);
    for (const auto& chunk : taken) merged += chunk;
    return merged;
}

}  // namespace pimlet
