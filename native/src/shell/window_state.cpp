/*
 * Turns window geometries into JSON records and back, and keeps a map of them by label that load()
 * fills from one file and save() writes out whole. Reading is lenient: a record without a usable
 * size is dropped on its own, while a bad optional field only falls back to its default.
 * remember() changes memory alone, so a new geometry reaches the disk only with a later save().
 */
#include "shell/window_state.h"

#include "shell/atomic_file.h"
#include "shell/data_directory.h"
#include "shell/zoom_levels.h"

namespace pimlet::shell {
namespace {

std::optional<int> int_field(const nlohmann::json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<int64_t>();
    // Checked while still 64 bits wide, so 3000000000 is refused here rather than changed by the
    // narrowing cast below.
    if (value < -1'000'000 || value > 1'000'000) return std::nullopt;
    return static_cast<int>(value);
}

bool bool_field(const nlohmann::json& record, const char* key, bool fallback) {
    const auto found = record.find(key);
    return found != record.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

}  // namespace

nlohmann::json to_json(const WindowGeometry& geometry) {
    nlohmann::json record = {
        {"width", geometry.width},         {"height", geometry.height},
        {"maximized", geometry.maximized}, {"visible", geometry.visible},
        {"decorated", geometry.decorated}, {"fullscreen", geometry.fullscreen},
        {"zoom", geometry.zoom},
    };
    if (geometry.x && geometry.y) {
        record["x"] = *geometry.x;
        record["y"] = *geometry.y;
    }
    return record;
}

std::optional<WindowGeometry> geometry_from_json(const nlohmann::json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto width = int_field(record, "width");
    const auto height = int_field(record, "height");
    if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    WindowGeometry geometry;
    geometry.width = *width;
    geometry.height = *height;
    const auto x = int_field(record, "x");
    const auto y = int_field(record, "y");
    // A lone coordinate is dropped. Unlike the size, a position may be negative.
    if (x && y) {
        geometry.x = x;
        geometry.y = y;
    }
    geometry.maximized = bool_field(record, "maximized", false);
    geometry.visible = bool_field(record, "visible", true);
    geometry.decorated = bool_field(record, "decorated", true);
    geometry.fullscreen = bool_field(record, "fullscreen", false);
    const auto zoom = record.find("zoom");
    // An integer counts as a number too, so a saved 2 is read as 2.0.
    if (zoom != record.end() && zoom->is_number())
        geometry.zoom = saved_zoom_level(zoom->get<double>());
    return geometry;
}

void WindowStateMemory::load() {
    // Cleared before reading, so a missing or broken file leaves no windows rather than the
    // earlier ones.
    windows_.clear();
    const auto read = read_whole_file(file_);
    if (!read || read->missing) return;
    // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
    const auto parsed = nlohmann::json::parse(read->contents, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return;
    for (const auto& [label, record] : parsed.items()) {
        if (auto geometry = geometry_from_json(record)) windows_[label] = *geometry;
    }
}

std::optional<WindowGeometry> WindowStateMemory::recall(const std::string& label) const {
    const auto found = windows_.find(label);
    if (found == windows_.end()) return std::nullopt;
    return found->second;
}

void WindowStateMemory::remember(const std::string& label, const WindowGeometry& geometry) {
    windows_[label] = geometry;
}

std::string WindowStateMemory::contents() const {
    // Explicitly an object, so that an empty map is written as {} and not as null.
    nlohmann::json all = nlohmann::json::object();
    for (const auto& [label, geometry] : windows_) all[label] = to_json(geometry);
    return all.dump(2) + "\n";
}

std::expected<void, std::string> WindowStateMemory::save() const {
    // The folder comes first; if that fails, its error is returned and the file is not written.
    if (auto ready = ensure_private_directory(file_.parent_path()); !ready) return ready;
    return write_file_atomically(file_, contents());
}

}  // namespace pimlet::shell
