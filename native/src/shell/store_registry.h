#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "shell/key_value_store.h"

namespace pimlet::shell {

// One store per file name, shared by every window, opened on first use. Main thread only.
class StoreRegistry {
  public:
    using Clock = std::function<int64_t()>;  // unix seconds, for naming corrupt files

    StoreRegistry(std::filesystem::path folder, Clock clock)
        : folder_(std::move(folder)), clock_(std::move(clock)) {}

    // The store kept in `file`, or an error for a name that is not a plain file name.
    [[nodiscard]] std::expected<KeyValueStore*, std::string> store(const std::string& file);

    // A plain name inside the data folder: no separators, no leading dot (the app's own
    // bookkeeping files start with one), nothing that climbs out.
    [[nodiscard]] static bool is_valid_file_name(const std::string& file);

  private:
    std::filesystem::path folder_;
    Clock clock_;
    std::map<std::string, KeyValueStore, std::less<>> stores_;
};

}  // namespace pimlet::shell
