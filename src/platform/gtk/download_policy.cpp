#include "platform/gtk/download_policy.h"

#include <optional>
#include <string>
#include <string_view>

#include "glib/handles.h"
#include "host/download_origin.h"
#include "platform/gtk/download_name.h"

namespace vexa::gtk {
namespace {

// A download folder made for the user is theirs alone.
constexpr int kFolderMode = 0700;
// The view's DownloadSource, kept with the view.
constexpr const char* kSourceKey = "vexa-download-source";

// Who starts a view's downloads: the page it last committed, and the game's address.
struct DownloadSource {
  std::string game;
  std::string page;
};

void on_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<DownloadSource*>(data)->page = uri ? uri : "";
}

// Whether the game's own page started `download`.
bool from_game(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const auto* source = view ? static_cast<const DownloadSource*>(g_object_get_data(G_OBJECT(view), kSourceKey)) : nullptr;
  return source && download_allowed(source->page, source->game);
}

std::string user_download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return download_folder(folder ? std::optional<std::string_view>(folder) : std::nullopt, g_get_home_dir());
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  std::string folder = user_download_folder();
  if (g_mkdir_with_parents(folder.c_str(), kFolderMode) != 0) {
    // Nowhere to save it: cancelled rather than saved anywhere else.
    webkit_download_cancel(download);
    return TRUE;
  }
  auto taken = [&folder](const std::string& name) {
    glib::GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
  };
  std::string name = unique_file_name(download_file_name(suggested ? suggested : ""), taken);
  glib::GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path.get());
  return TRUE;
}

// Another page's download (one shown after a checkout, say) is refused before it has a destination.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  if (!from_game(download)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void save_downloads_silently(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void track_download_origin(WebKitWebView* view, std::string_view game_address) {
  auto* source = new DownloadSource{.game = std::string(game_address), .page = {}};
  g_object_set_data_full(G_OBJECT(view), kSourceKey, source,
                         [](gpointer data) { delete static_cast<DownloadSource*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_committed), source);
}

}  // namespace vexa::gtk
