#include "shell/key_value_store.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>

#include "shell/atomic_file.h"
#include "support/os_error.h"

namespace pimlet::shell {

namespace {

// A save cut short (the app killed while writing) leaves its temporary file beside the store.
// Only this process writes the store, and it has not started to, so any such file is stale.
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    std::error_code error;
    std::filesystem::directory_iterator entries(path.parent_path(), error);
    if (error) return;
    for (const auto& entry : entries) {
        if (entry.path().filename().string().starts_with(prefix)) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

}  // namespace

KeyValueStore KeyValueStore::open(std::filesystem::path path, int64_t now_unix) {
    KeyValueStore store(std::move(path));
    remove_stale_temporaries(store.path_);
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

std::string KeyValueStore::contents() const {
    return values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::expected<void, std::string> KeyValueStore::save() const {
    return write_file_atomically(path_, contents());
}

}  // namespace pimlet::shell
