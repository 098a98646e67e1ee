/*
 * Checks how the storage file with the player's profile is copied at a clean exit and repaired at
 * the next start, on real SQLite files in a scratch folder. write_store plays the engine,
 * keep_copy the exit and recover the start, and a Damage spoils a file in between. Copies and
 * files set aside share one run of numbers, so the names a test expects follow from the calls made
 * before. The last suite mounts small file systems to bring about full disks, read-only folders
 * and moves between disks.
 */
#include "host/save_copies.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa::saves {

// Outcomes by name in failure messages; found by argument lookup, so beside the types.
void PrintTo(Outcome outcome, std::ostream* os) {
  // Indexed by the enumerator's value, so the names must keep the order of Outcome. An enumerator
  // added without a name would read past the end.
  static const char* const kNames[] = {"kNoFile", "kSound", "kRestored", "kNoCopy", "kUnreadable", "kNotRestored", "kStuck"};
  *os << kNames[static_cast<int>(outcome)];
}
void PrintTo(Write write, std::ostream* os) {
  // Keeps the order of Write, for the same reason.
  static const char* const kNames[] = {"kDone", "kNoSpace", "kReadOnly", "kFailed"};
  *os << kNames[static_cast<int>(write)];
}

namespace {

namespace fs = std::filesystem;

// The game's origin file as WebKitGTK 2.50 wrote it.
const std::string kGameOrigin("\x04\x00\x00\x00\x01vexa\x09\x00\x00\x00\x01localhost\x00"
                              "\x04\x00\x00\x00\x01vexa\x09\x00\x00\x00\x01localhost\x00",
                              48);

// Where keep_copy notes the storage file's place.
const std::string kNote = "storage-file";

// Profiles as the page stores them.
const std::string kOlder = R"({"coins":1500,"level":4})";
// Differs from kOlder in its text, so what read_store returns tells which copy was restored.
const std::string kNewest = R"({"coins":7777,"level":9})";

// Right for ASCII alone, where the high byte of each unit is zero: "{" becomes 7B 00.
std::string utf16le(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// A failed ASSERT leaves this helper but not the test that called it. A test that must stop there
// wraps the call in ASSERT_NO_FATAL_FAILURE.
void run(sqlite3* db, const std::string& sql) {
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// A plain INSERT also replaces an earlier profile, because the table's key is declared UNIQUE ON
// CONFLICT REPLACE.
void put(sqlite3* db, const std::string& profile) {
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES ('vexaSave', ?1)", -1, &statement, nullptr),
            SQLITE_OK);
  const std::string bytes = utf16le(profile);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. Parameters are counted from 1.
  sqlite3_bind_blob(statement, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
  sqlite3_finalize(statement);
}

// A storage file as the engine keeps it: write-ahead log on, the profile as a
// UTF-16LE blob. With `keep_open`, the connection stays open so the profile is
// still in the log.
sqlite3* write_store(const fs::path& file, const std::string& profile, bool keep_open = false) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  run(db, "PRAGMA journal_mode=WAL");
  // IF NOT EXISTS lets the tests call write_store again on the same file to store a newer profile.
  run(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL)");
  put(db, profile);
  // The caller then owns the connection and has to close it.
  if (keep_open) return db;
  // Closing the last connection moves the log into the main file and deletes the log. Tests that
  // change bytes of the main file depend on this.
  sqlite3_close(db);
  return nullptr;
}

// The stored profile, or "" when it cannot be read.
std::string read_store(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = 'vexaSave'", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
      // Takes the low byte of each unit, the reverse of utf16le, and so again for ASCII alone.
      for (int i = 0; i < sqlite3_column_bytes(statement, 0); i += 2) value.push_back(bytes[i]);
    }
    sqlite3_finalize(statement);
  }
  // sqlite3_open_v2 usually hands out a connection even when it fails, so it is closed on both
  // paths.
  sqlite3_close(db);
  return value;
}

// Runs `sql` on the storage file `file`.
void edit(const fs::path& file, const std::string& sql) {
  // Closing the connection also puts the change into the main file, where the next step of a test
  // looks for it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  run(db, sql);
  sqlite3_close(db);
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void overwrite(const fs::path& file, const std::string& bytes) {
  // The temporary stream is destroyed at the end of the statement, so the bytes are written out
  // before the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Damage done to a storage file, each a way progress is lost, and what it leaves.
struct Damage {
  const char* why;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*apply)(const fs::path&);
  // kDamaged stands for a file or item table that cannot be used, kUnreadable for a sound file
  // whose profile does not read as one.
  Health leaves;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.why; }

// Flips one bit of the first byte of the profile text inside the file: SQLite
// keeps no checksum of its cells, so the file stays sound.
void flip_profile_byte(const fs::path& f) {
  std::string bytes = contents(f);
  // The text is searched in its stored UTF-16LE form. The store must have been closed before, or
  // the profile might still be in the log.
  const auto at = bytes.find(utf16le("{\"coins\""));
  ASSERT_NE(at, std::string::npos) << "the profile is in the main file";
  // "{" is 0x7b, so the flip makes it "z" (0x7a) and the text is no longer JSON.
  bytes[at] ^= 0x01;
  overwrite(f, bytes);
}

// Some tests pick entries by index: 0 for the file cut in half, 2 for the garbled header. New
// entries go at the end.
const Damage kDamages[] = {
    {"cut in half (a write that never finished)", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); },
     Health::kDamaged},
    {"cut to nothing (a full disk)", [](const fs::path& f) { fs::resize_file(f, 0); }, Health::kDamaged},
    {"header garbled",
     [](const fs::path& f) {
       std::string bytes = contents(f);
       // SQLite files open with a fixed text of 16 bytes. Without it the file is no longer taken
       // for a database.
       for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<char>(0xa5 ^ i);
       overwrite(f, bytes);
     },
     Health::kDamaged},
    {"a page garbled",
     [](const fs::path& f) {
       std::string bytes = contents(f);
       // With SQLite's default page size of 4096, this spoils the second page from its ninth byte
       // on and leaves the file header as it is. The size check keeps a shorter file in range.
       for (std::size_t i = 4096 + 8; i < 4096 + 200 && i < bytes.size(); ++i) bytes[i] = '\xff';
       overwrite(f, bytes);
     },
     Health::kDamaged},
    {"replaced by another file", [](const fs::path& f) { overwrite(f, "{\"coins\": 900}\n"); }, Health::kDamaged},
    {"the item table dropped (a sound file without the page's items)",
     [](const fs::path& f) { edit(f, "DROP TABLE ItemTable"); },
     Health::kDamaged},
    {"one byte of the profile text flipped (a sound file)", flip_profile_byte, Health::kUnreadable},
    {"the profile's last byte cut (an odd count of UTF-16 bytes)",
     [](const fs::path& f) {
       // For a blob, substr and length count bytes, so exactly one byte goes and half a unit is
       // left at the end.
       edit(f, "UPDATE ItemTable SET value = substr(value, 1, length(value) - 1) WHERE key = 'vexaSave'");
     },
     Health::kUnreadable},
    {"the profile replaced by a number (JSON, but no profile)",
     [](const fs::path& f) { edit(f, "UPDATE ItemTable SET value = X'34003200' WHERE key = 'vexaSave'"); },
     Health::kUnreadable},
};

// A scratch folder, removed afterwards.
class SaveCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-saves-XXXXXX").string();
    // mkdtemp writes the final name over the X's, which is why the pattern is a string that can be
    // changed.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    database = root / "LocalStorage" / std::string(kStorageFile);
    copies = root / std::string(kCopiesFolder);
    // Creates the storage folder alone. The copies' folder is left for keep_copy to make.
    fs::create_directories(database.parent_path());
  }
  void TearDown() override { fs::remove_all(root); }

  // Two good copies, "older" and then "newest", of the database.
  void keep_two_copies() {
    // The copies get the numbers 1 (kOlder) and 2 (kNewest), so the next file to be copied or set
    // aside gets 3.
    write_store(database, kOlder);
    ASSERT_TRUE(keep_copy(database, copies));
    write_store(database, kNewest);
    ASSERT_TRUE(keep_copy(database, copies));
  }

  // What a host that never exited cleanly leaves: a profile only in the log.
  void leave_a_log() {
    sqlite3* db = write_store(database, kOlder, true);
    // Without this setting the close below would fold the log into the main file and delete it,
    // and there would be no log left to test with.
    ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    put(db, R"({"coins":1})");
    sqlite3_close(db);
  }

  fs::path root, database, copies;
};

TEST(NamesOrigin, KnowsTheGamesOriginOnly) {
  EXPECT_TRUE(names_origin(kGameOrigin, "vexa", "localhost"));
  EXPECT_FALSE(names_origin(kGameOrigin, "https", "localhost")) << "another scheme";
  EXPECT_FALSE(names_origin(kGameOrigin.substr(0, 24), "vexa", "localhost")) << "a top-level origin alone";
  std::string framed = kGameOrigin.substr(0, 24) + kGameOrigin.substr(0, 24);
  // Each of the two origins in a record takes 24 bytes, with 5 bytes ahead of the scheme. Position
  // 24 + 5 is thus the scheme of the second origin, while the first still names the game.
  framed.replace(24 + 5, 4, "evil");
  EXPECT_FALSE(names_origin(framed, "vexa", "localhost")) << "another page framed in the game";
  EXPECT_FALSE(names_origin("", "vexa", "localhost")) << "an empty record";
}

// The search has to get past a plain file and a folder whose record breaks off early. LocalStorage
// is not created under the game's folder, so the path is put together from the origin found and
// not from an existing file.
TEST_F(SaveCopies, FindsTheGamesFolderAmongOthers) {
  const fs::path storage = root / "storage";
  fs::create_directories(storage / "top1" / "other");
  fs::create_directories(storage / "top2" / "game");
  overwrite(storage / "salt", "12345678");
  overwrite(storage / "top1" / "other" / "origin", std::string("\x05\x00\x00\x00\x01https", 10));
  overwrite(storage / "top2" / "game" / "origin", kGameOrigin);
  EXPECT_EQ(find_storage_file(storage, "vexa", "localhost"),
            storage / "top2" / "game" / "LocalStorage" / std::string(kStorageFile));
  EXPECT_EQ(find_storage_file(storage, "vexa", "elsewhere"), std::nullopt);
  EXPECT_EQ(find_storage_file(root / "absent", "vexa", "localhost"), std::nullopt) << "no storage folder yet";
}

TEST(CopyNames, OrderedByTheHostsNumberNeverTheClock) {
  // Padded to eight digits. A larger number simply gets longer, as 100000000 does below.
  EXPECT_EQ(copy_name(42), "localstorage-00000042.sqlite3");
  EXPECT_EQ(aside_name(Aside::kDamaged, "localstorage.sqlite3", 7), "damaged-00000007-localstorage.sqlite3");
  EXPECT_EQ(aside_name(Aside::kReplaced, "localstorage.sqlite3", 7), "replaced-00000007-localstorage.sqlite3");
  const std::vector<std::string> names = {
      "localstorage-20261218T221503123Z.sqlite3",
      // An earlier host's copy made with the clock 30 years ahead.
      "localstorage-20570101T000000000Z.sqlite3",
      copy_name(9),
      "localstorage-100000000.sqlite3",  // past the padding: still by number
      copy_name(10),
      "damaged-00000011-localstorage.sqlite3",
      "damaged-00000012-localstorage.sqlite3-wal",  // a log goes by its file's number
      copy_name(3) + "-wal",
      copy_name(3) + ".partial",
      pin_name(copy_name(9)),
      "localstorage-2026121xT221503123Z.sqlite3",
      "localstorage-.sqlite3",
      "localstorage-12a.sqlite3",
      "localstorage-1234567890123456789.sqlite3",  // more digits than any number of ours
  };
  EXPECT_EQ(copies_newest_first(names),
            (std::vector<std::string>{"localstorage-100000000.sqlite3", copy_name(10), copy_name(9),
                                      "localstorage-20570101T000000000Z.sqlite3",
                                      "localstorage-20261218T221503123Z.sqlite3"}))
      << "numbered copies first, newest first; the clock-named ones of earlier hosts after them";
  // The highest number in use is 100000000, so 1 is added to that. The name with 19 digits and the
  // names made from a time do not count.
  EXPECT_EQ(next_sequence(names), 100000001u);
  // Reusing 11 or less could give a new file the number of one already set aside.
  EXPECT_EQ(next_sequence(std::vector<std::string>{"damaged-00000011-localstorage.sqlite3", copy_name(3)}), 12u)
      << "a file set aside holds its number too";
  EXPECT_EQ(next_sequence(std::vector<std::string>{"localstorage-20570101T000000000Z.sqlite3",
                                                   "damaged-20261218T221503123Z-localstorage.sqlite3"}),
            1u)
      << "a time is no number";
  EXPECT_EQ(pinned_copy(names), copy_name(9));
  EXPECT_EQ(pinned_copy(std::vector<std::string>{pin_name("other"), copy_name(1)}), std::nullopt)
      << "a marker naming no copy pins nothing";
}

struct Leftover {
  std::string name;
  bool leftover;
  const char* why;
};
void PrintTo(const Leftover& l, std::ostream* os) { *os << l.why; }
class Leftovers : public ::testing::TestWithParam<Leftover> {};

// The name must end in ".partial" or ".partial-journal" with a file name before it. The engine's
// "-wal" and "-journal" files must not match, since they can hold changes that the main file still
// needs.
TEST_P(Leftovers, OnlyWhatAnInterruptedCopyLeaves) {
  EXPECT_EQ(is_leftover(GetParam().name), GetParam().leftover) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Leftovers,
    ::testing::Values(Leftover{copy_name(4) + ".partial", true, "a copy cut short at exit"},
                      Leftover{copy_name(4) + ".partial-journal", true, "SQLite's journal of it"},
                      Leftover{"localstorage.sqlite3.partial", true, "a restore cut short at start"},
                      Leftover{"damaged-00000004-localstorage.sqlite3.partial", true,
                               "a damaged file's copy to another file system cut short"},
                      Leftover{copy_name(4), false, "a copy"},
                      Leftover{"localstorage.sqlite3-wal", false, "the engine's own log"},
                      Leftover{"localstorage.sqlite3-journal", false, "the engine's own journal"},
                      Leftover{".partial", false, "no file's partial"}));

struct Rotation {
  // Must already be sorted as copies_newest_first returns it; the first two entries are the ones
  // that stay.
  std::vector<std::string> newest_first;
  std::optional<std::string> pinned;
  std::vector<std::string> out;
  const char* why;
};
void PrintTo(const Rotation& r, std::ostream* os) { *os << r.why; }
class Rotations : public ::testing::TestWithParam<Rotation> {};

// The pinned copy stays in addition to the two newest. From 5, 4, 3, 2 with 2 pinned, 5 and 4 stay
// for their age and 2 for its pin, so 3 alone goes. When 4 is pinned it is among the newest
// already, and no third copy is kept.
TEST_P(Rotations, KeepTheNewestAndThePinned) {
  const Rotation& r = GetParam();
  EXPECT_EQ(rotated_out(r.newest_first, r.pinned), r.out) << r.why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rotations,
    ::testing::Values(
        Rotation{{copy_name(5), copy_name(4), copy_name(3), copy_name(2)}, std::nullopt, {copy_name(3), copy_name(2)},
                 "the two newest stay"},
        Rotation{{copy_name(5), copy_name(4)}, std::nullopt, {}, "two are not too many"},
        Rotation{{copy_name(5), copy_name(4), copy_name(3), copy_name(2)},
                 copy_name(2),
                 {copy_name(3)},
                 "the copy a failed restore pinned stays through later exits"},
        Rotation{{copy_name(5), copy_name(4), copy_name(3)}, copy_name(4), {copy_name(3)},
                 "a pinned copy among the newest changes nothing"},
        Rotation{{copy_name(1), "localstorage-20570101T000000000Z.sqlite3", "localstorage-20261218T221503123Z.sqlite3"},
                 std::nullopt,
                 {"localstorage-20261218T221503123Z.sqlite3"},
                 "an earlier host's copies go in their turn, the clock ahead or not"}));

// Joins the scratch folder of SaveCopies with a Damage as parameter. The trailing underscore keeps
// the class apart from the Health type that its test uses.
class Health_ : public SaveCopies, public ::testing::WithParamInterface<Damage> {};

TEST_P(Health_, SQLitesCheckAndThePagesReading) {
  write_store(database, kNewest);
  GetParam().apply(database);
  EXPECT_EQ(health(database), GetParam().leaves) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Damages, Health_, ::testing::ValuesIn(kDamages));

TEST_F(SaveCopies, SoundFiles) {
  write_store(database, kNewest);
  EXPECT_EQ(health(database), Health::kSound);
  EXPECT_EQ(health(root / "absent.sqlite3"), Health::kDamaged) << "no file";
  edit(database, "DELETE FROM ItemTable");
  EXPECT_EQ(health(database), Health::kSound) << "no profile stored yet, or reset: nothing to lose";
}

TEST_F(SaveCopies, ACopyHoldsWhatTheLogHolds) {
  // The connection stays open until the copy is made. Closing it earlier would empty the log, and
  // the test would pass even if keep_copy read the main file alone.
  sqlite3* open = write_store(database, kNewest, true);
  ASSERT_GT(fs::file_size(fs::path(database.string() + "-wal")), 0u) << "the item is still in the log";
  EXPECT_TRUE(keep_copy(database, copies));
  sqlite3_close(open);
  const fs::path copy = copies / copy_name(1);
  EXPECT_FALSE(fs::exists(copy.string() + "-wal")) << "the copy is one file";
  EXPECT_FALSE(fs::exists(copy.string() + ".partial"));
  // Shows that the copy was made with the log applied, as the main file's bytes alone would lack
  // the profile.
  EXPECT_EQ(read_store(copy), kNewest);
}

TEST_F(SaveCopies, KeepsTheLastTwoSoundCopies) {
  // Four exits take the numbers 1 to 4, and the last profile, with 3 coins, is in copy 4. Rotation
  // leaves 3 and 4.
  for (int i = 0; i < 4; ++i) {
    write_store(database, "{\"coins\":" + std::to_string(i) + "}");
    EXPECT_TRUE(keep_copy(database, copies));
  }
  for (const Damage& damage : kDamages) {
    // Each round starts from a new file, as SQLite could not write to the one garbled in the round
    // before.
    fs::remove(database);
    write_store(database, kNewest);
    damage.apply(database);
    EXPECT_FALSE(keep_copy(database, copies)) << damage.why << ": no copy of an unsound file";
  }
  // The refused copies have left no file behind and have pushed out neither of the sound ones.
  EXPECT_EQ(names_in(copies), (std::vector<std::string>{copy_name(3), copy_name(4), kNote}));
  EXPECT_EQ(read_store(copies / copy_name(4)), "{\"coins\":3}");
}

TEST_F(SaveCopies, NotesWhereTheStorageFileLies) {
  EXPECT_EQ(noted_storage_file(copies), std::nullopt) << "no copy yet";
  write_store(database, kNewest);
  ASSERT_TRUE(keep_copy(database, copies));
  EXPECT_EQ(noted_storage_file(copies), database);
  // Absolute paths, paths with ".." in them and an empty note are all turned down, so a changed
  // note cannot lead the host to a file elsewhere.
  for (const char* note : {"../elsewhere/localstorage.sqlite3", "/etc/passwd", "LocalStorage/../../x", ""}) {
    overwrite(copies / kNote, note);
    EXPECT_EQ(noted_storage_file(copies), std::nullopt) << "a note pointing outside: " << note;
  }
}

class Restore : public SaveCopies, public ::testing::WithParamInterface<Damage> {};

TEST_P(Restore, ADamagedFileGivesWayToTheNewestSoundCopy) {
  keep_two_copies();
  // This profile is in no copy, so finding kNewest afterwards proves that copy 2 was put back.
  write_store(database, R"({"coins":1})");
  GetParam().apply(database);
  // Read before recover, which moves the file away.
  const std::string damaged = contents(database);
  // The kUnreadable damages are restored as well, because a sound copy exists. Without one such a
  // file is left in place, as RecoveryWithoutASoundCopy shows.
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_EQ(read_store(database), kNewest);
  EXPECT_EQ(contents(copies / aside_name(Aside::kDamaged, kStorageFile, 3)), damaged) << "the damaged file is kept";
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kSound) << "the restored file stays";
}

INSTANTIATE_TEST_SUITE_P(Damages, Restore, ::testing::ValuesIn(kDamages));

class UnsoundCopy : public SaveCopies, public ::testing::WithParamInterface<Damage> {};

TEST_P(UnsoundCopy, IsPassedOverForTheOlderSoundOne) {
  keep_two_copies();
  // Copy 2 would be the first choice. With it spoiled, recover has to check a copy before using it
  // and go on to number 1, which holds kOlder.
  GetParam().apply(copies / copy_name(2));
  kDamages[0].apply(database);
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_EQ(read_store(database), kOlder);
}

INSTANTIATE_TEST_SUITE_P(Damages, UnsoundCopy, ::testing::ValuesIn(kDamages));

TEST_F(SaveCopies, TheLogOfADamagedFileGoesWithIt) {
  keep_two_copies();
  // Stops the test if the helper failed, since without a log the checks below would mean nothing.
  ASSERT_NO_FATAL_FAILURE(leave_a_log());
  const fs::path log = database.string() + "-wal";
  ASSERT_GT(fs::file_size(log), 0u);
  // Garbles the header of the main file and leaves the log beside it untouched.
  kDamages[2].apply(database);
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_FALSE(fs::exists(log)) << "the damaged file's log would be read into the copy";
  EXPECT_EQ(read_store(database), kNewest);
  const fs::path aside = copies / aside_name(Aside::kDamaged, kStorageFile, 3);
  EXPECT_GT(fs::file_size(aside.string() + "-wal"), 0u) << "the log is kept with its file";
}

// Keeping the log is given up before the restored profile is: when it cannot be moved it has to
// go, because SQLite applies a log that it finds next to a database of that name.
TEST_F(SaveCopies, ALogThatCannotBeMovedIsNotLeftBesideTheRestoredFile) {
  keep_two_copies();
  ASSERT_NO_FATAL_FAILURE(leave_a_log());
  ASSERT_GT(fs::file_size(database.string() + "-wal"), 0u);
  kDamages[2].apply(database);
  // A folder where the log would go: the move fails.
  fs::create_directories(copies / (aside_name(Aside::kDamaged, kStorageFile, 3) + "-wal") / "in-the-way");
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_FALSE(fs::exists(database.string() + "-wal")) << "a stray log would be read into the restored file";
  EXPECT_EQ(read_store(database), kNewest);
}

TEST_F(SaveCopies, RecoveryWithoutASoundCopy) {
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kNoFile) << "the first launch";
  write_store(database, kNewest);
  ASSERT_TRUE(keep_copy(database, copies));
  // Half of the first page at SQLite's default page size, so the copy cannot be used.
  fs::resize_file(copies / copy_name(1), 2048);
  write_store(database, R"({"coins":1})");
  // The damaged file takes number 2, as the spoiled copy still holds number 1.
  fs::resize_file(database, 0);
  const Recovery lost = recover(database, copies);
  EXPECT_EQ(lost.outcome, Outcome::kNoCopy) << "the only copy is damaged too";
  EXPECT_NE(player_reason(lost), "") << "the player is told";
  EXPECT_FALSE(fs::exists(database)) << "the page starts afresh";
  EXPECT_TRUE(fs::exists(copies / aside_name(Aside::kDamaged, kStorageFile, 2)))
      << "and the next save cannot overwrite what was there";

  write_store(database, kNewest);
  flip_profile_byte(database);
  const std::string unreadable = contents(database);
  // A sound file with a profile that does not read is treated differently from a damaged one when
  // no copy helps: it is neither moved nor replaced, and the host leaves telling the player to the
  // page.
  const Recovery left = recover(database, copies);
  EXPECT_EQ(left.outcome, Outcome::kUnreadable);
  EXPECT_EQ(player_reason(left), "") << "the page tells of a profile it keeps";
  EXPECT_EQ(contents(database), unreadable) << "a sound file stays, for the page to keep its text";
}

TEST_F(SaveCopies, LeftoversOfAnInterruptedCopyGoAtStart) {
  keep_two_copies();
  // Covers both places where an interrupted copy can leave files, the copies' folder and the
  // folder of the storage file.
  const std::vector<fs::path> leftovers = {
      copies / (copy_name(3) + ".partial"), copies / (copy_name(3) + ".partial-journal"),
      database.string() + ".partial", database.string() + ".partial-journal"};
  for (const fs::path& file : leftovers) overwrite(file, std::string(100000, 'x'));
  // The storage file is sound, so the clearing must happen even when there is nothing to restore.
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kSound);
  for (const fs::path& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(names_in(copies), (std::vector<std::string>{copy_name(1), copy_name(2), kNote}));
}

// Small file systems mounted for one test (the tests run as root), and gone
// after it whatever happens: the disk holding the storage and its copies, and
// a second one for the copies alone.
class OnSmallDisks : public SaveCopies {
 protected:
  void SetUp() override {
    // The base class comes first because the mount point lies in its scratch folder. The two paths
    // are then set anew, to lie on the small disk.
    SaveCopies::SetUp();
    disk = root / "disk";
    ASSERT_NO_FATAL_FAILURE(mount_small(disk));
    database = disk / "LocalStorage" / std::string(kStorageFile);
    copies = disk / std::string(kCopiesFolder);
    fs::create_directories(database.parent_path());
  }
  void TearDown() override {
    // Newest first, since a bind mount lies on top of the disk mounted before it, and before the
    // base class deletes the folder tree. MNT_DETACH takes a mount away even while it is in use.
    for (auto at = mounts.rbegin(); at != mounts.rend(); ++at) umount2(at->c_str(), MNT_DETACH);
    SaveCopies::TearDown();
  }

  void mount_small(const fs::path& at) {
    fs::create_directories(at);
    // One mebibyte holds the small stores of these tests and is quickly filled.
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) {
      // The skip leaves this helper alone, but gtest does not run the body of a test that was
      // skipped during SetUp.
      GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno) << "); run as root";
    }
    mounts.push_back(at);
  }

  // Remounts `folder` read-only through a bind mount of its own.
  void read_only(const fs::path& folder) {
    // The folder first becomes a mount of its own. The second call can then make just that mount
    // read-only, while the rest of the same disk stays writable.
    ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    // Noted before the remount, so that TearDown undoes the bind even if the remount fails.
    mounts.push_back(folder);
    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
  }

  // Fills the file system holding `folder` to its last byte.
  static void fill(const fs::path& folder) {
    std::ofstream out(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // The flush after each block matters: without it the stream's buffer could hide that the disk
    // is full. The first write that fails ends the loop.
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

  fs::path disk;
  std::vector<fs::path> mounts;
};

// Follows the numbers through a whole story. Copies 1 and 2 exist, the damaged file is set aside
// as 3, the two later exits add 4 and 5, and the file replaced at the end becomes 6.
TEST_F(OnSmallDisks, AFullDiskLeavesEveryCopyAndOwesTheRestore) {
  keep_two_copies();
  kDamages[0].apply(database);
  const std::string damaged = contents(database);
  // Filled after the damage, so that the shortage meets recover alone. Setting the damaged file
  // aside still works, as both folders are on one disk and a move there copies no data.
  fill(disk);
  const Recovery full = recover(database, copies);
  EXPECT_EQ(full.outcome, Outcome::kNotRestored);
  EXPECT_EQ(full.refusal, Write::kNoSpace);
  EXPECT_NE(player_reason(full), "") << "the player is told";
  EXPECT_EQ(read_store(copies / copy_name(2)), kNewest) << "the copy is where it was";
  EXPECT_EQ(contents(copies / aside_name(Aside::kDamaged, kStorageFile, 3)), damaged)
      << "the damaged file is kept out of the engine's way, which would delete it";
  EXPECT_FALSE(fs::exists(database.string() + ".partial"));

  // Space is back; the page started afresh and two clean exits follow.
  fs::remove(disk / "filler");
  // By age alone, copies 4 and 5 would have pushed out number 2, the one still to be restored.
  for (int exit = 0; exit < 2; ++exit) {
    write_store(database, R"({"coins":250})");
    ASSERT_TRUE(keep_copy(database, copies));
  }
  EXPECT_EQ(read_store(copies / copy_name(2)), kNewest) << "rotation keeps the pinned copy";
  // The storage file is sound by now. It is the pin that makes recover replace it, and the next
  // call shows that the pin is gone afterwards.
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored) << "the owed restore is made";
  EXPECT_EQ(read_store(database), kNewest);
  EXPECT_EQ(read_store(copies / aside_name(Aside::kReplaced, kStorageFile, 6)), R"({"coins":250})")
      << "what was played meanwhile is kept";
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kSound) << "once restored, nothing more is owed";
}

TEST_F(OnSmallDisks, AReadOnlyFolderLeavesEverythingInPlace) {
  keep_two_copies();
  kDamages[0].apply(database);
  const std::string damaged = contents(database);
  // Set after the damage is done. The copies' folder stays writable, which lets recover mark copy
  // 2 for a later start although it can neither move nor replace the storage file.
  read_only(database.parent_path());
  const Recovery refused = recover(database, copies);
  EXPECT_EQ(refused.outcome, Outcome::kNotRestored);
  EXPECT_EQ(refused.refusal, Write::kReadOnly);
  EXPECT_EQ(contents(database), damaged);
  EXPECT_EQ(read_store(copies / copy_name(2)), kNewest);
  EXPECT_EQ(pinned_copy(names_in(copies)), copy_name(2)) << "the restore is owed";
}

TEST_F(OnSmallDisks, CopiesOnAnotherFileSystem) {
  // The copies' folder on a disk of its own: a rename there fails with EXDEV.
  copies = root / "copies-disk";
  // Mounted before the first copy is made, so that the copies are on this disk from the start.
  ASSERT_NO_FATAL_FAILURE(mount_small(copies));
  keep_two_copies();
  kDamages[0].apply(database);
  const std::string damaged = contents(database);
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_EQ(read_store(database), kNewest);
  // A rename cannot cross file systems, so the bytes had to be copied to get here under number 3.
  EXPECT_EQ(contents(copies / aside_name(Aside::kDamaged, kStorageFile, 3)), damaged) << "copied across";

  // That disk full: the damaged file cannot be copied across, so it stays beside itself.
  kDamages[0].apply(database);
  const std::string again = contents(database);
  // Fills the copies' disk alone. The disk of the storage file still has room, so the restore
  // itself can succeed.
  fill(copies);
  EXPECT_EQ(recover(database, copies).outcome, Outcome::kRestored);
  EXPECT_EQ(read_store(database), kNewest);
  // Number 4 follows the file set aside before, even though this one ends up in the storage
  // folder.
  EXPECT_EQ(contents(database.parent_path() / aside_name(Aside::kDamaged, kStorageFile, 4)), again);
  // The attempt that ran out of space must not leave a half-written file behind.
  EXPECT_FALSE(fs::exists(copies / (aside_name(Aside::kDamaged, kStorageFile, 4) + ".partial")));
}

}  // namespace
}  // namespace vexa::saves
