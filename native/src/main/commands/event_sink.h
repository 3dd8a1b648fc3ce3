#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace pimlet {

// Where native events go: the app shell delivers them to every window; tests record them.
// May be called from any thread; never called with the AppState lock held.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace pimlet
