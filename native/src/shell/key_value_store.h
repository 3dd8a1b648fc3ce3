#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pimlet::shell {

// One store file: a JSON object of keys and values, read once, changed in memory and written
// only on save. A file that does not parse is moved aside as "<name>.corrupt-<unix time>" and
// the store starts empty, so nothing is lost and the app still starts.
// Main thread only.
class KeyValueStore {
  public:
    // `now_unix` names the aside copy of a corrupt file.
    static KeyValueStore open(std::filesystem::path path, int64_t now_unix);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::optional<nlohmann::ordered_json> get(const std::string& key) const;
    void set(const std::string& key, nlohmann::ordered_json value);
    void remove(const std::string& key);
    [[nodiscard]] std::vector<std::string> keys() const;

    // What save() writes: the file's whole text.
    [[nodiscard]] std::string contents() const;
    [[nodiscard]] std::expected<void, std::string> save() const;

    // Where a corrupt file went, if this store found one at open.
    [[nodiscard]] const std::optional<std::filesystem::path>& set_aside() const {
        return set_aside_;
    }

  private:
    explicit KeyValueStore(std::filesystem::path path) : path_(std::move(path)) {}

    std::filesystem::path path_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
    std::optional<std::filesystem::path> set_aside_;
};

}  // namespace pimlet::shell
