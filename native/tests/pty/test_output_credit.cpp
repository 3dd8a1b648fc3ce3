#include <gtest/gtest.h>

#include "pty_test_support.h"

namespace pimlet {
namespace {

using namespace std::chrono_literals;
using testing::ShellHome;

// Collects a terminal's output as the pump would, without acknowledging any of it, for `span`.
size_t collect_for(PtyManager& ptys, const std::string& id, std::chrono::milliseconds span) {
    size_t bytes = 0;
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        for (auto& record : ptys.read_all()) {
            if (record.id == id) bytes += record.bytes.size();
        }
        std::this_thread::sleep_for(5ms);
    }
    return bytes;
}

// Collects until the terminal has been quiet for a while: held back, or finished. Short of the
// high mark only a longer silence counts, since a loaded machine can pause a starting shell or
// the flooding program itself for more than one round.
size_t collect_until_quiet(PtyManager& ptys, const std::string& id) {
    size_t total = 0;
    int quiet_rounds = 0;
    for (int round = 0; round < 200; ++round) {
        size_t got = collect_for(ptys, id, 150ms);
        total += got;
        quiet_rounds = got == 0 ? quiet_rounds + 1 : 0;
        if (quiet_rounds > 0 && total >= Terminal::kCreditHighMark) break;
        if (quiet_rounds >= 10) break;
    }
    return total;
}

class OutputCredit : public ::testing::Test {
  protected:
    void SetUp() override {
        auto created = ptys.create_in(80, 24, std::nullopt);
        ASSERT_TRUE(created.has_value()) << created.error();
        id = *created;
        ASSERT_TRUE(ptys.write(id, "yes\n").has_value());
        flooded = collect_until_quiet(ptys, id);
    }
    void TearDown() override { ptys.close(id); }

    ShellHome setup;
    PtyManager ptys;
    std::string id;
    size_t flooded = 0;
};

// Guards memory under a flood: a page that takes nothing in must stop the reading at about the
// high mark, holding the program back on the full terminal instead of queueing without end.
TEST_F(OutputCredit, AFloodNobodyAcknowledgesStopsAtTheHighMark) {
    EXPECT_GE(flooded, Terminal::kCreditHighMark);
    EXPECT_LT(flooded,
              Terminal::kCreditHighMark + 2 * Terminal::kReadsPerWakeUp * Terminal::kReadSize);
    EXPECT_EQ(collect_for(ptys, id, 300ms), 0u) << "the terminal was read past the high mark";
}

TEST_F(OutputCredit, AcknowledgingAllButTheLowMarkDoesNotResumeButBelowItDoes) {
    ASSERT_TRUE(ptys.acknowledge_output(id, flooded - Terminal::kCreditLowMark).has_value());
    EXPECT_EQ(collect_for(ptys, id, 300ms), 0u) << "resumed before falling under the low mark";
    ASSERT_TRUE(ptys.acknowledge_output(id, 1).has_value());
    EXPECT_GT(collect_for(ptys, id, 300ms), 0u) << "acknowledgements did not resume the reading";
}

TEST_F(OutputCredit, ReleasingTheCreditResumesAHeldTerminal) {
    ptys.release_output_credit(id);
    size_t after = collect_until_quiet(ptys, id);
    // Read on until the high mark again, counted from nothing.
    EXPECT_GE(after, Terminal::kCreditHighMark);
    // More acknowledged than was ever counted (a page acknowledging after a release) is no error
    // and does not lend the terminal extra credit.
    ASSERT_TRUE(ptys.acknowledge_output(id, 100 * Terminal::kCreditHighMark).has_value());
    EXPECT_LT(collect_until_quiet(ptys, id),
              Terminal::kCreditHighMark + 2 * Terminal::kReadsPerWakeUp * Terminal::kReadSize);
}

TEST_F(OutputCredit, AcknowledgingAnUnknownTerminalFails) {
    auto unknown = ptys.acknowledge_output("no-such-terminal", 10);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "Terminal not found");
    ptys.release_output_credit("no-such-terminal");  // ignored
}

}  // namespace
}  // namespace pimlet
