/*
 * Prepares what a later launch tells the running instance and carries it as one line of JSON. The
 * launching side resolves the directory and picks the startup token, then encodes; the receiving
 * side decodes and checks types and the path again. Missing fields keep their defaults, and
 * unknown ones are ignored.
 */
#include "app/launch_request.h"

#include <nlohmann/json.hpp>

namespace pimlet {

std::expected<std::string, std::string> resolve_tab_directory(
    std::string_view given, const std::filesystem::path& current) {
    // With current /w/a, a given ../b becomes /w/a/../b here, and canonical then makes it /w/b if
    // no links are involved.
    const std::filesystem::path path =
        std::filesystem::path(given).is_absolute() ? std::filesystem::path(given) : current / given;
    std::error_code error;
    // canonical follows symbolic links and fails when the path does not exist, so a missing
    // directory is reported here and a plain file by the test below.
    const auto directory = std::filesystem::canonical(path, error);
    if (error) return std::unexpected("--cwd " + std::string(given) + ": " + error.message());
    if (!std::filesystem::is_directory(directory, error)) {
        return std::unexpected("--cwd " + std::string(given) + ": not a directory");
    }
    return directory.string();
}

std::string activation_token_from(const char* xdg_activation_token,
                                  const char* desktop_startup_id) {
    // A variable that is set but empty counts as unset, so the X11 one still gets its turn.
    if (xdg_activation_token != nullptr && xdg_activation_token[0] != '\0')
        return xdg_activation_token;
    if (desktop_startup_id != nullptr) return desktop_startup_id;
    return {};
}

// dump without indentation escapes line feeds inside strings, so the one added at the end is the
// only one and marks the end of the message.
std::string encode_launch_request(const LaunchRequest& request) {
    const nlohmann::ordered_json message{{"new_tab", request.new_tab},
                                         {"cwd", request.cwd},
                                         {"activation_token", request.activation_token}};
    // Non-UTF-8 directory names are passed on with replacement characters rather than refused.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::expected<LaunchRequest, std::string> decode_launch_request(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // is refused by the same test.
    const auto message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object())
        return std::unexpected(std::string("a launch request is a JSON object"));
    LaunchRequest request;
    const auto field = [&message](const char* key) { return message.find(key); };
    if (const auto found = field("new_tab"); found != message.end()) {
        if (!found->is_boolean())
            return std::unexpected(std::string("\"new_tab\" is not a boolean"));
        request.new_tab = found->get<bool>();
    }
    // The keys share one check: absent leaves the string empty, while null or a number is refused.
    for (auto [key, target] : {std::pair{"cwd", &request.cwd},
                               std::pair{"activation_token", &request.activation_token}}) {
        const auto found = field(key);
        if (found == message.end()) continue;
        if (!found->is_string())
            return std::unexpected("\"" + std::string(key) + "\" is not a string");
        *target = found->get<std::string>();
    }
    // A relative path would be taken against the running instance's own directory, not the
    // caller's. Empty is allowed and means no directory was asked for.
    if (!request.cwd.empty() && !request.cwd.starts_with('/')) {
        return std::unexpected("\"cwd\" is not an absolute path: " + request.cwd);
    }
    return request;
}

}  // namespace pimlet
