#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace pimlet::shell {

// Tells the keyboard repeating a held key from the user pressing it again. While a key is held
// the desktop sends its press again and again with no release between (GDK asks X for
// detectable auto-repeat; on Wayland GDK makes the repeats itself), so an action meant to happen
// once per press, such as opening a tab, ignores the repeats. The presses of every window come
// here: the repeats of a key follow the keyboard focus into the window its first press raised.
// Main thread only.
class KeyRepeats {
  public:
    // Notes a press of the key at `time` (the event's time in milliseconds) and answers whether
    // it repeats a press of the same key that has not come up yet. The page hands back the
    // presses it leaves, a moment later and perhaps after newer ones: such a press is known by
    // its time and answers as it did the first time.
    bool press(std::uint32_t keycode, std::uint32_t time);
    void release(std::uint32_t keycode, std::uint32_t time);
    // The answer for a press noted before, also once its key has come up.
    [[nodiscard]] bool repeats(std::uint32_t keycode, std::uint32_t time) const;

    // Repeats come at most the desktop's repeat delay apart (half a second to two seconds as
    // desktops offer it). A press later than this after the last one of its key starts afresh,
    // so a release that went to another program cannot swallow the next real press.
    static constexpr std::uint32_t kLongestRepeatGapMs = 2500;
    // Enough for the presses still on their way back from the page.
    static constexpr std::size_t kRememberedRepeats = 64;

  private:
    struct Key {
        std::uint32_t last_press;
        bool down;
        std::uint32_t released_at;
    };
    std::map<std::uint32_t, Key> keys_;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> repeats_;  // keycode and time, oldest first
};

}  // namespace pimlet::shell
