#include "platform/gtk/storage_guard.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "glib/handles.h"
#include "host/save_copies.h"

namespace vexa::gtk {
namespace {

namespace fs = std::filesystem;

// WebKit's folder of per-origin storage below its base data folder.
constexpr const char* kStorageFolder = "storage";

struct Place {
  fs::path database;
  fs::path copies;
};

struct Origin {
  std::string scheme;
  std::string host;
};

std::optional<Origin> origin_of(std::string_view address) {
  const std::string text(address);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  std::optional<Origin> origin;
  if (g_uri_get_scheme(uri) && g_uri_get_host(uri)) origin = Origin{g_uri_get_scheme(uri), g_uri_get_host(uri)};
  g_uri_unref(uri);
  return origin;
}

// Where the page's storage file and its copies are, for the origin of
// `start_address`; nothing when the session keeps no data on disk or WebKit
// has not yet made a folder for that origin.
std::optional<Place> locate(WebKitNetworkSession* session, std::string_view start_address) {
  WebKitWebsiteDataManager* manager = webkit_network_session_get_website_data_manager(session);
  const char* base = manager ? webkit_website_data_manager_get_base_data_directory(manager) : nullptr;
  const auto origin = origin_of(start_address);
  if (!base || !origin) return std::nullopt;
  const fs::path copies = fs::path(base) / saves::kCopiesFolder;
  auto database = saves::find_storage_file(fs::path(base) / kStorageFolder, origin->scheme, origin->host);
  if (!database) database = saves::noted_storage_file(copies);
  if (!database) return std::nullopt;
  return Place{*database, copies};
}

// A folder WebKit removed and a restore made again needs its origin record,
// by which WebKit and find_storage_file know it.
void name_origin_folder(const fs::path& database, std::string_view start_address) {
  const fs::path record = database.parent_path().parent_path() / "origin";
  const auto origin = origin_of(start_address);
  std::error_code error;
  if (!origin || fs::exists(record, error)) return;
  std::ofstream(record, std::ios::binary) << saves::origin_record(origin->scheme, origin->host);
}

// A document-start script giving the game's pages `reason` as a frozen global;
// foreign pages shown in the view never see it.
void tell_page(WebKitUserContentManager* manager, std::string_view start_address, std::string_view reason) {
  const auto origin = origin_of(start_address);
  if (!origin) return;
  const std::string text(reason);
  const glib::GCharPtr quoted{g_strescape(text.c_str(), nullptr)};
  const std::string source = "Object.defineProperty(window, 'vexaRestoreFailure', { value: \"" +
                             std::string(quoted.get()) + "\" });";
  const std::string pattern = origin->scheme + "://" + origin->host + "/*";
  const char* allowed[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void recover_storage(WebKitNetworkSession* session, std::string_view start_address,
                     WebKitUserContentManager* manager) {
  const auto place = locate(session, start_address);
  if (!place) return;
  const saves::Recovery recovery = saves::recover(place->database, place->copies);
  if (recovery.outcome == saves::Outcome::kRestored) name_origin_folder(place->database, start_address);
  const std::string_view reason = saves::player_reason(recovery);
  if (!reason.empty()) tell_page(manager, start_address, reason);
}

void keep_storage_copy(WebKitNetworkSession* session, std::string_view start_address) {
  if (auto place = locate(session, start_address)) saves::keep_copy(place->database, place->copies);
}

}  // namespace vexa::gtk
