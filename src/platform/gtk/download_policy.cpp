#include "platform/gtk/download_policy.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "glib/handles.h"
#include "host/download_name.h"
#include "host/download_origin.h"
#include "platform/gtk/download_name.h"

namespace vexa::gtk {
namespace {

// A download folder made for the user is theirs alone.
constexpr int kFolderMode = 0700;
// WebKit writes a download to its name plus ".wkdownload" until it is complete,
// so that name must fit too.
constexpr std::size_t kNameRoom = kNameLimit - std::string_view(".wkdownload").size();
// The view's ViewDownloads, kept with the view.
constexpr const char* kSourceKey = "vexa-download-source";

// Where a view's downloads come from: the page it last committed, the address
// its latest navigation asked for, and the game's address.
struct ViewDownloads {
  std::string game;
  std::string page;
  std::string requested;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<ViewDownloads*>(data)->page = uri ? uri : "";
}

// Keeps the address each navigation asks for (a redirect's new address is no
// such request) and leaves the decision to WebKit.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_is_redirect(action)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  static_cast<ViewDownloads*>(data)->requested = uri ? uri : "";
  return FALSE;
}

// Whether `download`, now at `address`, may be saved.
bool allowed(WebKitDownload* download, const char* address) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const auto* source = view ? static_cast<const ViewDownloads*>(g_object_get_data(G_OBJECT(view), kSourceKey)) : nullptr;
  return source && address &&
         download_allowed({.page = source->page, .requested = source->requested, .address = address}, source->game);
}

const char* request_address(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// The name `download` is saved under, from the name WebKit suggests; one with a
// control character (which WebKit's C string may already have cut at a NUL,
// so the answer's own header is read too) is refused for a plain one.
std::string saved_name(WebKitDownload* download, const char* suggested) {
  std::string name = download_file_name(suggested ? suggested : "");
  std::optional<std::string> fault = control_character(name);
  WebKitURIResponse* response = webkit_download_get_response(download);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!fault && disposition && encodes_control_character(disposition)) fault = "one encoded in Content-Disposition";
  if (!fault) return name;
  std::string fallback = fallback_file_name(name);
  std::fputs(refused_name_line(*fault, fallback).c_str(), stderr);
  return fallback;
}

std::string user_download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return download_folder(folder ? std::optional<std::string_view>(folder) : std::nullopt, g_get_home_dir());
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  // The download's own redirects are over by now: its answer's address is where it comes from.
  WebKitURIResponse* response = webkit_download_get_response(download);
  std::string folder = user_download_folder();
  if (!allowed(download, response ? webkit_uri_response_get_uri(response) : request_address(download)) ||
      g_mkdir_with_parents(folder.c_str(), kFolderMode) != 0) {
    // Not the game's, or nowhere to save it: cancelled rather than saved anywhere else.
    webkit_download_cancel(download);
    return TRUE;
  }
  auto taken = [&folder](const std::string& name) {
    glib::GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
  };
  std::string name = unique_file_name(saved_name(download, suggested), taken, kNameRoom, NameUnit::Utf8Byte);
  glib::GCharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path.get());
  return TRUE;
}

// A download that is not the game's (another page's, or one a redirect brought
// from elsewhere) is refused before it has a destination.
void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  if (!allowed(download, request_address(download))) {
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
  auto* source = new ViewDownloads{.game = std::string(game_address), .page = {}, .requested = {}};
  g_object_set_data_full(G_OBJECT(view), kSourceKey, source,
                         [](gpointer data) { delete static_cast<ViewDownloads*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), source);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), source);
}

}  // namespace vexa::gtk
