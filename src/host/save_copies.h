#pragma once

// Copies of the game's local storage that outlive a damaged storage file or a
// damaged profile in it: finding the game's file among the web engine's, the
// names and order of the copies and of files set aside, which copies to keep,
// and the checks, copies and restores themselves through SQLite. Plain C++ and
// SQLite, no display.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::saves {

// The copies kept: a damaged newest one still leaves the one before.
inline constexpr std::size_t kKeptCopies = 2;
// The copies' folder, beside the web engine's own folders in its data folder.
inline constexpr std::string_view kCopiesFolder = "save-copies";
// The engine's local-storage database of one origin, and the files SQLite keeps beside it.
inline constexpr std::string_view kStorageFile = "localstorage.sqlite3";
inline constexpr std::string_view kSideFileSuffixes[] = {"-wal", "-shm"};
// The page's profile key in the engine's item table.
inline constexpr std::string_view kProfileKey = "vexaSave";

// Whether `record`, the bytes of an "origin" file in WebKit's storage folder,
// names `scheme`://`host` (no port) as both its top-level and its own origin.
bool names_origin(std::string_view record, std::string_view scheme, std::string_view host);

// The bytes of the "origin" file WebKit keeps in the folder of `scheme`://`host`.
std::string origin_record(std::string_view scheme, std::string_view host);

// The game's storage file for `scheme`://`host` under `storage_root` (WebKit's
// "storage" folder, one folder per top-level origin and per origin below it),
// existing or not; nothing when no folder there is that origin's.
std::optional<std::filesystem::path> find_storage_file(const std::filesystem::path& storage_root,
                                                       std::string_view scheme, std::string_view host);

// "localstorage-00000042.sqlite3": the name of the copy with host sequence number `sequence`.
std::string copy_name(std::uint64_t sequence);

// Why a storage file was set aside into the copies' folder.
enum class Aside {
  kDamaged,   // SQLite or the page could not read it
  kReplaced,  // sound, but replaced by a restore owed since an earlier start
};

// "damaged-00000042-localstorage.sqlite3" for `file` set aside as number `sequence`.
std::string aside_name(Aside why, std::string_view file, std::uint64_t sequence);

// The copies among `names`, newest first: numbered ones by their number, then
// those an earlier host named by the clock, by their time.
std::vector<std::string> copies_newest_first(std::span<const std::string> names);

// The number for the next file added to a copies' folder holding `names`: one
// past every number there, so the order never depends on the clock.
std::uint64_t next_sequence(std::span<const std::string> names);

// Whether `name` is what an interrupted copy leaves: the partly written file
// or SQLite's journal of it.
bool is_leftover(std::string_view name);

// The empty marker file that pins `copy`: a restore from it is owed.
std::string pin_name(std::string_view copy);

// The copy pinned by a marker among `names`, the newest when there are several.
std::optional<std::string> pinned_copy(std::span<const std::string> names);

// Of `newest_first` (as copies_newest_first gives them, the first being the
// sound copy just made), the copies rotation removes: all beyond kKeptCopies
// except `pinned`.
std::vector<std::string> rotated_out(std::span<const std::string> newest_first,
                                     const std::optional<std::string>& pinned);

// What a storage file holds, as far as the page is concerned.
enum class Health {
  kSound,       // SQLite's check passes, the item table is there, the profile (if any) parses
  kDamaged,     // SQLite cannot open or check it, or the item table is gone
  kUnreadable,  // a sound SQLite file whose profile text does not parse
};

// What `database` holds; kDamaged when it cannot be opened at all.
Health health(const std::filesystem::path& database);

// How writing a file ended.
enum class Write { kDone, kNoSpace, kReadOnly, kFailed };

// Copies `database` as it stands (through SQLite, so what its write-ahead log
// holds is in the copy) to `target`, whole or not at all.
Write copy_database(const std::filesystem::path& database, const std::filesystem::path& target);

// At a clean exit: a copy of `database`, when it is sound, in `copies` as the
// next number; then rotation, which keeps the new copy (so the newest sound
// copy is never removed) and any pinned one.
// False when no copy was made (no file, an unsound file, a file system refusing).
bool keep_copy(const std::filesystem::path& database, const std::filesystem::path& copies);

// Where the storage file was at the last copy, as `keep_copy` notes it in
// `copies`: the engine removes an origin folder it empties (as it does on a
// full disk), and a restore owed since then goes back there. Nothing when no
// note is there or it points outside the copies' parent folder.
std::optional<std::filesystem::path> noted_storage_file(const std::filesystem::path& copies);

// What `recover` found and did.
enum class Outcome {
  kNoFile,      // nothing stored yet and nothing owed: nothing to do
  kSound,       // the file is sound and stays
  kRestored,    // the file went aside (kept) and the newest sound copy took its place
  kNoCopy,      // the damaged file went aside; no sound copy, so the page starts afresh
  kUnreadable,  // the profile does not parse and no sound copy exists: left for the page to keep
  kNotRestored, // a sound copy could not be written in place; it is pinned and tried at the next start
  kStuck,       // the file could not be set aside; a sound copy is pinned and tried at the next start
};

struct Recovery {
  Outcome outcome;
  Write refusal = Write::kDone;  // why, for kNotRestored
};

// At start, before the engine opens `database`: removes what interrupted
// copies left; then, when the file is damaged, its profile does not parse or a
// restore is owed, writes the newest sound copy (a pinned one first) beside
// it, sets the file aside into `copies` with its write-ahead files (which
// belong to it and would spoil any other file put in its place) and puts the
// copy in its place. Nothing the player could recover from is deleted.
Recovery recover(const std::filesystem::path& database, const std::filesystem::path& copies);

// The reason, for the player, why their progress was not restored; empty for
// outcomes the player needs no word about.
std::string_view player_reason(const Recovery& recovery);

}  // namespace vexa::saves
