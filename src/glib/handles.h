#pragma once

// Owning handles for GLib values, shared by the GTK backend and the dev server.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace vexa::glib {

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

// Releases a plain GLib value with its own free function.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};

// Owns a string that GLib allocated and the caller must g_free.
using GCharPtr = std::unique_ptr<char, FreeWith<g_free>>;
// Owns an error that a GLib call reported.
using GErrorPtr = std::unique_ptr<GError, FreeWith<g_error_free>>;
// Owns one reference to a byte buffer.
using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
// Owns an open folder listing.
using GDirPtr = std::unique_ptr<GDir, FreeWith<g_dir_close>>;
// Owns one reference to a main loop.
using GMainLoopPtr = std::unique_ptr<GMainLoop, FreeWith<g_main_loop_unref>>;

// Detaches a source from its context (nothing if it has already gone) and drops the reference.
inline void detach_source(GSource* source) noexcept {
  g_source_destroy(source);
  g_source_unref(source);
}
// Owns one reference to a source; letting go of it also detaches the source from its context.
using GSourcePtr = std::unique_ptr<GSource, FreeWith<detach_source>>;

}  // namespace vexa::glib
