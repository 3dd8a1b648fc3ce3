#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "scoped_fixtures.h"

// Helpers for the service tests: files, fixtures and small executables that stand in for
// desktop tools.
namespace pimlet::testing {

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline void write_executable(const std::filesystem::path& path, const std::string& script) {
    write_file(path, script);
    chmod(path.c_str(), 0755);
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string fixture(const std::string& name) {
    return read_file(std::filesystem::path(PIMLET_FIXTURES) / name);
}

}  // namespace pimlet::testing
