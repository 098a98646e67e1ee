#include "host/save_copies.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace vexa::saves {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCopyPrefix = "localstorage-";
constexpr std::string_view kCopySuffix = ".sqlite3";
constexpr std::string_view kDamagedPrefix = "damaged-";
// Where a copy is written before it takes its name, so a half-written one never has it.
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kOriginFile = "origin";
constexpr std::string_view kItemTable = "ItemTable";
// "20261218T221503123Z": date, time and milliseconds.
constexpr std::size_t kStampLength = 19;
// An origin record is a few dozen bytes; anything much larger is not one.
constexpr std::uintmax_t kMaxOriginRecord = 4096;

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinishStatement {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

Database open(const fs::path& file, int flags) {
  sqlite3* db = nullptr;
  int status = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  Database owned(db);
  if (status != SQLITE_OK) return nullptr;
  return owned;
}

// The first column of the first row `sql` gives, as text; nothing on any error.
std::optional<std::string> first_text(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
  Statement statement(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(raw, 0);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// WebKit's encoding of one origin: scheme and host each as a 32-bit
// little-endian length, a byte saying the text is Latin-1, the text; then a
// byte saying whether a port follows.
std::string encode_origin(std::string_view scheme, std::string_view host) {
  std::string record;
  for (std::string_view part : {scheme, host}) {
    auto length = static_cast<std::uint32_t>(part.size());
    for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<char>((length >> shift) & 0xff));
    record.push_back('\x01');
    record.append(part);
  }
  record.push_back('\x00');
  return record;
}

std::string read_small_file(const fs::path& file) {
  std::error_code error;
  auto size = fs::file_size(file, error);
  if (error || size > kMaxOriginRecord) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string stamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
  return std::string(text) + std::to_string(1000 + millis).substr(1) + "Z";
}

bool is_copy_name(std::string_view name) {
  if (name.size() != kCopyPrefix.size() + kStampLength + kCopySuffix.size()) return false;
  if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) return false;
  std::string_view when = name.substr(kCopyPrefix.size(), kStampLength);
  for (std::size_t i = 0; i < when.size(); ++i) {
    const char c = when[i];
    const bool fits = i == 8 ? c == 'T' : i == kStampLength - 1 ? c == 'Z' : c >= '0' && c <= '9';
    if (!fits) return false;
  }
  return true;
}

// The entries of `folder`, none when it cannot be read; never throws, since a
// folder that changes or fails while it is read must not end the host.
std::vector<fs::directory_entry> entries_of(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  return entries;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : entries_of(folder)) names.push_back(entry.path().filename().string());
  return names;
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
  return file.parent_path() / (file.filename().string() + std::string(suffix));
}

// Moves `database` and its write-ahead files into `copies` under dated names;
// false when the database itself could not be moved.
bool move_aside(const fs::path& database, const fs::path& copies, std::chrono::system_clock::time_point now) {
  std::error_code error;
  fs::create_directories(copies, error);
  const std::string name = damaged_name(database.filename().string(), now);
  fs::rename(database, copies / name, error);
  if (error) return false;
  for (std::string_view suffix : kSideFileSuffixes) {
    const fs::path side = with_suffix(database, suffix);
    fs::rename(side, copies / (name + std::string(suffix)), error);
    // A write-ahead file that cannot go with its database must not stay beside the copy.
    if (error && fs::exists(side)) fs::remove(side, error);
  }
  return true;
}

}  // namespace

bool names_origin(std::string_view record, std::string_view scheme, std::string_view host) {
  const std::string one = encode_origin(scheme, host);
  return record == one + one;
}

std::optional<fs::path> find_storage_file(const fs::path& storage_root, std::string_view scheme,
                                          std::string_view host) {
  std::error_code error;
  for (const auto& top : entries_of(storage_root)) {
    if (!top.is_directory(error)) continue;
    for (const auto& origin : entries_of(top.path())) {
      if (!origin.is_directory(error)) continue;
      if (names_origin(read_small_file(origin.path() / kOriginFile), scheme, host)) {
        return origin.path() / "LocalStorage" / kStorageFile;
      }
    }
  }
  return std::nullopt;
}

std::string copy_name(std::chrono::system_clock::time_point when) {
  return std::string(kCopyPrefix) + stamp(when) + std::string(kCopySuffix);
}

std::string damaged_name(std::string_view file, std::chrono::system_clock::time_point when) {
  return std::string(kDamagedPrefix) + stamp(when) + "-" + std::string(file);
}

std::vector<std::string> copies_newest_first(std::span<const std::string> names) {
  std::vector<std::string> copies;
  std::copy_if(names.begin(), names.end(), std::back_inserter(copies), is_copy_name);
  std::sort(copies.begin(), copies.end(), std::greater<>());
  return copies;
}

bool sound(const fs::path& database) {
  Database db = open(database, SQLITE_OPEN_READONLY);
  if (!db) return false;
  if (first_text(db.get(), "PRAGMA integrity_check") != "ok") return false;
  const std::string lookup =
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = '" + std::string(kItemTable) + "'";
  return first_text(db.get(), lookup.c_str()).has_value();
}

bool copy_database(const fs::path& database, const fs::path& target) {
  const fs::path partial = with_suffix(target, kPartialSuffix);
  std::error_code error;
  fs::remove(partial, error);
  {
    Database from = open(database, SQLITE_OPEN_READONLY);
    Database to = open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!from || !to) return false;
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) return false;
    const int status = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE) {
      fs::remove(partial, error);
      return false;
    }
  }
  // The copy was written in the source's journal mode; closing it has folded
  // its own write-ahead log in, so the one file holds everything.
  fs::rename(partial, target, error);
  if (error) fs::remove(partial, error);
  return !error;
}

bool keep_copy(const fs::path& database, const fs::path& copies, std::chrono::system_clock::time_point now) {
  std::error_code error;
  if (!fs::exists(database, error) || !sound(database)) return false;
  fs::create_directories(copies, error);
  if (error || !copy_database(database, copies / copy_name(now))) return false;
  const std::vector<std::string> names = names_in(copies);
  const std::vector<std::string> kept = copies_newest_first(names);
  for (std::size_t i = kKeptCopies; i < kept.size(); ++i) {
    fs::remove(copies / kept[i], error);
    for (std::string_view suffix : kSideFileSuffixes) fs::remove(with_suffix(copies / kept[i], suffix), error);
  }
  return true;
}

Recovery recover(const fs::path& database, const fs::path& copies, std::chrono::system_clock::time_point now) {
  std::error_code error;
  if (!fs::exists(database, error)) return Recovery::kNoFile;
  if (sound(database)) return Recovery::kSound;
  if (!move_aside(database, copies, now)) return Recovery::kStuck;
  const std::vector<std::string> names = names_in(copies);
  for (const std::string& name : copies_newest_first(names)) {
    const fs::path copy = copies / name;
    if (sound(copy) && copy_database(copy, database)) return Recovery::kRestored;
  }
  return Recovery::kNoCopy;
}

}  // namespace vexa::saves
