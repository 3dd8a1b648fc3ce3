#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pimlet {

// The decoded arguments of one call, looked up by key. Asking for a key the command does not
// declare, or with another type than declared, is a programmer mistake and asserts.
class Arguments {
  public:
    using Value =
        std::variant<std::string, std::optional<std::string>, uint16_t, uint32_t, uint64_t, bool>;

    void add(std::string_view key, Value value) { values_.emplace_back(key, std::move(value)); }

    [[nodiscard]] const std::string& string(std::string_view key) const {
        return get<std::string>(key);
    }
    [[nodiscard]] const std::optional<std::string>& optional_string(std::string_view key) const {
        return get<std::optional<std::string>>(key);
    }
    [[nodiscard]] uint16_t u16(std::string_view key) const { return get<uint16_t>(key); }
    [[nodiscard]] uint32_t u32(std::string_view key) const { return get<uint32_t>(key); }
    [[nodiscard]] uint64_t u64(std::string_view key) const { return get<uint64_t>(key); }
    [[nodiscard]] bool boolean(std::string_view key) const { return get<bool>(key); }

    [[nodiscard]] size_t size() const { return values_.size(); }

  private:
    template <class T>
    const T& get(std::string_view key) const {
        for (const auto& [name, value] : values_) {
            if (name == key) {
                assert(std::holds_alternative<T>(value));
                return std::get<T>(value);
            }
        }
        assert(false && "argument not declared for this command");
        std::abort();
    }

    // Keys point into the command table, which lives for the whole program.
    std::vector<std::pair<std::string_view, Value>> values_;
};

}  // namespace pimlet
