#include "shell/store_registry.h"

#include <algorithm>

#include "shell/data_directory.h"

namespace pimlet::shell {

bool StoreRegistry::is_valid_file_name(const std::string& file) {
    if (file.empty() || file.size() > 200 || file.front() == '.') return false;
    return std::ranges::none_of(
        file, [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7f; });
}

std::expected<KeyValueStore*, std::string> StoreRegistry::store(const std::string& file) {
    if (!is_valid_file_name(file)) {
        return std::unexpected("invalid store file name: \"" + file + "\"");
    }
    auto found = stores_.find(file);
    if (found == stores_.end()) {
        // Opening reads the folder, so make sure it exists with its private mode first; a
        // failure here shows up again, with its text, when the store is saved.
        (void)ensure_private_directory(folder_);
        found = stores_.emplace(file, KeyValueStore::open(folder_ / file, clock_())).first;
    }
    return &found->second;
}

}  // namespace pimlet::shell
