/*
 * Checks how an address is reduced to its origin and how a navigation is judged against the origin
 * of the app. origin_of yields scheme, host and port, or nothing when there is no usable host.
 * judge_navigation takes an address and the app's origin and answers allow, refuse or
 * open_externally.
 */
#include "shell/app_origin.h"

#include <gtest/gtest.h>

namespace pimlet::shell {
namespace {

TEST(OriginOf, ReducesAnAddressToSchemeHostAndPort) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"pimlet://app/index.html?window=main", "pimlet://app"},
        {"PIMLET://APP/x", "pimlet://app"},
        {"pimlet://app", "pimlet://app"},
        {"pimlet://app?x=1", "pimlet://app"},
        {"http://localhost:5173/index.html", "http://localhost:5173"},
        {"pimlet://app.evil.example/", "pimlet://app.evil.example"},
        {"pimlet://app@evil.example/", std::nullopt},
        {"pimlet://app:1/", "pimlet://app:1"},
        {"about:blank", std::nullopt},
        {"data:text/html,hi", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"//app/index.html", std::nullopt},
        {"", std::nullopt},
        {"pimlet:///index.html", std::nullopt},
        {"pim let://app/", std::nullopt},
    };
    for (const auto& [uri, origin] : cases) EXPECT_EQ(origin_of(uri), origin) << uri;
}

TEST(JudgeNavigation, KeepsViewsOnTheAppAndSendsWebLinksToTheBrowser) {
    const std::vector<std::pair<std::string, NavigationVerdict>> cases = {
        {"pimlet://app/index.html?window=settings", NavigationVerdict::allow},
        {"pimlet://app/", NavigationVerdict::allow},
        {"pimlet://other/index.html", NavigationVerdict::refuse},
        {"pimlet://app@other/", NavigationVerdict::refuse},
        {"https://example.com/guide", NavigationVerdict::open_externally},
        {"http://localhost:3000/", NavigationVerdict::open_externally},
        {"file:///etc/passwd", NavigationVerdict::refuse},
        {"about:blank", NavigationVerdict::refuse},
        {"data:text/html,<script>1</script>", NavigationVerdict::refuse},
        {"javascript:void(0)", NavigationVerdict::refuse},
        {"ftp://example.com/", NavigationVerdict::refuse},
    };
    for (const auto& [uri, verdict] : cases) {
        EXPECT_EQ(judge_navigation(uri, "pimlet://app"), verdict) << uri;
    }
}

TEST(JudgeNavigation, ADevelopmentServerIsTheAppsOriginWhileInUse) {
    EXPECT_EQ(judge_navigation("http://localhost:5173/index.html", "http://localhost:5173"),
              NavigationVerdict::allow);
    // The port is part of the origin, so 5174 is just another web link.
    EXPECT_EQ(judge_navigation("http://localhost:5174/", "http://localhost:5173"),
              NavigationVerdict::open_externally);
    // With the server as origin, the packaged address is foreign, and since it is no web link it
    // is not handed to the browser either.
    EXPECT_EQ(judge_navigation("pimlet://app/", "http://localhost:5173"),
              NavigationVerdict::refuse);
}

}  // namespace
}  // namespace pimlet::shell
