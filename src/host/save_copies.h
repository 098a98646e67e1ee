#pragma once

// Copies of the game's local storage that outlive a damaged storage file:
// finding the game's file among the web engine's, the names of the copies and
// of files moved aside, which copies to keep, and the checks and copies
// themselves through SQLite. Plain C++ and SQLite, no display.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::saves {

// The good copies kept: a damaged newest one still leaves the one before.
inline constexpr std::size_t kKeptCopies = 2;
// The copies' folder, beside the web engine's own folders in its data folder.
inline constexpr std::string_view kCopiesFolder = "save-copies";
// The engine's local-storage database of one origin, and the files SQLite keeps beside it.
inline constexpr std::string_view kStorageFile = "localstorage.sqlite3";
inline constexpr std::string_view kSideFileSuffixes[] = {"-wal", "-shm"};

// Whether `record`, the bytes of an "origin" file in WebKit's storage folder,
// names `scheme`://`host` (no port) as both its top-level and its own origin.
bool names_origin(std::string_view record, std::string_view scheme, std::string_view host);

// The game's storage file for `scheme`://`host` under `storage_root` (WebKit's
// "storage" folder, one folder per top-level origin and per origin below it),
// existing or not; nothing when no folder there is that origin's.
std::optional<std::filesystem::path> find_storage_file(const std::filesystem::path& storage_root,
                                                       std::string_view scheme, std::string_view host);

// "localstorage-20261218T221503123Z.sqlite3": the name of a copy made at `when`,
// to the millisecond in UTC, so names sort as the copies were made.
std::string copy_name(std::chrono::system_clock::time_point when);

// "damaged-20261218T221503123Z-localstorage.sqlite3" for `file` moved aside at `when`.
std::string damaged_name(std::string_view file, std::chrono::system_clock::time_point when);

// The names among `names` that `copy_name` makes, newest first.
std::vector<std::string> copies_newest_first(std::span<const std::string> names);

// Whether SQLite opens `database` read-only, its integrity check answers "ok"
// and it holds the engine's item table (a file cut to nothing passes SQLite's
// check with no table: its content is gone all the same).
bool sound(const std::filesystem::path& database);

// Copies `database` as it stands (through SQLite, so what its write-ahead log
// holds is in the copy) to `target`, whole or not at all; false on any failure.
bool copy_database(const std::filesystem::path& database, const std::filesystem::path& target);

// At a clean exit: a copy of `database`, when it is sound, in `copies` under
// `copy_name(now)`; copies beyond kKeptCopies go, oldest first. False when no
// copy was made (no file, a damaged file, a file system refusing).
bool keep_copy(const std::filesystem::path& database, const std::filesystem::path& copies,
               std::chrono::system_clock::time_point now);

// What `recover` found and did.
enum class Recovery {
  kNoFile,    // nothing stored yet: nothing to do
  kSound,     // the file is sound and stays
  kRestored,  // the damaged file went aside and the newest good copy took its place
  kNoCopy,    // the damaged file went aside; no good copy, so the page starts afresh
  kStuck,     // damaged, but could not be moved aside: left as it is
};

// At start, before the engine opens `database`: a damaged one goes into
// `copies` under `damaged_name` with its write-ahead files (which belong to it
// and would spoil any other file put in its place), and the newest sound copy
// takes its place.
Recovery recover(const std::filesystem::path& database, const std::filesystem::path& copies,
                 std::chrono::system_clock::time_point now);

}  // namespace vexa::saves
