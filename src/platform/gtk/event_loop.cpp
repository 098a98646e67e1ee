#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/desktop.h"
#include "platform/gtk/toolkit.h"

namespace vexa {
namespace gtk {

void fail_fast(std::string_view step, std::string_view detail) {
  std::fprintf(stderr, "vexa-zuzorev: fatal: %.*s failed: %.*s\n", static_cast<int>(step.size()),
               step.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

namespace {

// The value of `key` in the installed schema `id`, when both exist.
GObjectPtr<GSettings> settings_with_key(const char* id, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return {};
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return {};
  GObjectPtr<GSettings> settings;
  if (g_settings_schema_has_key(schema, key)) settings = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
  g_settings_schema_unref(schema);
  return settings;
}

void apply_desktop_theme() {
  std::optional<std::string> scheme;
  if (auto interface = settings_with_key("org.gnome.desktop.interface", "color-scheme")) {
    gchar* value = g_settings_get_string(interface.get(), "color-scheme");
    scheme = value;
    g_free(value);
  }
  bool high_contrast = false;
  if (auto a11y = settings_with_key("org.gnome.desktop.a11y.interface", "high-contrast")) {
    high_contrast = g_settings_get_boolean(a11y.get(), "high-contrast");
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               use_dark_theme(scheme, high_contrast) ? TRUE : FALSE, nullptr);
}

}  // namespace
}  // namespace gtk

EventLoop::EventLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EventLoop::~EventLoop() = default;

std::unique_ptr<EventLoop> EventLoop::create(std::string_view program_name) {
  // The program name picks the storage folder and the window class, so it comes first.
  std::string name(program_name);
  g_set_prgname(name.c_str());
  if (!gtk_init_check()) gtk::fail_fast("gtk_init_check", "cannot open a display");
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, name.c_str());
  gtk::apply_desktop_theme();
  return std::unique_ptr<EventLoop>(new EventLoop(std::make_unique<Impl>()));
}

void EventLoop::run(EventHandler handler) {
  impl_->events.start(std::move(handler));
  while (!impl_->events.exiting()) g_main_context_iteration(nullptr, TRUE);
  impl_->events.end();
  // Nothing is torn down: the page has stored what it keeps, and the web
  // processes end when their connection to this one closes.
  std::fflush(nullptr);
  std::_Exit(0);
}

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MainWindow::~MainWindow() = default;

namespace {

gboolean on_close_request(GtkWindow*, gpointer data) {
  static_cast<MainWindow::Impl*>(data)->loop->events.report(LoopEvent::CloseRequested);
  return TRUE;  // the host decides; the window goes with the process
}

// Dropped files are taken and ignored so the page never navigates to them.
gboolean on_drop(GtkDropTarget*, const GValue*, double, double, gpointer) { return TRUE; }

gboolean present_window(gpointer window) {
  gtk_window_present(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::unique_ptr<MainWindow> MainWindow::build(EventLoop& loop, const WindowAttributes& attributes) {
  auto impl = std::make_unique<Impl>();
  impl->loop = &loop.impl();
  impl->window = gtk::GObjectPtr<GtkWindow>::borrow(GTK_WINDOW(gtk_window_new()));
  if (!impl->window) gtk::fail_fast("gtk_window_new", "no window");
  GtkWindow* window = impl->window.get();
  std::string title(attributes.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, attributes.width, attributes.height);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  if (!attributes.icon_name.empty()) {
    std::string icon(attributes.icon_name);
    gtk_window_set_icon_name(window, icon.c_str());
  }

  // The content box carries the minimum size, so it outlives the web view.
  impl->content = gtk::GObjectPtr<GtkWidget>::borrow(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_widget_set_size_request(impl->content.get(), attributes.min_width, attributes.min_height);
  gtk_window_set_child(window, impl->content.get());

  GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
  g_signal_connect(drop, "drop", G_CALLBACK(on_drop), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(drop));

  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), impl.get());
  // Shown on the loop's first turn rather than here: realizing the window
  // creates GTK's GL context, which takes about 0.7 s with software GL, and
  // the web view started meanwhile spawns its web and network processes on the
  // other core. Measured with bench/launch_bench.py: first paint ~0.3 s sooner.
  g_idle_add_full(G_PRIORITY_HIGH, present_window, window, nullptr);
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(impl)));
}

}  // namespace vexa
