#pragma once

#include <filesystem>

namespace pimlet::shell {

// Whether the machine has a GPU the web view can composite with: a DRM render node. Without one
// (a virtual machine, a remote desktop) GL falls back to a software renderer, and accelerated
// compositing then costs more memory and CPU than it saves.
[[nodiscard]] bool has_gpu_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace pimlet::shell
