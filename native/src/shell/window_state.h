#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pimlet::shell {

// What is remembered of a window between runs. Size and position are those of the window when
// neither maximised nor full screen, so that un-maximising after a restore lands somewhere sane.
struct WindowGeometry {
    int width = 0;
    int height = 0;
    std::optional<int> x;
    std::optional<int> y;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
    double zoom = 1.0;  // the page's zoom level, 1.0 for its own size

    bool operator==(const WindowGeometry&) const = default;
};

[[nodiscard]] nlohmann::json to_json(const WindowGeometry& geometry);
// Empty for a record that is not an object or has no positive size.
[[nodiscard]] std::optional<WindowGeometry> geometry_from_json(const nlohmann::json& record);

// The remembered windows by label, kept in one JSON file of the data folder. A file that does
// not parse is ignored: windows then open at their default sizes. Main thread only.
class WindowStateMemory {
  public:
    explicit WindowStateMemory(std::filesystem::path file) : file_(std::move(file)) {}

    void load();
    [[nodiscard]] std::optional<WindowGeometry> recall(const std::string& label) const;
    void remember(const std::string& label, const WindowGeometry& geometry);
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // What save() writes: the file's whole text.
    [[nodiscard]] std::string contents() const;
    [[nodiscard]] std::expected<void, std::string> save() const;

  private:
    std::filesystem::path file_;
    std::map<std::string, WindowGeometry, std::less<>> windows_;
};

}  // namespace pimlet::shell
