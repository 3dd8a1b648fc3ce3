/*
 * Checks that window geometry survives a trip through JSON and a file on disk, and what is read
 * when that data is bad. A WindowStateMemory is given a path, loaded, filled by label and saved,
 * and a second object on the same path then has to recall equal records. Further cases feed parsed
 * JSON straight to geometry_from_json: a bad size rejects the whole record, while a bad position
 * or zoom only loses that part.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scoped_fixtures.h"

namespace pimlet::shell {
namespace {

WindowGeometry sized(int width, int height) {
    WindowGeometry geometry;
    geometry.width = width;
    geometry.height = height;
    return geometry;
}

TEST(WindowStateMemory, RemembersEveryWindowByLabelAcrossRuns) {
    pimlet::testing::TempDir folder;
    // Nothing in this test creates the data directory, yet the save below has to succeed.
    const auto file = folder.path() / "data" / ".window-state.json";
    auto main = sized(1300, 820);
    main.x = 40;
    main.y = 60;
    main.maximized = true;
    main.zoom = 1.25;
    auto settings = sized(420, 480);
    settings.decorated = false;
    settings.fullscreen = true;
    {
        // The scope ends the first object before the second is made, so the second has to get its
        // values from the file.
        WindowStateMemory memory(file);
        memory.load();
        memory.remember("main", main);
        memory.remember("settings", settings);
        ASSERT_TRUE(memory.save());
    }
    WindowStateMemory next_run(file);
    next_run.load();
    EXPECT_EQ(next_run.recall("main"), main);
    EXPECT_EQ(next_run.recall("settings"), settings);
    EXPECT_FALSE(next_run.recall("overflow"));
}

TEST(WindowStateMemory, ALaterCloseReplacesTheEarlierState) {
    pimlet::testing::TempDir folder;
    WindowStateMemory memory(folder.path() / "state.json");
    memory.remember("main", sized(1100, 700));
    memory.remember("main", sized(900, 650));
    EXPECT_EQ(memory.recall("main")->width, 900);
}

TEST(WindowStateMemory, AnUnreadableFileMeansDefaultSizes) {
    pimlet::testing::TempDir folder;
    const auto file = folder.path() / "state.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(file) << "{not json";
    WindowStateMemory memory(file);
    memory.load();
    EXPECT_FALSE(memory.recall("main"));
}

TEST(WindowGeometry, RecordsWithoutAUsableSizeAreDropped) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"width": 800, "height": 600})", true},
        {R"({"width": 800, "height": 600, "x": 5, "y": 7, "maximized": true})", true},
        {R"({"width": 0, "height": 600})", false},
        {R"({"width": -5, "height": 600})", false},
        {R"({"width": 800})", false},
        {R"({"width": "800", "height": 600})", false},
        {R"({"width": 800.5, "height": 600})", false},
        {R"([800, 600])", false},
    };
    for (const auto& [text, usable] : cases) {
        EXPECT_EQ(geometry_from_json(nlohmann::json::parse(text)).has_value(), usable) << text;
    }
}

TEST(WindowGeometry, APositionNeedsBothCoordinates) {
    const auto geometry =
        geometry_from_json(nlohmann::json::parse(R"({"width":8,"height":6,"x":3})"));
    ASSERT_TRUE(geometry);
    // The lone x of 3 is dropped, and writing the record back leaves the key out.
    EXPECT_FALSE(geometry->x);
    EXPECT_FALSE(to_json(*geometry).contains("x"));
}

TEST(WindowGeometry, AZoomThatIsNoStepReadsAsThePagesOwnSize) {
    // An unusable zoom falls back to 1.0 and keeps the record, unlike an unusable width.
    const std::vector<std::pair<std::string, double>> cases = {
        {R"({"width": 8, "height": 6, "zoom": 1.5})", 1.5},
        {R"({"width": 8, "height": 6})", 1.0},
        {R"({"width": 8, "height": 6, "zoom": 97})", 1.0},
        {R"({"width": 8, "height": 6, "zoom": "2"})", 1.0},
    };
    for (const auto& [text, zoom] : cases) {
        const auto geometry = geometry_from_json(nlohmann::json::parse(text));
        ASSERT_TRUE(geometry) << text;
        EXPECT_DOUBLE_EQ(geometry->zoom, zoom) << text;
    }
}

}  // namespace
}  // namespace pimlet::shell
