#pragma once

#include <glib-object.h>

#include <utility>

namespace pimlet::shell {

// Owns one reference to a GObject; takes over a reference that the caller already holds.
template <class T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* owned) : object_(owned) {}
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    // Adds a reference of our own to an object someone else owns.
    static GObjectPtr share(T* borrowed) {
        return GObjectPtr(borrowed != nullptr ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
    }

    [[nodiscard]] T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* owned = nullptr) {
        if (object_ != nullptr) g_object_unref(object_);
        object_ = owned;
    }

  private:
    T* object_ = nullptr;
};

}  // namespace pimlet::shell
