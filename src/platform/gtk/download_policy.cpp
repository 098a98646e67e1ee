#include "platform/gtk/download_policy.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/download_name.h"
#include "glib/handles.h"

namespace vexa::gtk {
namespace {

// A download folder made for the user is theirs alone.
constexpr int kFolderMode = 0700;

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

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void save_downloads_silently(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace vexa::gtk
