#include "platform/gtk/window_state.h"

#include <glib/gstdio.h>

#include <string>

#include "host/window_state.h"

namespace vexa::gtk {
namespace {

constexpr const char* kFileName = "window.ini";
constexpr const char* kGroup = "Window";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kMaximized = "Maximized";
constexpr const char* kFullScreen = "FullScreen";
constexpr int kFolderMode = 0700;
// How long storing the state waits for GDK to apply a size it has received; a
// frame clock that is frozen never lays the window out.
constexpr guint kLayoutWaitMs = 100;

// $XDG_STATE_HOME/<program name>/window.ini.
std::string state_file() {
  g_autofree gchar* path = g_build_filename(g_get_user_state_dir(), g_get_prgname(), kFileName, nullptr);
  return path;
}

std::optional<std::string> value(GKeyFile* file, const char* key) {
  g_autofree gchar* text = g_key_file_get_value(file, kGroup, key, nullptr);
  if (!text) return std::nullopt;
  return std::string(text);
}

// What the file holds; everything missing when it cannot be read or parsed.
StoredWindow load(const std::string& path) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  StoredWindow stored;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    stored.width = value(file, kWidth);
    stored.height = value(file, kHeight);
    stored.maximized = value(file, kMaximized);
    stored.full_screen = value(file, kFullScreen);
  }
  return stored;
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Runs the window's pending layout, or gives up after kLayoutWaitMs. GDK applies
// a resize by the window manager only at the next layout, and a busy process
// reads the close request in the same batch of events, before that layout.
void settle_size(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !gdk_surface_get_mapped(surface)) return;
  GdkFrameClock* clock = gdk_surface_get_frame_clock(surface);
  const glib::GMainLoopPtr wait{g_main_loop_new(nullptr, FALSE)};
  // Connected after GDK's own layout handler, so the surface has its new size by then.
  const gulong laid_out = g_signal_connect_swapped(clock, "layout", G_CALLBACK(g_main_loop_quit), wait.get());
  const glib::GSourcePtr timer{g_timeout_source_new(kLayoutWaitMs)};
  g_source_set_callback(timer.get(), quit_loop, wait.get(), nullptr);
  g_source_attach(timer.get(), nullptr);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
  g_main_loop_run(wait.get());
  g_signal_handler_disconnect(clock, laid_out);
}

// The size the window returns to when it is neither maximised nor full screen:
// the surface's, unless client-side decorations pad it with their shadows.
void normal_size(GtkWindow* window, WindowState& state) {
  gtk_window_get_default_size(window, &state.width, &state.height);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || state.maximized || state.full_screen || gtk_widget_has_css_class(GTK_WIDGET(window), "csd")) return;
  state.width = gdk_surface_get_width(surface);
  state.height = gdk_surface_get_height(surface);
}

// Writes the window's state; a failure loses only the state, never the game.
void save(GtkWindow* window, const std::string& path) {
  settle_size(window);
  WindowState state;
  state.maximized = gtk_window_is_maximized(window);
  state.full_screen = gtk_window_is_fullscreen(window);
  normal_size(window, state);
  const StoredWindow stored = store_window_state(state);
  g_autoptr(GKeyFile) file = g_key_file_new();
  g_key_file_set_value(file, kGroup, kWidth, stored.width->c_str());
  g_key_file_set_value(file, kGroup, kHeight, stored.height->c_str());
  g_key_file_set_value(file, kGroup, kMaximized, stored.maximized->c_str());
  g_key_file_set_value(file, kGroup, kFullScreen, stored.full_screen->c_str());
  g_autofree gchar* folder = g_path_get_dirname(path.c_str());
  // g_key_file_save_to_file replaces the file atomically, so a crash mid-write
  // leaves the old state rather than half a file.
  if (g_mkdir_with_parents(folder, kFolderMode) == 0) g_key_file_save_to_file(file, path.c_str(), nullptr);
}

}  // namespace

void keep_window_state(MainWindow::Impl& window, const WindowAttributes& attributes) {
  GtkWindow* toplevel = window.window.get();
  std::string path = state_file();
  const WindowLimits limits{.min_width = attributes.min_width, .min_height = attributes.min_height};
  if (auto state = restore_window_state(load(path), limits)) {
    gtk_window_set_default_size(toplevel, state->width, state->height);
    if (state->maximized) gtk_window_maximize(toplevel);
    if (state->full_screen) gtk_window_fullscreen(toplevel);
  }
  // Stored before the window is hidden, while its states are still its own.
  window.loop->exit_steps.push_back([toplevel, path = std::move(path)](EventLoop::Impl::Done done) {
    save(toplevel, path);
    done();
  });
}

}  // namespace vexa::gtk
