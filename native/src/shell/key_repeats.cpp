/*
 * Records the last press and release of each key code and judges a new press against them by event
 * time. A press no newer than the record changes nothing and is answered from a bounded list of
 * past repeats. A release only marks a known key as up.
 */
#include "shell/key_repeats.h"

#include <algorithm>

namespace pimlet::shell {
namespace {

// Whether `time` is not later than `than`, with the server's clock allowed to wrap round.
bool not_after(std::uint32_t time, std::uint32_t than) {
    // The signed difference survives the wrap: 5 against 0xFFFFFFFE gives 7, so 5 is later.
    return static_cast<std::int32_t>(time - than) <= 0;
}

}  // namespace

bool KeyRepeats::press(std::uint32_t keycode, std::uint32_t time) {
    const auto found = keys_.find(keycode);
    if (found == keys_.end()) {
        keys_.emplace(keycode, Key{time, true, 0});
        return false;
    }
    Key& key = found->second;
    if (not_after(time, key.last_press) || (!key.down && not_after(time, key.released_at))) {
        return repeats(keycode, time);
    }
    // After a press at 1000, one at 3500 repeats it; one at 3501 starts afresh.
    const bool repeat = key.down && time - key.last_press <= kLongestRepeatGapMs;
    key = Key{time, true, 0};
    if (repeat) {
        repeats_.emplace_back(keycode, time);
        if (repeats_.size() > kRememberedRepeats) repeats_.pop_front();
    }
    return repeat;
}

void KeyRepeats::release(std::uint32_t keycode, std::uint32_t time) {
    const auto found = keys_.find(keycode);
    if (found == keys_.end()) return;
    found->second.down = false;
    found->second.released_at = time;
}

bool KeyRepeats::repeats(std::uint32_t keycode, std::uint32_t time) const {
    return std::find(repeats_.begin(), repeats_.end(), std::pair{keycode, time}) != repeats_.end();
}

}  // namespace pimlet::shell
