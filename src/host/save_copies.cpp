#include "host/save_copies.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "host/profile_text.h"

namespace vexa::saves {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCopyPrefix = "localstorage-";
constexpr std::string_view kCopySuffix = ".sqlite3";
constexpr std::string_view kPinPrefix = "pinned-";
// Where a copy is written before it takes its name, so a half-written one never has it.
constexpr std::string_view kPartialSuffix = ".partial";
// What SQLite keeps beside a partial file while writing it.
constexpr std::string_view kLeftoverSuffixes[] = {".partial", ".partial-journal", ".partial-wal", ".partial-shm"};
constexpr std::string_view kOriginFile = "origin";
// The note of where the storage file lies, relative to the copies' parent folder.
constexpr std::string_view kPlaceNote = "storage-file";
constexpr std::string_view kItemTable = "ItemTable";
// Earlier hosts named copies by the clock: "20261218T221503123Z", to the millisecond in UTC.
constexpr std::size_t kStampLength = 19;
// Numbers are written with at least this many digits, so names also sort by eye.
constexpr int kSequenceDigits = 8;
// More digits than a 64-bit number holds is no number of ours.
constexpr std::size_t kMaxSequenceDigits = 18;
// An origin record or a place note is a few dozen bytes; anything much larger is neither.
constexpr std::uintmax_t kMaxSmallFile = 4096;

struct AsideKind {
  Aside why;
  std::string_view prefix;
};
constexpr AsideKind kAsideKinds[] = {{Aside::kDamaged, "damaged-"}, {Aside::kReplaced, "replaced-"}};

struct CloseDatabase {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinishStatement {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
  return file.parent_path() / (file.filename().string() + std::string(suffix));
}

// Why a write failed, from SQLite's result and the system's error number.
Write refusal(int status, int system_error) {
  if (system_error == ENOSPC || system_error == EDQUOT || status == SQLITE_FULL) return Write::kNoSpace;
  if (system_error == EROFS || system_error == EACCES || system_error == EPERM || status == SQLITE_READONLY) {
    return Write::kReadOnly;
  }
  return Write::kFailed;
}

Write refusal(const std::error_code& error) { return refusal(SQLITE_OK, error.value()); }

// `file` as an SQLite URI, every byte that could end its path escaped.
std::string file_uri(const fs::path& file) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string uri = "file:";
  for (unsigned char c : file.string()) {
    if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return uri;
}

// `database` opened for reading. Without a write-ahead log beside it the one
// file is all there is and nobody writes it, so it is read as immutable: SQLite
// then makes no lock or shared-memory file, which a full disk would refuse.
Database open_to_read(const fs::path& database) {
  std::error_code error;
  const bool logged = fs::exists(with_suffix(database, "-wal"), error);
  const std::string uri = file_uri(database) + (logged ? "?mode=ro" : "?mode=ro&immutable=1");
  sqlite3* raw = nullptr;
  const int status = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);
  if (status != SQLITE_OK) return nullptr;
  return db;
}

Statement prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return nullptr;
  return Statement(raw);
}

// The first column of the first row `sql` gives, as text; nothing on any error.
std::optional<std::string> first_text(sqlite3* db, const std::string& sql) {
  Statement statement = prepare(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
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
  if (error || size > kMaxSmallFile) return {};
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number `digits` spells, when it is one of ours.
std::optional<std::uint64_t> sequence_of(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxSequenceDigits) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string padded(std::uint64_t sequence) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llu", kSequenceDigits, static_cast<unsigned long long>(sequence));
  return text;
}

// What lies between the copy prefix and suffix of `name`, when it has both.
std::optional<std::string_view> copy_stem(std::string_view name) {
  if (name.size() <= kCopyPrefix.size() + kCopySuffix.size()) return std::nullopt;
  if (!name.starts_with(kCopyPrefix) || !name.ends_with(kCopySuffix)) return std::nullopt;
  return name.substr(kCopyPrefix.size(), name.size() - kCopyPrefix.size() - kCopySuffix.size());
}

std::optional<std::uint64_t> copy_sequence(std::string_view name) {
  auto stem = copy_stem(name);
  return stem ? sequence_of(*stem) : std::nullopt;
}

bool is_clock_name(std::string_view name) {
  auto when = copy_stem(name);
  if (!when || when->size() != kStampLength) return false;
  for (std::size_t i = 0; i < when->size(); ++i) {
    const char c = (*when)[i];
    const bool fits = i == 8 ? c == 'T' : i == kStampLength - 1 ? c == 'Z' : c >= '0' && c <= '9';
    if (!fits) return false;
  }
  return true;
}

bool is_copy_name(std::string_view name) { return copy_sequence(name) || is_clock_name(name); }

// The number of a file set aside, "damaged-00000042-…"; its write-ahead
// files go by that number and hold none of their own.
std::optional<std::uint64_t> aside_sequence(std::string_view name) {
  for (std::string_view suffix : kSideFileSuffixes) {
    if (name.ends_with(suffix)) return std::nullopt;
  }
  for (const AsideKind& kind : kAsideKinds) {
    if (!name.starts_with(kind.prefix)) continue;
    std::string_view rest = name.substr(kind.prefix.size());
    return sequence_of(rest.substr(0, rest.find('-')));
  }
  return std::nullopt;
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

// Removes the write-ahead files of `file`; false when one is still there.
bool drop_side_files(const fs::path& file) {
  std::error_code error;
  bool clear = true;
  for (std::string_view suffix : kSideFileSuffixes) {
    fs::remove(with_suffix(file, suffix), error);
    if (fs::exists(with_suffix(file, suffix), error)) clear = false;
  }
  return clear;
}

void remove_leftovers(const fs::path& folder) {
  std::error_code error;
  for (const std::string& name : names_in(folder)) {
    if (is_leftover(name)) fs::remove(folder / name, error);
  }
}

void unpin(const fs::path& copies) {
  std::error_code error;
  for (const std::string& name : names_in(copies)) {
    if (name.starts_with(kPinPrefix)) fs::remove(copies / name, error);
  }
}

// An empty file needs no room on the disk, so a pin holds on a full one.
void pin(const fs::path& copies, std::string_view copy) {
  unpin(copies);
  std::ofstream(copies / pin_name(copy));
}

// Moves `from` to `to`, copying and then removing it where the two are on
// different file systems.
Write move_file(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return Write::kDone;
  if (error.value() != EXDEV) return refusal(error);
  const fs::path partial = with_suffix(to, kPartialSuffix);
  std::error_code ignored;
  if (!fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error) ||
      (fs::rename(partial, to, error), error)) {
    fs::remove(partial, ignored);
    return refusal(error);
  }
  fs::remove(from, error);
  return error ? refusal(error) : Write::kDone;
}

// Sets `database` and its write-ahead files aside into `copies` as number
// `sequence` (beside itself, where that folder has no room for it); false when
// the database, or a write-ahead file that could be neither moved nor
// removed, is still in place.
bool set_aside(const fs::path& database, const fs::path& copies, Aside why, std::uint64_t sequence) {
  std::error_code error;
  const std::string name = aside_name(why, database.filename().string(), sequence);
  fs::create_directories(copies, error);
  fs::path place = copies;
  if (move_file(database, copies / name) != Write::kDone) {
    place = database.parent_path();
    fs::rename(database, place / name, error);
    if (error) return false;
  }
  bool clear = true;
  for (std::string_view suffix : kSideFileSuffixes) {
    const fs::path side = with_suffix(database, suffix);
    if (!fs::exists(side, error)) continue;
    // A write-ahead file left beside the restored file would be read into it.
    if (move_file(side, place / (name + std::string(suffix))) != Write::kDone) fs::remove(side, error);
    if (fs::exists(side, error)) clear = false;
  }
  return clear;
}

// The sound copy to restore: the pinned one while it is sound, else the newest sound one.
std::optional<std::string> restore_source(const fs::path& copies, std::span<const std::string> names) {
  std::vector<std::string> order = copies_newest_first(names);
  if (auto pinned = pinned_copy(names)) {
    auto at = std::find(order.begin(), order.end(), *pinned);
    if (at != order.end()) std::rotate(order.begin(), at, at + 1);
  }
  for (const std::string& name : order) {
    if (health(copies / name) == Health::kSound) return name;
  }
  return std::nullopt;
}

}  // namespace

std::string origin_record(std::string_view scheme, std::string_view host) {
  const std::string one = encode_origin(scheme, host);
  return one + one;
}

bool names_origin(std::string_view record, std::string_view scheme, std::string_view host) {
  return record == origin_record(scheme, host);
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

std::string copy_name(std::uint64_t sequence) {
  return std::string(kCopyPrefix) + padded(sequence) + std::string(kCopySuffix);
}

std::string aside_name(Aside why, std::string_view file, std::uint64_t sequence) {
  const auto kind = std::find_if(std::begin(kAsideKinds), std::end(kAsideKinds),
                                 [why](const AsideKind& k) { return k.why == why; });
  return std::string(kind->prefix) + padded(sequence) + "-" + std::string(file);
}

std::vector<std::string> copies_newest_first(std::span<const std::string> names) {
  std::vector<std::string> copies;
  std::copy_if(names.begin(), names.end(), std::back_inserter(copies), is_copy_name);
  // A numbered copy is newer than any clock-named one, which only earlier hosts made.
  auto key = [](const std::string& name) { return std::make_pair(copy_sequence(name), std::string_view(name)); };
  std::sort(copies.begin(), copies.end(), [&](const std::string& a, const std::string& b) { return key(a) > key(b); });
  return copies;
}

std::uint64_t next_sequence(std::span<const std::string> names) {
  std::uint64_t highest = 0;
  for (const std::string& name : names) {
    auto sequence = copy_sequence(name);
    if (!sequence) sequence = aside_sequence(name);
    if (sequence) highest = std::max(highest, *sequence);
  }
  return highest + 1;
}

bool is_leftover(std::string_view name) {
  return std::any_of(std::begin(kLeftoverSuffixes), std::end(kLeftoverSuffixes),
                     [name](std::string_view suffix) { return name.size() > suffix.size() && name.ends_with(suffix); });
}

std::string pin_name(std::string_view copy) { return std::string(kPinPrefix) + std::string(copy); }

std::optional<std::string> pinned_copy(std::span<const std::string> names) {
  std::vector<std::string> pinned;
  for (std::string_view name : names) {
    if (name.starts_with(kPinPrefix)) pinned.emplace_back(name.substr(kPinPrefix.size()));
  }
  const std::vector<std::string> order = copies_newest_first(pinned);
  if (order.empty()) return std::nullopt;
  return order.front();
}

std::vector<std::string> rotated_out(std::span<const std::string> newest_first,
                                     const std::optional<std::string>& pinned) {
  std::vector<std::string> out;
  for (std::size_t i = kKeptCopies; i < newest_first.size(); ++i) {
    if (newest_first[i] != pinned) out.push_back(newest_first[i]);
  }
  return out;
}

Health health(const fs::path& database) {
  Database db = open_to_read(database);
  if (!db) return Health::kDamaged;
  if (first_text(db.get(), "PRAGMA integrity_check") != "ok") return Health::kDamaged;
  const std::string table(kItemTable);
  // A file cut to nothing passes SQLite's check with no table: its content is gone all the same.
  if (!first_text(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'")) {
    return Health::kDamaged;
  }
  Statement item = prepare(db.get(), "SELECT value FROM " + table + " WHERE key = ?1");
  if (!item) return Health::kDamaged;
  sqlite3_bind_text(item.get(), 1, kProfileKey.data(), static_cast<int>(kProfileKey.size()), SQLITE_STATIC);
  const int step = sqlite3_step(item.get());
  // No profile stored (a first launch, or after a reset): nothing there to lose.
  if (step == SQLITE_DONE) return Health::kSound;
  if (step != SQLITE_ROW) return Health::kDamaged;
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(item.get(), 0));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(item.get(), 0));
  const auto text = from_utf16le(std::span<const unsigned char>(bytes, bytes ? size : 0));
  return text && parses_as_profile(*text) ? Health::kSound : Health::kUnreadable;
}

Write copy_database(const fs::path& database, const fs::path& target) {
  const fs::path partial = with_suffix(target, kPartialSuffix);
  std::error_code error;
  fs::remove(partial, error);
  Write written = Write::kFailed;
  {
    Database from = open_to_read(database);
    sqlite3* to_raw = nullptr;
    const int opened = sqlite3_open_v2(partial.c_str(), &to_raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database to(to_raw);
    if (opened != SQLITE_OK) {
      // SQLite retries a file it cannot create as read-only, and reports that try's error.
      written = refusal(opened, access(partial.parent_path().c_str(), W_OK) == 0 ? 0 : errno);
    } else if (sqlite3_backup* backup = from ? sqlite3_backup_init(to.get(), "main", from.get(), "main") : nullptr) {
      const int status = sqlite3_backup_step(backup, -1);
      const int system_error = sqlite3_system_errno(to.get());
      sqlite3_backup_finish(backup);
      written = status == SQLITE_DONE ? Write::kDone : refusal(status, system_error);
      // The copy came in the source's journal mode; without a write-ahead log it
      // is one file, read later with nothing made beside it.
      if (written == Write::kDone && first_text(to.get(), "PRAGMA journal_mode=DELETE") != "delete") {
        written = refusal(sqlite3_errcode(to.get()), sqlite3_system_errno(to.get()));
      }
    } else {
      written = refusal(sqlite3_errcode(to.get()), sqlite3_system_errno(to.get()));
    }
  }
  if (written == Write::kDone) {
    fs::rename(partial, target, error);
    if (error) written = refusal(error);
  }
  if (written != Write::kDone) {
    for (std::string_view suffix : kLeftoverSuffixes) fs::remove(with_suffix(target, suffix), error);
  }
  return written;
}

bool keep_copy(const fs::path& database, const fs::path& copies) {
  std::error_code error;
  if (!fs::exists(database, error) || health(database) != Health::kSound) return false;
  fs::create_directories(copies, error);
  if (error) return false;
  std::vector<std::string> names = names_in(copies);
  const std::string copy = copy_name(next_sequence(names));
  if (copy_database(database, copies / copy) != Write::kDone) return false;
  std::ofstream(copies / kPlaceNote, std::ios::trunc) << database.lexically_relative(copies.parent_path()).string();
  names.push_back(copy);
  for (const std::string& old : rotated_out(copies_newest_first(names), pinned_copy(names))) {
    fs::remove(copies / old, error);
    drop_side_files(copies / old);
  }
  return true;
}

std::optional<fs::path> noted_storage_file(const fs::path& copies) {
  const fs::path noted(read_small_file(copies / kPlaceNote));
  if (noted.empty() || noted.is_absolute()) return std::nullopt;
  for (const fs::path& part : noted) {
    if (part == "..") return std::nullopt;
  }
  return copies.parent_path() / noted;
}

Recovery recover(const fs::path& database, const fs::path& copies) {
  remove_leftovers(database.parent_path());
  remove_leftovers(copies);
  std::error_code error;
  const std::vector<std::string> names = names_in(copies);
  const bool owed = pinned_copy(names).has_value();
  const bool exists = fs::exists(database, error);
  const Health found = exists ? health(database) : Health::kSound;
  if (found == Health::kSound && !owed) return {exists ? Outcome::kSound : Outcome::kNoFile};

  // A file the copies' folder had no room for lies beside the storage file, and holds its number too.
  std::vector<std::string> numbered = names_in(database.parent_path());
  numbered.insert(numbered.end(), names.begin(), names.end());
  const std::uint64_t sequence = next_sequence(numbered);
  const Aside why = found == Health::kSound ? Aside::kReplaced : Aside::kDamaged;
  const std::optional<std::string> source = restore_source(copies, names);
  if (!source) {
    unpin(copies);
    if (found == Health::kSound) return {exists ? Outcome::kSound : Outcome::kNoFile};
    // A sound SQLite file stays for the page, which keeps the text it cannot read.
    if (found == Health::kUnreadable) return {Outcome::kUnreadable};
    return {set_aside(database, copies, why, sequence) ? Outcome::kNoCopy : Outcome::kStuck};
  }

  // The copy is written beside the file first, so a disk that refuses it leaves the file where it is.
  fs::create_directories(database.parent_path(), error);
  const fs::path staged = with_suffix(database, kPartialSuffix);
  const Write written = copy_database(copies / *source, staged);
  if (written != Write::kDone) {
    pin(copies, *source);
    // The engine deletes a file it cannot open; set aside, a damaged one stays for a later look.
    if (found == Health::kDamaged) set_aside(database, copies, why, sequence);
    return {Outcome::kNotRestored, written};
  }
  // Write-ahead files without their database belong to nothing and would be read into the copy.
  if (!(exists ? set_aside(database, copies, why, sequence) : drop_side_files(database))) {
    fs::remove(staged, error);
    pin(copies, *source);
    return {Outcome::kStuck};
  }
  fs::rename(staged, database, error);
  if (error) {
    fs::remove(staged, error);
    pin(copies, *source);
    return {Outcome::kNotRestored, refusal(error)};
  }
  unpin(copies);
  return {Outcome::kRestored};
}

std::string_view player_reason(const Recovery& recovery) {
  switch (recovery.outcome) {
    case Outcome::kNoCopy:
      return "it was damaged, and no good copy of it was kept";
    case Outcome::kStuck:
      return "the stored file could not be moved aside; the game tries again at its next start";
    case Outcome::kNotRestored:
      switch (recovery.refusal) {
        case Write::kNoSpace:
          return "the disk is full; the game tries again at its next start";
        case Write::kReadOnly:
          return "the game's data folder cannot be written; the game tries again at its next start";
        default:
          return "its copy could not be written; the game tries again at its next start";
      }
    default:
      return {};
  }
}

}  // namespace vexa::saves
