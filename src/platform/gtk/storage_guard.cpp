#include "platform/gtk/storage_guard.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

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

// Where the page's storage file and its copies are, for the origin of
// `start_address`; nothing when the session keeps no data on disk or WebKit
// has not yet made a folder for that origin.
std::optional<Place> locate(WebKitNetworkSession* session, std::string_view start_address) {
  WebKitWebsiteDataManager* manager = webkit_network_session_get_website_data_manager(session);
  const char* base = manager ? webkit_website_data_manager_get_base_data_directory(manager) : nullptr;
  if (!base) return std::nullopt;
  const std::string address(start_address);
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  std::optional<fs::path> database;
  if (scheme && host) database = saves::find_storage_file(fs::path(base) / kStorageFolder, scheme, host);
  g_uri_unref(uri);
  if (!database) return std::nullopt;
  return Place{*database, fs::path(base) / saves::kCopiesFolder};
}

}  // namespace

void recover_storage(WebKitNetworkSession* session, std::string_view start_address) {
  if (auto place = locate(session, start_address)) {
    saves::recover(place->database, place->copies, std::chrono::system_clock::now());
  }
}

void keep_storage_copy(WebKitNetworkSession* session, std::string_view start_address) {
  if (auto place = locate(session, start_address)) {
    saves::keep_copy(place->database, place->copies, std::chrono::system_clock::now());
  }
}

}  // namespace vexa::gtk
