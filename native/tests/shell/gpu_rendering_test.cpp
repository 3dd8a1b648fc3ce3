/*
 * Checks that has_gpu_render_node finds a render node in a device folder, using a temporary folder
 * in place of the real one.
 */
#include "shell/gpu_rendering.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pimlet::shell {
namespace {

class GpuRenderingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so the two tests do not share a folder when they
        // run side by side.
        dri = std::filesystem::temp_directory_path() /
              ("pimlet-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dri);
    }
    void TearDown() override { std::filesystem::remove_all(dri); }
    // This makes an ordinary file, so the lookup must go by name and cannot demand a real device.
    void node(const std::string& name) { std::ofstream(dri / name).put('\0'); }

    std::filesystem::path dri;
};

TEST_F(GpuRenderingTest, ARenderNodeIsAGpuToCompositeWith) {
    node("card0");
    node("renderD128");
    EXPECT_TRUE(has_gpu_render_node(dri));
}

// A display-only card (a virtual machine's framebuffer) renders nothing: GL would be software.
TEST_F(GpuRenderingTest, ACardWithoutARenderNodeOrNoFolderAtAllIsNone) {
    node("card0");
    EXPECT_FALSE(has_gpu_render_node(dri));
    EXPECT_FALSE(has_gpu_render_node(dri / "missing"));
}

}  // namespace
}  // namespace pimlet::shell
