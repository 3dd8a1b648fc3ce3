#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pimlet {

struct FileMetadata {
    std::string name;
    std::string path;
    uint64_t size_bytes = 0;
    std::string extension;
};

[[nodiscard]] nlohmann::ordered_json to_json(const FileMetadata& metadata);

// Describes a file: resolved path, name, size (links followed), lower-cased extension.
// Fails with "<the system's description> (os error N)".
[[nodiscard]] std::expected<FileMetadata, std::string> stat_file(std::string_view path);

}  // namespace pimlet
