#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace pimlet {

// Where native events go: the app shell delivers them to every window; tests record them.
// May be called from any thread; never called with the AppState lock held.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
    // An event for one page only (by its PageId, as TerminalOwnership counts them): a terminal's
    // output goes to the page that owns it. A sink that knows no pages delivers it as any other.
    virtual void emit_to_page(uint64_t page, std::string_view event,
                              const nlohmann::json& payload) {
        (void)page;
        emit(event, payload);
    }
};

}  // namespace pimlet
