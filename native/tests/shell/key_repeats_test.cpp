/*
 * Feeds sequences of key presses and releases with server times to KeyRepeats and checks which
 * presses count as repeats of a held key. press takes in an event and answers, release ends the
 * hold, and repeats looks up the answer already given for a key and time. The same event can
 * arrive more than once, so earlier answers have to be remembered even after newer presses and a
 * release.
 */
#include "shell/key_repeats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimlet::shell {
namespace {

struct Step {
    bool down;
    std::uint32_t keycode;
    std::uint32_t time;
    bool repeat;  // what a press answers; ignored for a release
};

constexpr std::uint32_t kT = 28;  // the T key
constexpr std::uint32_t kW = 25;

Step press(std::uint32_t keycode, std::uint32_t time, bool repeat) {
    return {true, keycode, time, repeat};
}
Step release(std::uint32_t keycode, std::uint32_t time) { return {false, keycode, time, false}; }

TEST(KeyRepeats, TellsAHeldKeyFromAKeyPressedAgain) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // A press repeats when its key is still down from an earlier one and the gap is not too long;
    // one millisecond over kLongestRepeatGapMs makes it new. A press with a known key and time
    // gets its first answer again, so 1000 stays false even after 1700 was true. In the last case
    // the clock wraps: from 0xFFFFFF00 to 0x00000100 is 0x200, or 512 ms, in unsigned arithmetic,
    // so the key still counts as held.
    const std::vector<Case> cases = {
        {"a press and its release", {press(kT, 1000, false), release(kT, 1080)}},
        {"a key held past the repeat delay repeats until it comes up",
         {press(kT, 1000, false), press(kT, 1660, true), press(kT, 1700, true),
          press(kT, 1740, true), release(kT, 1760), press(kT, 1900, false)}},
        {"two quick presses are two presses",
         {press(kT, 1000, false), release(kT, 1040), press(kT, 1100, false)}},
        {"a press the page hands back answers as it did",
         {press(kT, 1000, false), press(kT, 1000, false), press(kT, 1660, true),
          press(kT, 1660, true)}},
        {"presses handed back after newer ones, and after the key came up, answer as they did",
         {press(kT, 1000, false), press(kT, 1660, true), press(kT, 1700, true),
          press(kT, 1000, false), press(kT, 1660, true), release(kT, 1720), press(kT, 1700, true),
          press(kT, 1800, false)}},
        {"keys are held each on their own",
         {press(kT, 1000, false), press(kW, 1200, false), release(kW, 1250), press(kT, 1700, true),
          press(kW, 1720, false)}},
        {"a press long after one whose release was never seen is a new press",
         {press(kT, 1000, false), press(kT, 1000 + KeyRepeats::kLongestRepeatGapMs + 1, false)}},
        {"the server's clock wrapping round changes nothing",
         {press(kT, 0xFFFFFF00u, false), press(kT, 0x00000100u, true), release(kT, 0x00000180u),
          press(kT, 0x00000100u, true), press(kT, 0x00000200u, false)}},
    };
    for (const auto& test_case : cases) {
        // Each case needs a fresh object, since held keys and past answers would carry over.
        KeyRepeats repeats;
        for (size_t i = 0; i < test_case.steps.size(); ++i) {
            const auto& step = test_case.steps[i];
            if (!step.down) {
                repeats.release(step.keycode, step.time);
                continue;
            }
            EXPECT_EQ(repeats.press(step.keycode, step.time), step.repeat)
                << test_case.name << ", step " << i;
            // Asking afterwards must give what press just answered, without counting as another
            // press.
            EXPECT_EQ(repeats.repeats(step.keycode, step.time), step.repeat)
                << test_case.name << ", step " << i;
        }
    }
}

TEST(KeyRepeats, APressNotSeenIsNoRepeat) {
    KeyRepeats repeats;
    repeats.press(kT, 1000);
    repeats.press(kT, 1700);
    // 1690 lies between two presses that were seen, but only an exact time matches. The next line
    // shows that the key must match too: 1700 was seen for kT, not for kW.
    EXPECT_FALSE(repeats.repeats(kT, 1690));
    EXPECT_FALSE(repeats.repeats(kW, 1700));
}

}  // namespace
}  // namespace pimlet::shell
