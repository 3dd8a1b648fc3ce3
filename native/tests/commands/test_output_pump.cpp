/*
 * Types commands into real shells and checks what the pump makes of their output: pty-output
 * events with decoded text and a raw byte count, then a pty-exit. The shells live in an AppState
 * reached through with_ptys; the pump reads from it and emits into a sink that the tests poll. A
 * test either calls start and stop to let the pump run by itself, or calls run_cycle by hand when
 * it matters what falls into one cycle. Awaited text is mostly computed by the shell, as DONE_2
 * from DONE_$((1+1)), because the terminal also echoes the typed line, which must not match.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <stdexcept>

#include "commands/command_test_support.h"
#include "commands/output_pump.h"
#include "pty_test_support.h"

namespace pimlet {
namespace {

using nlohmann::json;
using testing::keep_trying;
using testing::kPatience;
using testing::RecordedEvent;
using testing::RecordingSink;
using testing::ShellHome;

// U+FFFD in UTF-8, which a decoder puts in place of bytes that form no character.
const std::string kReplacement = "\xEF\xBF\xBD";

// Steps one byte past each match, so overlapping matches count too: "aa" occurs twice in "aaa".
// The needles used here cannot overlap themselves, so their counts are plain occurrences.
size_t count_of(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

class OutputPumpTest : public ::testing::Test {
  protected:
    // The outer result tells whether the access to the terminals worked, the inner one whether a
    // terminal was made. ADD_FAILURE is used because an ASSERT cannot return from a function with
    // a result; the test goes on with an empty id.
    std::string create() {
        auto id = state.with_ptys([](PtyManager& ptys) { return ptys.create_in(80, 24, {}); });
        if (!id || !*id) {
            ADD_FAILURE() << "terminal not created";
            return "";
        }
        return **id;
    }

    // A failed ASSERT leaves this helper but not the calling test, which then usually fails again
    // while waiting for output.
    void write(const std::string& id, const std::string& data) {
        auto written = state.with_ptys([&](PtyManager& ptys) { return ptys.write(id, data); });
        ASSERT_TRUE(written.has_value() && written->has_value());
    }

    // Runs cycles by hand until the terminal's output holds `needle`.
    bool cycle_until_output(const std::string& id, const std::string& needle) {
        return keep_trying([&] { pump.run_cycle(); },
                           [&] { return sink.output_of(id).find(needle) != std::string::npos; });
    }

    // Keeps the order of emission, which the tests on last output and exit rely on. Moving the
    // events out requires that events() returns a fresh copy; from a reference it would empty the
    // sink's own records.
    std::vector<RecordedEvent> events_of(const std::string& id) {
        std::vector<RecordedEvent> mine;
        for (auto& event : sink.events()) {
            if (event.payload["id"] == id) mine.push_back(std::move(event));
        }
        return mine;
    }

    // The pump refers to state and sink, so it is declared after them and destroyed before them.
    // The home comes first because shells started through state use it as ~.
    ShellHome setup;
    AppState state;
    RecordingSink sink;
    OutputPump pump{state, sink};
};

TEST_F(OutputPumpTest, DeliversWhatAShellPrintsAsPtyOutput) {
    std::string id = create();
    pump.start();
    // The format and its argument are typed apart, so the echoed command does not contain
    // "hello-world". The terminal turns the newline into "\r\n".
    write(id, "printf 'hello-%s\\n' world\n");
    EXPECT_TRUE(keep_trying(
        [] {}, [&] { return sink.output_of(id).find("hello-world\r\n") != std::string::npos; }));
    // Stopped before the events are read, so that none is added between the checks.
    pump.stop();
    for (const auto& event : events_of(id)) {
        EXPECT_EQ(event.name, "pty-output");
        EXPECT_EQ(event.payload.size(), 3u);
        EXPECT_TRUE(event.payload["data"].is_string());
        EXPECT_TRUE(event.payload["bytes"].is_number_unsigned());
    }
}

// The page acknowledges what the terminal printed, not the decoded text: a byte that is not
// UTF-8 counts once though it arrives as a three-byte replacement character.
TEST_F(OutputPumpTest, CountsTheRawBytesEachEventCarries) {
    std::string id = create();
    pump.start();
    // The shell's printf turns \377 into the single byte 0xFF, which cannot occur in UTF-8. The
    // echoed command shows the escape as plain ASCII and so adds no invalid byte.
    write(id, "printf 'raw-\\377-%s\\n' end\n");
    EXPECT_TRUE(keep_trying(
        [] {},
        [&] { return sink.output_of(id).find("raw-\xef\xbf\xbd-end\r\n") != std::string::npos; }));
    pump.stop();
    size_t raw = 0;
    size_t text = 0;
    for (const auto& event : events_of(id)) {
        raw += event.payload["bytes"].get<size_t>();
        text += event.payload["data"].get<std::string>().size();
    }
    // The one bad byte counts 1 in raw and 3 in text, and all else must count the same in both,
    // hence the difference of 2.
    EXPECT_EQ(raw + 2, text);
}

TEST_F(OutputPumpTest, AnEndedShellsLastOutputComesBeforeItsSingleExit) {
    struct Case {
        std::string line;
        std::string last_output;
        int exit_code;
    };
    // A shell ended by a signal has no exit code of its own; the event reports 1 for it.
    const Case cases[] = {
        {"printf 'last %s\\n' line; exit 2\n", "last line\r\n", 2},
        {"printf 'killed %s\\n' now; kill -9 $$\n", "killed now\r\n", 1},
    };
    for (const Case& c : cases) {
        std::string id = create();
        write(id, c.line);
        ASSERT_TRUE(keep_trying([&] { pump.run_cycle(); },
                                [&] {
                                    auto events = events_of(id);
                                    return !events.empty() && events.back().name == "pty-exit";
                                }))
            << c.line;
        // Further cycles would bring out a second exit, or output after the exit; the checks on
        // the last event and on the exit count below catch either.
        for (int i = 0; i < 3; ++i) pump.run_cycle();

        auto events = events_of(id);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back().payload, json({{"id", id}, {"exitCode", c.exit_code}}));
        size_t exits = 0;
        for (const auto& event : events) exits += event.name == "pty-exit";
        EXPECT_EQ(exits, 1u);
        EXPECT_NE(sink.output_of(id).find(c.last_output), std::string::npos) << c.line;

        // Once the exit is reported the terminal is gone from the manager: the access itself still
        // succeeds, but the write inside it fails.
        auto written = state.with_ptys([&](PtyManager& ptys) { return ptys.write(id, "ls\n"); });
        ASSERT_TRUE(written.has_value());
        ASSERT_FALSE(written->has_value());
        EXPECT_EQ(written->error(), "Terminal not found");
    }
}

// A zombie (ended, not yet reaped) or already gone.
bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    // The stat line reads "pid (name) state ...", and the name may itself hold spaces or
    // parentheses, so the state is looked for after the last ")".
    auto state_at = line.rfind(')');
    return state_at != std::string::npos && line.compare(state_at, 3, ") Z") == 0;
}

TEST_F(OutputPumpTest, TheCycleThatFindsAShellEndedDeliversAllItsOutputInOneEventFirst) {
    std::string id = create();
    // The pid has to be fetched while the shell still runs. With one terminal in this state, the
    // front entry is its shell.
    auto pids = state.with_ptys([](PtyManager& ptys) { return ptys.child_pids(); });
    ASSERT_TRUE(pids.has_value() && pids->size() == 1);
    auto shell = static_cast<pid_t>(pids->front().second);
    write(id, "printf 'tail-%s\\n' $((2+2)); exit 4\n");
    // No cycle may run during this wait: the output and the end of the shell must both be pending
    // when the single cycle below starts.
    ASSERT_TRUE(keep_trying([] {}, [&] { return has_ended(shell); }));

    pump.run_cycle();
    auto events = events_of(id);
    // Prompt, echoed command and printed text all share the first event, and the exit is the
    // second.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "pty-output");
    EXPECT_NE(events[0].payload["data"].get<std::string>().find("tail-4\r\n"), std::string::npos);
    EXPECT_EQ(events[1].payload, json({{"id", id}, {"exitCode", 4}}));
}

TEST_F(OutputPumpTest, ATerminalGetsAtMostOneOutputEventPerCycle) {
    std::string first = create();
    std::string second = create();
    std::string big(100 * 1024, 'x');
    // Newlines go to index 99, 199 and so on, so the 102400 bytes form 1024 lines of 99 x's each.
    for (size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // shell reads it.
    std::ofstream(setup.home.path() / "big.txt") << big;
    write(first, "cat ~/big.txt; echo DONE_$((1+1))\n");
    write(second, "cat ~/big.txt; echo DONE_$((2+2))\n");

    // Slow cycles: each one finds many 8192-byte reads queued.
    int cycles = 0;
    auto cycle = [&] {
        // Events from this index on belong to the cycle about to run, which lets the limit be
        // checked per cycle and not just in total.
        size_t before = sink.events().size();
        pump.run_cycle();
        ++cycles;
        auto events = sink.events();
        size_t of_first = 0, of_second = 0;
        for (size_t i = before; i < events.size(); ++i) {
            of_first += events[i].payload["id"] == first;
            of_second += events[i].payload["id"] == second;
        }
        EXPECT_LE(of_first, 1u);
        EXPECT_LE(of_second, 1u);
    };
    ASSERT_TRUE(keep_trying(
        cycle,
        [&] {
            return sink.output_of(first).find("DONE_2") != std::string::npos &&
                   sink.output_of(second).find("DONE_4") != std::string::npos;
        },
        std::chrono::milliseconds(200)));
    // The tty turns each "\n" into "\r\n".
    EXPECT_EQ(count_of(sink.output_of(first), std::string(99, 'x') + "\r\n"), 1024u);
    // 100 KB is thirteen reads of 8192 bytes; the pump hands them over in far fewer events.
    EXPECT_LT(events_of(first).size(), 13u) << "over " << cycles << " cycles";
}

// Guards characters garbled in floods: each drain was decoded on its own, so a character split
// between two reads became two replacement characters.
TEST_F(OutputPumpTest, ACharacterSplitAcrossTwoCyclesArrivesWhole) {
    std::string id = create();
    // The first two bytes of a three-byte character come out, and the pause lets cycles run before
    // the third. The pump has to hold the two back instead of decoding them at once.
    write(id, "printf '\\xe2\\x82'; sleep 0.3; printf '\\xac%s\\n' $((1+1))\n");
    ASSERT_TRUE(keep_trying([&] { pump.run_cycle(); },
                            [&] {
                                // The literal is split because a hex escape takes in every hex
                                // digit that follows: "\xAC2" would be read as one escape.
                                return sink.output_of(id).find(
                                           "\xE2\x82\xAC"
                                           "2") != std::string::npos;
                            }))
        << sink.output_of(id);
    EXPECT_EQ(count_of(sink.output_of(id), kReplacement), 0u);
}

TEST_F(OutputPumpTest, AFloodOfMultiByteCharactersArrivesWithoutOneReplacement) {
    std::string id = create();
    pump.start();
    // One large write, which the terminal hands over in pieces cut wherever they fall.
    write(id,
          "python3 -c 'import sys; "
          "sys.stdout.buffer.write((\"\\u00e4\\u20ac\\u6f22\\U0001f600-\\n\" * 50000).encode())'; "
          "echo FLOOD_$((1+1))\n");
    EXPECT_TRUE(keep_trying(
        [] {}, [&] { return sink.output_of(id).find("FLOOD_2") != std::string::npos; }));
    pump.stop();
    // Each repeat has characters of 2, 3, 3 and 4 bytes plus "-" and a newline, 14 bytes in all
    // and 700000 for the flood, so cuts can fall inside characters. The echoed command holds only
    // the escapes and adds nothing to the count below.
    const std::string output = sink.output_of(id);
    EXPECT_EQ(count_of(output, kReplacement), 0u);
    EXPECT_EQ(count_of(output, "\xc3\xa4\xe2\x82\xac\xe6\xbc\xa2\xf0\x9f\x98\x80-"), 50000u);
}

// A cut character that nothing completes (the shell's prompt follows it) is replaced, once.
TEST_F(OutputPumpTest, ACharacterThatNothingCompletesArrivesAsOneReplacement) {
    std::string id = create();
    // The line break after the two bytes cannot continue the character, which settles that it is
    // cut. The pair gives one replacement, not one for each byte.
    write(id, "printf '\\xe2\\x82'; echo; echo DONE_$((1+1))\n");
    ASSERT_TRUE(cycle_until_output(id, "DONE_2"));
    EXPECT_EQ(count_of(sink.output_of(id), kReplacement), 1u) << sink.output_of(id);
}

TEST_F(OutputPumpTest, AWholeMultiByteCharacterInOneCycleArrivesIntact) {
    std::string id = create();
    // All three bytes come from one printf with no pause, the plain counterpart of the split case.
    write(id, "printf '\\xe2\\x82\\xac%s\\n' $((1+1))\n");
    ASSERT_TRUE(cycle_until_output(id,
                                   "\xE2\x82\xAC"
                                   "2"));
    EXPECT_EQ(count_of(sink.output_of(id), kReplacement), 0u);
}

// Guards every window parsing every terminal's output, though only one page owns it.
TEST_F(OutputPumpTest, ATerminalsEventsGoToThePageThatOwnsItAndAnUnclaimedOnesToEvery) {
    constexpr PageId kPage = 7;
    std::string owned = create();
    std::string unclaimed = create();
    std::string outside = create();
    // Sets up three kinds of owner: page 7 is present, page 8 is gone and leaves its terminal
    // unclaimed, and the third terminal has no record at all. No cycle has run yet, so even the
    // shells' first prompts are routed by these records.
    ASSERT_TRUE(state
                    .with_registry([&](TerminalRegistry& registry) {
                        const auto now = TerminalOwnership::Clock::now();
                        registry.owners.created(owned, kPage, now);
                        registry.owners.created(unclaimed, kPage + 1, now);
                        (void)registry.owners.page_gone(kPage + 1, now);
                    })
                    .has_value());
    for (const auto& id : {owned, unclaimed, outside}) write(id, "echo out-$((1+1)); exit\n");
    ASSERT_TRUE(keep_trying([&] { pump.run_cycle(); },
                            [&] {
                                size_t exits = 0;
                                for (const auto& event : sink.events())
                                    exits += event.name == "pty-exit";
                                return exits == 3;
                            }));
    // An empty page stands for delivery to every page. Exits are held to the same routing as
    // output.
    for (const auto& [id, page] : {std::pair{owned, std::optional<uint64_t>(kPage)},
                                   std::pair{unclaimed, std::optional<uint64_t>()},
                                   std::pair{outside, std::optional<uint64_t>()}}) {
        auto events = events_of(id);
        ASSERT_FALSE(events.empty());
        for (const auto& event : events) EXPECT_EQ(event.page, page) << event.name << " of " << id;
    }
}

TEST_F(OutputPumpTest, AClosedTerminalNeverGetsAnExitEvent) {
    std::string id = create();
    write(id, "echo up-$((1+1))\n");
    ASSERT_TRUE(cycle_until_output(id, "up-2"));
    ASSERT_TRUE(state.with_ptys([&](PtyManager& ptys) { ptys.close(id); }).has_value());
    // Five cycles spread over about 100 ms give the closed shell time to end, so that an exit
    // wrongly reported for it would show up.
    for (int i = 0; i < 5; ++i) {
        pump.run_cycle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& event : events_of(id)) EXPECT_NE(event.name, "pty-exit");
}

// Guards against a failed holder of the lock stopping the pump for good (a poisoned registry).
TEST_F(OutputPumpTest, AnExceptionInsideTheLockLeavesTheOutputAndTheExitStillComing) {
    std::string id = create();
    write(id, "echo before-$((1+1)); exit 3\n");
    // The exception must come back as an error result and leave the lock usable; the cycles below
    // need it to read the output and the exit.
    auto failed = state.with_ptys([](PtyManager&) -> int { throw std::runtime_error("boom"); });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "internal error: boom");
    ASSERT_TRUE(keep_trying(
        [&] { pump.run_cycle(); },
        [&] { return !events_of(id).empty() && events_of(id).back().name == "pty-exit"; }));
    EXPECT_NE(sink.output_of(id).find("before-2"), std::string::npos);
}

// Each emit asks another thread to take the lock and waits for it: if the pump held the lock while
// emitting, that thread could not get it.
class LockProbingSink final : public EventSink {
  public:
    explicit LockProbingSink(AppState& state) : state_(state) {}

    void emit(std::string_view event, const json& payload) override {
        // The probe has to run on another thread, because the question is whether someone other
        // than the emitting thread can get the lock.
        auto probe = std::async(std::launch::async, [this] {
            return state_.with_ptys([](PtyManager& ptys) { return ptys.size(); }).has_value();
        });
        bool lock_was_free = probe.wait_for(kPatience) == std::future_status::ready;
        // Taken after the wait, so a slow probe does not block the test thread polling saw_exit.
        // It guards the counter, the events and the probes.
        std::lock_guard guard(mutex_);
        if (!lock_was_free) ++emitted_under_lock_;
        events_.push_back({std::string(event), payload, std::nullopt});
        // Kept so that a probe still waiting for the lock is not waited for here.
        probes_.push_back(std::move(probe));
    }

    int emitted_under_lock() {
        std::lock_guard guard(mutex_);
        return emitted_under_lock_;
    }
    bool saw_exit() {
        std::lock_guard guard(mutex_);
        return !events_.empty() && events_.back().name == "pty-exit";
    }

  private:
    AppState& state_;
    std::mutex mutex_;
    int emitted_under_lock_ = 0;
    std::vector<RecordedEvent> events_;
    // A future from std::async waits for its thread when destroyed. That happens with the sink,
    // after emit has returned, so a probe held up by the caller's lock can finish by then. The
    // probes use state_, which must outlive the sink.
    std::vector<std::future<bool>> probes_;
};

TEST(OutputPump, NeverEmitsWhileHoldingTheLock) {
    ShellHome setup;
    AppState state;
    LockProbingSink sink(state);
    OutputPump pump(state, sink);
    auto id = state.with_ptys([](PtyManager& ptys) { return ptys.create_in(80, 24, {}); });
    ASSERT_TRUE(id.has_value() && id->has_value());
    auto written = state.with_ptys(
        [&](PtyManager& ptys) { return ptys.write(**id, "echo bye-$((1+1)); exit 0\n"); });
    ASSERT_TRUE(written.has_value() && written->has_value());
    pump.start();
    EXPECT_TRUE(keep_trying([] {}, [&] { return sink.saw_exit(); }));
    // With the pump stopped, the counter below covers every emit it made.
    pump.stop();
    EXPECT_EQ(sink.emitted_under_lock(), 0);
}

class ThrowingSink final : public EventSink {
  public:
    void emit(std::string_view, const json&) override {
        // Counted before the throw, so calls holds the attempts.
        ++calls;
        throw std::runtime_error("no window");
    }
    std::atomic<int> calls = 0;
};

TEST(OutputPump, AFailedEmitIsIgnoredAndTheCycleGoesOn) {
    ShellHome setup;
    AppState state;
    ThrowingSink sink;
    OutputPump pump(state, sink);
    for (int i = 0; i < 2; ++i) {
        auto id = state.with_ptys([](PtyManager& ptys) { return ptys.create_in(80, 24, {}); });
        ASSERT_TRUE(id.has_value() && id->has_value());
        ASSERT_TRUE(state.with_ptys([&](PtyManager& ptys) { return ptys.write(**id, "exit\n"); })
                        .has_value());
    }
    // Both terminals' output and both exits are attempted although every emit throws.
    EXPECT_TRUE(keep_trying(
        [&] { pump.run_cycle(); },
        [&] { return state.with_ptys([](PtyManager& p) { return p.size(); }).value_or(1) == 0; }));
    // Two terminals with at least one output and one exit each make 4; output spread over several
    // cycles raises the number.
    EXPECT_GE(sink.calls.load(), 4);
}

}  // namespace
}  // namespace pimlet
