#pragma once

// The shell's services as the benchmarks need them: present, and doing nothing that costs.

#include <benchmark/benchmark.h>

#include "support/platform_interfaces.h"

namespace pimlet {

class SilentBadge final : public DockBadge {
  public:
    void set_count(uint32_t count) override { benchmark::DoNotOptimize(count); }
};

class SilentNotifier final : public DesktopNotifier {
  public:
    std::expected<void, std::string> show(const DesktopNotice&) override { return {}; }
    std::expected<void, std::string> withdraw(const std::string&) override { return {}; }
};

}  // namespace pimlet
