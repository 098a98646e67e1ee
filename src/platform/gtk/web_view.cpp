#include "platform/web_view.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/rendering.h"
#include "platform/gtk/download_policy.h"
#include "platform/gtk/full_screen.h"
#include "glib/handles.h"
#include "platform/gtk/posix_locale.h"
#include "platform/gtk/scheme.h"
#include "platform/gtk/storage_guard.h"
#include "platform/gtk/toolkit.h"

namespace vexa {

struct WebViewHost::Impl {
  WebViewConfig config;
  GtkWidget* content = nullptr;  // the window's content box, owned by the window
  glib::GObjectPtr<WebKitWebContext> context;
  glib::GObjectPtr<WebKitNetworkSession> session;
  glib::GObjectPtr<WebKitUserContentManager> content_manager;
  glib::GObjectPtr<WebKitSettings> settings;
  glib::GObjectPtr<WebKitWebView> view;  // empty after the page closed itself
  // Start-up state, watched while creation waits for the first commit.
  bool committed = false;
  bool terminated = false;
  // Set while the process is ending: runs once the page's storage is committed.
  EventLoop::Impl::Done storage_committed;
};

WebViewHost::WebViewHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebViewHost::~WebViewHost() = default;

namespace {

// Every document gets a frozen, read-only window.ipc; the channel behind it
// has a registered handler that nobody listens to, so messages are dropped.
constexpr const char* kIpcChannel = "ipc";
constexpr const char* kIpcBridge =
    "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: "
    "s=> window.webkit.messageHandlers.ipc.postMessage(s) }) });";
constexpr const char* kDriFolder = "/dev/dri";
// How long the network process is given to commit storage after the web
// process ends; the loop's exit grace bounds the whole wait.
constexpr guint kStorageCommitMs = 150;

using Impl = WebViewHost::Impl;

// Runs its action when the scope ends unless released: undoing on early returns.
template <class F>
class OnScopeExit {
 public:
  explicit OnScopeExit(F action) : action_(std::move(action)) {}
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;
  ~OnScopeExit() {
    if (armed_) action_();
  }
  void release() noexcept { armed_ = false; }

 private:
  F action_;
  bool armed_ = true;
};

bool has_modifiers(guint state, GdkModifierType wanted) {
  return (state & GDK_MODIFIER_MASK & ~GDK_LOCK_MASK) == static_cast<guint>(wanted);
}

gboolean on_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  auto ctrl_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  guint key = gdk_keyval_to_lower(keyval);
  // GTK's own inspector listens for these whatever WebKit's setting says.
  if (!impl->config.developer_tools && has_modifiers(state, ctrl_shift) && (key == GDK_KEY_i || key == GDK_KEY_d)) {
    return TRUE;
  }
  WebKitWebView* view = impl->view.get();
  if (!impl->config.browser_keys || !view) return FALSE;
  if (has_modifiers(state, GDK_ALT_MASK) && key == GDK_KEY_Left) {
    webkit_web_view_go_back(view);
    return TRUE;
  }
  if (has_modifiers(state, GDK_ALT_MASK) && key == GDK_KEY_Right) {
    webkit_web_view_go_forward(view);
    return TRUE;
  }
  if ((has_modifiers(state, GdkModifierType(0)) && key == GDK_KEY_F5) ||
      (has_modifiers(state, GDK_CONTROL_MASK) && key == GDK_KEY_r)) {
    webkit_web_view_reload(view);
    return TRUE;
  }
  return FALSE;
}

// Claiming a pinch in the capture phase keeps it from the view's own zoom gesture.
void on_pinch_begin(GtkGesture* gesture, GdkEventSequence* sequence, gpointer) {
  gtk_gesture_set_sequence_state(gesture, sequence, GTK_EVENT_SEQUENCE_CLAIMED);
}

// New windows are refused: nothing opens and the page stays.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A WebDriver session asks for a view for each browsing context it opens and
// always gets the game's own: the host shows one page in one window.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Impl*>(data)->view.get();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

// window.close(): the view goes, the window stays open and empty.
void on_close(WebKitWebView*, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (!impl->view) return;
  gtk_box_remove(GTK_BOX(impl->content), GTK_WIDGET(impl->view.get()));
  impl->view.reset();
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Impl*>(data)->committed = true;
}

// WebKit treats a web process that cannot start as a fatal error of its own.
// Before the start page has committed that is the view failing to come up,
// which ends the host like any creation error: "Error: ", exit code 1.
void on_fatal_log(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  std::fprintf(stderr, "Error: the web view could not start: %s\n", message ? message : "");
  std::fflush(stderr);
  std::_Exit(1);
}

gboolean run_done(gpointer data) {
  std::unique_ptr<EventLoop::Impl::Done> done(static_cast<EventLoop::Impl::Done*>(data));
  (*done)();
  return G_SOURCE_REMOVE;
}

// The network process closes a storage area, committing it, when the last web
// process using it ends; WebKit reports nothing when that is done, and it
// takes about 100 ms (a local-storage fetch sent meanwhile is answered before
// the commit, so it cannot serve as a barrier).
void after_storage_commit(EventLoop::Impl::Done done) {
  g_timeout_add(kStorageCommitMs, run_done, std::make_unique<EventLoop::Impl::Done>(std::move(done)).release());
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->terminated = true;
  if (impl->storage_committed) after_storage_commit(std::exchange(impl->storage_committed, nullptr));
}

// Exit step: ends the web process so what the page stored is committed now,
// rather than by an orphaned network process that may be killed first.
void commit_storage(Impl* impl, EventLoop::Impl::Done done) {
  if (!impl->view || impl->terminated) return after_storage_commit(std::move(done));
  impl->storage_committed = std::move(done);
  webkit_web_view_terminate_web_process(impl->view.get());
}

void apply_languages(WebKitWebContext* context) {
  std::vector<std::string_view> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  std::vector<std::string> tags = gtk::language_tags(names);
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

// Whether this machine gets accelerated compositing, from its DRM device folder.
bool accelerated_compositing() {
  std::vector<std::string> names;
  if (const glib::GDirPtr dir{g_dir_open(kDriFolder, 0, nullptr)}) {
    while (const char* name = g_dir_read_name(dir.get())) names.emplace_back(name);
  }
  std::vector<std::string_view> views(names.begin(), names.end());
  return gtk::use_accelerated_compositing(views);
}

// Lets the tests' loopback https server stand in for the web; a file that
// cannot be read is fatal, as a test that cannot work should not pass.
void trust_on_loopback(WebKitNetworkSession* session, const std::string& path) {
  GError* raw = nullptr;
  auto certificate = glib::GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(path.c_str(), &raw));
  if (!certificate) {
    glib::GErrorPtr error(raw);
    gtk::fail_fast("g_tls_certificate_new_from_file", error->message);
  }
  webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), "127.0.0.1");
}

glib::GObjectPtr<WebKitSettings> make_settings(const WebViewConfig& config) {
  auto settings = glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* s = settings.get();
  webkit_settings_set_enable_javascript(s, TRUE);
  webkit_settings_set_enable_developer_extras(s, config.developer_tools);
  webkit_settings_set_media_playback_requires_user_gesture(s, !config.media_autoplay);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, config.swipe_navigation);
  if (!accelerated_compositing()) {
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

}  // namespace

std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(MainWindow& window,
                                                                        const WebViewConfig& config) {
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  impl->content = window.impl().content.get();
  GtkWindow* toplevel = window.impl().window.get();

  impl->context = glib::GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  apply_languages(impl->context.get());
  for (const auto& registration : config.schemes) gtk::register_scheme(impl->context.get(), registration);

  // The default session keeps storage in the program's data folder across runs.
  impl->session = glib::GObjectPtr<WebKitNetworkSession>::borrow(webkit_network_session_get_default());
  gtk::save_downloads_silently(impl->session.get());
  if (!config.loopback_certificate.empty()) trust_on_loopback(impl->session.get(), config.loopback_certificate);

  impl->content_manager = glib::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // Before any view exists, so before the network process opens the file.
  gtk::recover_storage(impl->session.get(), config.start_address, impl->content_manager.get());
  if (config.ipc_bridge) {
    if (!webkit_user_content_manager_register_script_message_handler(impl->content_manager.get(), kIpcChannel,
                                                                     nullptr)) {
      return WebViewError{.description = "the page's message channel could not be registered"};
    }
    WebKitUserScript* script = webkit_user_script_new(kIpcBridge, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl->content_manager.get(), script);
    webkit_user_script_unref(script);
  }
  impl->settings = make_settings(config);

  guint fatal_log = g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                                      on_fatal_log, nullptr);
  const OnScopeExit restore_log([fatal_log] { g_log_remove_handler(nullptr, fatal_log); });
  impl->view = glib::GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", impl->context.get(), "network-session", impl->session.get(),
      "user-content-manager", impl->content_manager.get(), "settings", impl->settings.get(),
      "is-controlled-by-automation", gboolean(config.automation), nullptr)));
  if (!impl->view) return WebViewError{.description = "WebKit could not create the web view"};
  WebKitWebView* view = impl->view.get();
  // Automation is allowed only once the view exists: WebKit then keeps the view
  // on the program's persistent session (with one critical log line) instead of
  // the in-memory one it gives views made for automation, so the page's storage
  // outlives a launch as it does for a player.
  if (config.automation) {
    webkit_web_context_set_automation_allowed(impl->context.get(), TRUE);
    g_signal_connect(impl->context.get(), "automation-started", G_CALLBACK(on_automation_started), impl.get());
  }
  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), impl.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), impl.get());
  gtk::track_download_origin(view, config.start_address);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), impl.get());
  gtk::follow_page_full_screen(view, toplevel);

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), impl.get());
  gtk_widget_add_controller(GTK_WIDGET(toplevel), keys);
  // The view and the key controller outlive a failed creation (the window
  // holds them) and their handlers point at impl, which goes with it.
  OnScopeExit detach([&impl, view, toplevel, keys] {
    g_signal_handlers_disconnect_by_data(view, impl.get());
    g_signal_handlers_disconnect_by_data(impl->context.get(), impl.get());
    gtk_widget_remove_controller(GTK_WIDGET(toplevel), keys);
    if (gtk_widget_get_parent(GTK_WIDGET(view))) gtk_box_remove(GTK_BOX(impl->content), GTK_WIDGET(view));
  });
  if (!config.zoom) {
    GtkGesture* pinch = gtk_gesture_zoom_new();
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
    g_signal_connect(pinch, "begin", G_CALLBACK(on_pinch_begin), nullptr);
    gtk_widget_add_controller(impl->content, GTK_EVENT_CONTROLLER(pinch));
  }

  gtk_box_append(GTK_BOX(impl->content), widget);
  std::string start(config.start_address);
  webkit_web_view_load_uri(view, start.c_str());
  if (config.focused) gtk_widget_grab_focus(widget);

  while (!impl->committed && !impl->terminated) g_main_context_iteration(nullptr, TRUE);
  if (!impl->committed) return WebViewError{.description = "the web process ended before the start page loaded"};
  detach.release();
  window.impl().loop->exit_steps.push_back(
      [raw = impl.get()](EventLoop::Impl::Done done) { commit_storage(raw, std::move(done)); });
  // Once the commit is done or its time is up: SQLite copies the last committed state either way.
  window.impl().loop->last_steps.push_back(
      [raw = impl.get()] { gtk::keep_storage_copy(raw->session.get(), raw->config.start_address); });
  return std::make_unique<WebViewHost>(std::move(impl));
}

// Started from a terminal the player reads the line on stderr; the GTK host
// shows nothing more.
void tell_player(const WebViewError&) {}

}  // namespace vexa
