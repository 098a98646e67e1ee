#include <gdk/x11/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gtk/full_screen.h"
#include "platform/gtk/single_instance.h"
#include "platform/gtk/toolkit.h"
#include "platform/gtk/window_state.h"

namespace vexa {
namespace gtk {

void fail_fast(std::string_view step, std::string_view detail) {
  std::fprintf(stderr, "vexa-zuzorev: fatal: %.*s failed: %.*s\n", static_cast<int>(step.size()),
               step.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace gtk

namespace {

// The longest the process waits for its exit steps after the window is hidden:
// WebKit commits local storage within about 100 ms of the web process ending.
constexpr gint64 kExitGraceUs = 200 * 1000;

// Signals that ask the process to end; they take the close request's path.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

gboolean on_end_signal(gpointer data) {
  static_cast<EventLoop::Impl*>(data)->events.report(LoopEvent::CloseRequested);
  return G_SOURCE_CONTINUE;
}

gboolean wake(gpointer) { return G_SOURCE_REMOVE; }

// A later launch asks for the window: it comes to the front, unless the game is
// already on its way out, when the later launch is told to take over.
int on_later_launch(GApplication* app, GApplicationCommandLine*, gpointer data) {
  if (static_cast<EventLoop::Impl*>(data)->events.exiting()) return static_cast<int>(gtk::InstanceAnswer::Closing);
  if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(app))) gtk_window_present(window);
  return static_cast<int>(gtk::InstanceAnswer::Presented);
}

}  // namespace

void EventLoop::Impl::finish_exit() {
  auto remaining = std::make_shared<std::size_t>(exit_steps.size());
  for (const ExitStep& step : exit_steps) step([remaining] { --*remaining; });
  const gint64 deadline = g_get_monotonic_time() + kExitGraceUs;
  // The timer only wakes the blocking iteration below at the deadline; the
  // process ends right after, so it is never removed.
  g_timeout_add(static_cast<guint>(kExitGraceUs / 1000), wake, nullptr);
  while (*remaining > 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  for (const auto& step : last_steps) step();
}

EventLoop::EventLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EventLoop::~EventLoop() = default;

std::unique_ptr<EventLoop> EventLoop::create(std::string_view program_name, std::string_view application_id) {
  // The program name picks the storage folder and the window class, so it comes first.
  std::string name(program_name);
  g_set_prgname(name.c_str());
  if (!gtk_init_check()) gtk::fail_fast("gtk_init_check", "cannot open a display");
  // Before anything opens the profile: a later launch of a running game opens nothing.
  auto application = gtk::claim_instance(application_id);
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, name.c_str());
  gtk::apply_desktop_theme();
  auto impl = std::make_unique<Impl>();
  impl->application = std::move(application);
  g_signal_connect(impl->application.get(), "command-line", G_CALLBACK(on_later_launch), impl.get());
  for (int signal : kEndSignals) g_unix_signal_add(signal, on_end_signal, impl.get());
  return std::unique_ptr<EventLoop>(new EventLoop(std::move(impl)));
}

void EventLoop::run(EventHandler handler) {
  impl_->events.start(std::move(handler));
  while (!impl_->events.exiting()) g_main_context_iteration(nullptr, TRUE);
  impl_->finish_exit();
  impl_->events.end();
  // Nothing else is torn down: the web view's storage is committed by now, and
  // its processes end when their connection to this one closes.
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
  impl->window = glib::GObjectPtr<GtkWindow>::borrow(GTK_WINDOW(gtk_window_new()));
  if (!impl->window) gtk::fail_fast("gtk_window_new", "no window");
  GtkWindow* window = impl->window.get();
  gtk_window_set_application(window, impl->loop->application.get());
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
  impl->content = glib::GObjectPtr<GtkWidget>::borrow(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_widget_set_size_request(impl->content.get(), attributes.min_width, attributes.min_height);
  gtk_window_set_child(window, impl->content.get());

  GtkDropTarget* drop = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
  g_signal_connect(drop, "drop", G_CALLBACK(on_drop), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(drop));

  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), impl.get());
  if (attributes.keep_state) gtk::keep_window_state(*impl, attributes);
  gtk::add_full_screen_key(window);
  // The window goes at once; the process may take a moment longer to end.
  impl->loop->exit_steps.push_back([window](EventLoop::Impl::Done done) {
    gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));
    done();
  });
  // Shown on the loop's first turn rather than here: realizing the window
  // creates GTK's GL context, which takes about 0.7 s with software GL, and
  // the web view started meanwhile spawns its web and network processes on the
  // other core. Measured with bench/launch_bench.py: first paint ~0.3 s sooner.
  g_idle_add_full(G_PRIORITY_HIGH, present_window, window, nullptr);
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(impl)));
}

}  // namespace vexa
