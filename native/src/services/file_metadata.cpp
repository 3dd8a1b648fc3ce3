/*
 * Resolves a path, stats the result and fills a record that can be turned into JSON. Name and
 * extension are taken from the resolved path, so a symbolic link is described by its target.
 */
#include "services/file_metadata.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "services/path_name.h"
#include "support/os_error.h"
#include "support/utf8.h"

namespace pimlet {
namespace {

// Lossy decoding alters only invalid text, so an unchanged result proves the input valid.
bool is_valid_utf8(std::string_view text) { return decode_utf8_lossy(text) == text; }

// The canonical absolute path, or the path as received when it cannot be resolved.
std::string resolve_path(const std::string& path) {
    // Given a null buffer, realpath allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

nlohmann::ordered_json to_json(const FileMetadata& metadata) {
    nlohmann::ordered_json json;
    json["name"] = metadata.name;
    json["path"] = metadata.path;
    json["size_bytes"] = metadata.size_bytes;
    json["extension"] = metadata.extension;
    return json;
}

std::expected<FileMetadata, std::string> stat_file(std::string_view path) {
    // The system cannot name a path holding a NUL; refuse it rather than stat a shorter one.
    if (path.find('\0') != std::string_view::npos) return std::unexpected(os_error_text(EINVAL));

    const std::string resolved = resolve_path(std::string(path));
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) return std::unexpected(os_error_text(errno));

    // Name and extension are views into `resolved`, which must stay unchanged until they are
    // copied below.
    const std::optional<std::string_view> name = last_path_component(resolved);
    const std::string_view extension = name ? file_extension(*name) : std::string_view{};

    FileMetadata metadata;
    // An undecodable name is replaced as a whole, while the path keeps its readable parts.
    metadata.name = name && is_valid_utf8(*name) ? std::string(*name) : "file";
    metadata.path = decode_utf8_lossy(resolved);
    metadata.size_bytes = static_cast<uint64_t>(info.st_size);
    metadata.extension = is_valid_utf8(extension) ? to_lower_unicode(extension) : "";
    return metadata;
}

}  // namespace pimlet
