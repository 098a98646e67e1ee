#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace vexa::gtk {

// Owns one reference to a GObject; floating references are sunk on adoption.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a full reference (or sinks a floating one); nullptr allowed.
  static GObjectPtr adopt(T* object) noexcept {
    GObjectPtr ptr;
    if (object && g_object_is_floating(object)) g_object_ref_sink(object);
    ptr.object_ = object;
    return ptr;
  }
  // Adds a reference of its own to a borrowed object.
  static GObjectPtr borrow(T* object) noexcept {
    GObjectPtr ptr;
    if (object) ptr.object_ = static_cast<T*>(g_object_ref_sink(object));
    return ptr;
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  void reset() noexcept {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const noexcept { g_free(p); }
};

// Owns a string that GLib allocated and the caller must g_free.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace vexa::gtk
