/*
 * Feeds lsof text to parse_lsof_listeners and compares the table it returns, which maps a pid to
 * its listening ports. One test reads a captured output; the others use handmade lines so that a
 * single field can be varied. Between them they fix which lines yield a port, which are dropped,
 * and how several lines of one pid merge.
 */
#include <gtest/gtest.h>

#include "process_test_support.h"
#include "services/lsof_listeners.h"

namespace pimlet {
namespace {

using testing::fixture;
using Ports = std::vector<uint16_t>;

constexpr std::string_view kHeader = "COMMAND  PID USER   FD   TYPE DEVICE SIZE/OFF NODE NAME\n";

TEST(LsofListeners, ReadsRealLsofOutputWithIpv4AndIpv6Listeners) {
    ListenerTable table = parse_lsof_listeners(fixture("lsof_listeners.txt"));

    EXPECT_EQ(table, (ListenerTable{
                         {4488, Ports{36005}},
                         // 127.0.0.1:36423 and [::1]:36423 are one port, then *:36877.
                         {4489, Ports{36423, 36877}},
                         {4493, Ports{35733}},
                     }));
}

TEST(LsofListeners, FindsThePortOfEachLineOrSkipsTheLine) {
    struct Case {
        std::string_view line;
        std::optional<Ports> ports;
    };
    // Port and pid must fit 16 and 32 bits: 65535 is kept and 65536 drops its line, as does pid
    // 4294967296, one past the uint32_t maximum. A leading plus is accepted, so "+7" reads as 7,
    // and 0 counts as a port.
    const Case cases[] = {
        {"node 7 me 20u IPv4 1 0t0 TCP *:3000 (LISTEN)", Ports{3000}},
        {"node 7 me 20u IPv6 1 0t0 TCP [::1]:8080 (LISTEN)", Ports{8080}},
        {"node 7 me 20u IPv4 1 0t0 TCP 127.0.0.1:5173 (LISTEN)\r", Ports{5173}},
        {"node 7 me 20u IPv4 1 0t0 TCP *:3000", Ports{3000}},
        {"node +7 me 20u IPv4 1 0t0 TCP *:0 (LISTEN)", Ports{0}},
        {"node 7 me 20u IPv4 1 0t0 TCP *:65535 (LISTEN)", Ports{65535}},
        // The port is the run of digits after the last ":", whatever follows it.
        {"node 7 me 20u IPv4 1 0t0 TCP *:3000x (LISTEN)", Ports{3000}},
        // The address is the last field with a ":", even when an earlier one has one too.
        {"my:app 7 me 20u IPv4 1 0t0 TCP *:4000 (LISTEN)", Ports{4000}},
        {"node 7 me 20u IPv4 1 0t0 TCP *:65536 (LISTEN)", std::nullopt},
        {"node 7 me 20u IPv4 1 0t0 TCP *:99999999999999999999999 (LISTEN)", std::nullopt},
        {"node 7 me 20u IPv4 1 0t0 TCP *:http (LISTEN)", std::nullopt},
        {"node 7 me 20u IPv4 1 0t0 TCP *: (LISTEN)", std::nullopt},
        {"node 7 me 20u IPv4 1 0t0 TCP localhost (LISTEN)", std::nullopt},
        {"node seven me 20u IPv4 1 0t0 TCP *:3000 (LISTEN)", std::nullopt},
        {"node 4294967296 me 20u IPv4 1 0t0 TCP *:3000 (LISTEN)", std::nullopt},
        {"node", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string output = std::string(kHeader) + std::string(c.line) + "\n";
        ListenerTable table = parse_lsof_listeners(output);
        if (c.ports) {
            // ASSERT, since at(7) below throws when the pid is not in the table; the accepted
            // cases all use pid 7.
            ASSERT_EQ(table.size(), 1u) << "line \"" << c.line << "\"";
            EXPECT_EQ(table.at(7), *c.ports) << "line \"" << c.line << "\"";
        } else {
            EXPECT_TRUE(table.empty()) << "line \"" << c.line << "\"";
        }
    }
}

TEST(LsofListeners, ListsEachPortOnceInTheOrderFirstReported) {
    std::string output = std::string(kHeader) +
                         "node 7 me 20u IPv4 1 0t0 TCP *:3001 (LISTEN)\n"
                         "node 7 me 21u IPv4 1 0t0 TCP *:3000 (LISTEN)\n"
                         "node 7 me 22u IPv6 1 0t0 TCP *:3001 (LISTEN)\n"
                         "vite 8 me 22u IPv6 1 0t0 TCP [::1]:5173 (LISTEN)\n"
                         "node 7 me 23u IPv6 1 0t0 TCP *:3002 (LISTEN)\n";
    // Port 3001 comes a second time on 22u and is ignored, so pid 7 keeps 3001, 3000, 3002, which
    // is report order and not numeric order. The line of pid 8 in between does not split pid 7's
    // list.
    EXPECT_EQ(parse_lsof_listeners(output),
              (ListenerTable{{7, Ports{3001, 3000, 3002}}, {8, Ports{5173}}}));
}

TEST(LsofListeners, TheHeaderLineIsNeverReadAsAListener) {
    // A well-formed row in first place is dropped too, so the header is skipped by its position
    // and not by its text.
    EXPECT_TRUE(parse_lsof_listeners("node 7 me 20u IPv4 1 0t0 TCP *:3000 (LISTEN)\n").empty());
    EXPECT_TRUE(parse_lsof_listeners("").empty());
}

}  // namespace
}  // namespace pimlet
