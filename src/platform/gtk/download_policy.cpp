#include "platform/gtk/download_policy.h"

#include <string>

#include "host/download_name.h"
#include "platform/gtk/gobject_ptr.h"

namespace vexa::gtk {
namespace {

// Under HOME when the desktop names no download folder.
constexpr const char* kDownloadFallback = "Downloads";

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && *folder) return folder;
  return GCharPtr(g_build_filename(g_get_home_dir(), kDownloadFallback, nullptr)).get();
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  auto taken = [&folder](const std::string& name) {
    GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
  };
  std::string name = unique_file_name(download_file_name(suggested ? suggested : ""), taken);
  GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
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
