// The smallest WebKitGTK 6.0 program: one 1280 x 720 window whose web view
// shows the file given, with hardware acceleration off as the host has it
// without a GPU render node, and the WebKit features named after it
// (IDENTIFIER=0 or 1) set. Beside the host on the same page it tells the
// host's frame latency from WebKit's own.

#include <webkit/webkit.h>

#include <cstdio>
#include <memory>
#include <string>

#include "glib/handles.h"

namespace {

gboolean quit(GtkWindow*, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return FALSE;
}

using FeatureList = std::unique_ptr<WebKitFeatureList, vexa::glib::FreeWith<webkit_feature_list_unref>>;

// Sets the feature `assignment` (IDENTIFIER=0 or 1) names; false if WebKit has no such feature.
bool set_feature(WebKitSettings* settings, const FeatureList& all, const std::string& assignment) {
  const auto equals = assignment.find('=');
  const std::string id = assignment.substr(0, equals);
  for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all.get(), i);
    if (id != webkit_feature_get_identifier(feature)) continue;
    webkit_settings_set_feature_enabled(settings, feature, assignment.substr(equals + 1) == "1");
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !gtk_init_check()) {
    std::fprintf(stderr, "usage: bare-webkit-view PAGE [FEATURE=0|1...] (with a display)\n");
    return 2;
  }
  using vexa::glib::GObjectPtr;
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  const FeatureList features{webkit_settings_get_all_features()};
  for (int i = 2; i < argc; ++i) {
    if (!set_feature(settings.get(), features, argv[i])) {
      std::fprintf(stderr, "bare-webkit-view: no WebKit feature %s\n", argv[i]);
      return 2;
    }
  }
  auto view = GObjectPtr<WebKitWebView>::adopt(
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), nullptr)));
  // The window belongs to GTK's list of toplevels; the handle adds a reference of its own.
  auto window = GObjectPtr<GtkWindow>::borrow(GTK_WINDOW(gtk_window_new()));
  gtk_window_set_title(window.get(), "Vexa Zuzorev");
  gtk_window_set_default_size(window.get(), 1280, 720);
  gtk_window_set_child(window.get(), GTK_WIDGET(view.get()));
  const vexa::glib::GCharPtr uri{g_filename_to_uri(argv[1], nullptr, nullptr)};
  webkit_web_view_load_uri(view.get(), uri.get());
  const vexa::glib::GMainLoopPtr loop{g_main_loop_new(nullptr, FALSE)};
  g_signal_connect(window.get(), "close-request", G_CALLBACK(quit), loop.get());
  gtk_window_present(window.get());
  g_main_loop_run(loop.get());
  return 0;
}
