#pragma once

namespace pimlet::shell {

// The page zoom of a window moves through the steps browsers use, so that a few presses of
// Ctrl+= or Ctrl+- land on the same sizes every time.
enum class ZoomStep { in, out, reset };

// The level after `current` (1.0 is the page's own size). A level between two steps moves to the
// next one in the asked direction; at either end it stays.
[[nodiscard]] double next_zoom_level(double current, ZoomStep step);

// A level read back from the saved window state: one of the steps, or 1.0 for anything else.
[[nodiscard]] double saved_zoom_level(double level);

}  // namespace pimlet::shell
