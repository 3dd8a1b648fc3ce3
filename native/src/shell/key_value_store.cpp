#include "shell/key_value_store.h"

#include <cerrno>
#include <cstdio>

#include <glib.h>

#include "main/support/os_error.h"
#include "shell/atomic_file.h"

namespace pimlet::shell {

KeyValueStore KeyValueStore::open(std::filesystem::path path, int64_t now_unix) {
    KeyValueStore store(std::move(path));
    auto read = read_whole_file(store.path_);
    if (!read) {
        // Unreadable (permissions, a folder in its place): start empty and leave it be; the next
        // save reports the problem to the page.
        g_warning("cannot read store %s: %s", store.path_.c_str(), read.error().c_str());
        return store;
    }
    if (read->missing) return store;
    auto parsed = nlohmann::ordered_json::parse(read->contents, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        store.values_ = std::move(parsed);
        return store;
    }
    auto aside = store.path_;
    aside += ".corrupt-" + std::to_string(now_unix);
    if (std::rename(store.path_.c_str(), aside.c_str()) == 0) {
        store.set_aside_ = aside;
        g_message("store %s did not parse; moved aside as %s", store.path_.c_str(), aside.c_str());
    } else {
        g_warning("cannot move corrupt store aside: %s", failed_call_text("rename", errno).c_str());
    }
    return store;
}

std::optional<nlohmann::ordered_json> KeyValueStore::get(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

void KeyValueStore::set(const std::string& key, nlohmann::ordered_json value) {
    values_[key] = std::move(value);
}

void KeyValueStore::remove(const std::string& key) { values_.erase(key); }

std::vector<std::string> KeyValueStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& item : values_.items()) out.push_back(item.key());
    return out;
}

std::expected<void, std::string> KeyValueStore::save() const {
    return write_file_atomically(
        path_, values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace pimlet::shell
