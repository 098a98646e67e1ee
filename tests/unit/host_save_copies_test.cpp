/*
 * Exercises finding, copying and restoring the game's local storage, using real SQLite files in a
 * scratch folder. keep_copy writes a timed copy of a sound database and drops old ones; recover
 * checks the database and, if it is damaged, moves it aside and puts the newest sound copy in its
 * place. Times are passed in as offsets from kWhen, so file names are predictable, and each new
 * copy or recovery in a test needs a later time. write_store, read_store and kDamages supply the
 * states to test.
 */
#include "host/save_copies.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa::saves {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 2026-12-18 22:15:03.123 UTC.
const auto kWhen = std::chrono::system_clock::time_point(1797632103123ms);

// The game's origin file as WebKitGTK 2.50 wrote it.
const std::string kGameOrigin("\x04\x00\x00\x00\x01vexa\x09\x00\x00\x00\x01localhost\x00"
                              "\x04\x00\x00\x00\x01vexa\x09\x00\x00\x00\x01localhost\x00",
                              48);

// A scratch folder, removed afterwards.
class SaveCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "vexa-saves-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    database = root / "LocalStorage" / std::string(kStorageFile);
    copies = root / std::string(kCopiesFolder);
    // Only the database's folder is made. The copies folder is left out, so keep_copy has to
    // create it.
    fs::create_directories(database.parent_path());
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, database, copies;
};

// A failed ASSERT returns from run alone, and the caller carries on. ASSERT also needs a function
// returning void, which is why write_store below uses EXPECT.
void run(sqlite3* db, const std::string& sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// A storage file as the engine keeps it: write-ahead log on, one item. With
// `keep_open`, the connection stays open so the item is still in the log.
sqlite3* write_store(const fs::path& file, const std::string& value, bool keep_open = false) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  run(db, "PRAGMA journal_mode=WAL");
  run(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL)");
  // The table replaces a row with the same key, so calling write_store again on one file changes
  // the item instead of failing. The value is pasted into the SQL and must not contain a single
  // quote.
  run(db, "INSERT INTO ItemTable VALUES ('vexaSave', '" + value + "')");
  // The caller now owns the connection and has to close it.
  if (keep_open) return db;
  // Closing the last connection moves the log into the main file and removes the log, so the item
  // is then in the database file itself.
  sqlite3_close(db);
  return nullptr;
}

// The stored item, or "" when it cannot be read.
std::string read_store(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = 'vexaSave'", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into
      // value first.
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // Does nothing for a null statement, so a failed prepare needs no branch. It has to come
    // before the close, which refuses while a statement is open.
    sqlite3_finalize(statement);
  }
  // SQLite usually hands out a handle even when opening fails, so the close is outside the if.
  sqlite3_close(db);
  return value;
}

// Gives "" for a file that cannot be opened.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void overwrite(const fs::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before the function returns.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Damage done to a storage file, each a way files are lost.
struct Damage {
  const char* why;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*apply)(const fs::path&);
};

// The order matters: TheLogOfADamagedFileGoesWithIt picks the garbled header by its index, 2.
const Damage kDamages[] = {
    {"cut in half (a write that never finished)",
     [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
    {"cut to nothing (a full disk)", [](const fs::path& f) { fs::resize_file(f, 0); }},
    {"header garbled", [](const fs::path& f) {
       std::string bytes = contents(f);
       // Overwrites the 16 bytes by which SQLite recognises its files. The file must be at least
       // that long.
       for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<char>(0xa5 ^ i);
       overwrite(f, bytes);
     }},
    {"a page garbled", [](const fs::path& f) {
       std::string bytes = contents(f);
       // With SQLite's default page size of 4096 this hits bytes 8 to 199 of the second page and
       // leaves the header in the first page whole, so the damage shows only when the content is
       // checked.
       for (std::size_t i = 4096 + 8; i < 4096 + 200 && i < bytes.size(); ++i) bytes[i] = '\xff';
       overwrite(f, bytes);
     }},
    {"replaced by another file", [](const fs::path& f) { overwrite(f, "{\"coins\": 900}\n"); }},
};

TEST(NamesOrigin, KnowsTheGamesOriginOnly) {
  EXPECT_TRUE(names_origin(kGameOrigin, "vexa", "localhost"));
  EXPECT_FALSE(names_origin(kGameOrigin, "https", "localhost")) << "another scheme";
  EXPECT_FALSE(names_origin(kGameOrigin.substr(0, 24), "vexa", "localhost")) << "a top-level origin alone";
  // The record is two halves of 24 bytes. Offset 29 is the word "vexa" in the second half, and
  // "evil" has the same length, so nothing else shifts.
  std::string framed = kGameOrigin.substr(0, 24) + kGameOrigin.substr(0, 24);
  framed.replace(24 + 5, 4, "evil");
  EXPECT_FALSE(names_origin(framed, "vexa", "localhost")) << "another page framed in the game";
  EXPECT_FALSE(names_origin("", "vexa", "localhost")) << "an empty record";
}

// Origin files lie two folders below storage, and the plain file "salt" beside those folders must
// not disturb the search. No LocalStorage folder is made here, so the path returned need not exist
// yet.
TEST_F(SaveCopies, FindsTheGamesFolderAmongOthers) {
  const fs::path storage = root / "storage";
  fs::create_directories(storage / "top1" / "other");
  fs::create_directories(storage / "top2" / "game");
  overwrite(storage / "salt", "12345678");
  // The length is given because the text contains NUL bytes, at which a plain literal would end.
  overwrite(storage / "top1" / "other" / "origin", std::string("\x05\x00\x00\x00\x01https", 10));
  overwrite(storage / "top2" / "game" / "origin", kGameOrigin);
  EXPECT_EQ(find_storage_file(storage, "vexa", "localhost"),
            storage / "top2" / "game" / "LocalStorage" / std::string(kStorageFile));
  EXPECT_EQ(find_storage_file(storage, "vexa", "elsewhere"), std::nullopt);
  EXPECT_EQ(find_storage_file(root / "absent", "vexa", "localhost"), std::nullopt) << "no storage folder yet";
}

TEST(CopyNames, SortAsTheyWereMade) {
  EXPECT_EQ(copy_name(kWhen), "localstorage-20261218T221503123Z.sqlite3");
  // 123 ms plus 877 ms carries into the next second. Fixed-width fields make text order the same
  // as time order.
  EXPECT_EQ(copy_name(kWhen + 877ms), "localstorage-20261218T221504000Z.sqlite3");
  EXPECT_EQ(damaged_name("localstorage.sqlite3", kWhen), "damaged-20261218T221503123Z-localstorage.sqlite3");
  // Only names of the exact copy form may count. The damaged file, the log, the partial copy and
  // the date with an "x" are left out, and three of the seven names remain.
  const std::vector<std::string> names = {
      copy_name(kWhen),
      copy_name(kWhen + 24h),
      "damaged-20261218T221503123Z-localstorage.sqlite3",
      copy_name(kWhen + 1ms) + "-wal",
      copy_name(kWhen) + ".partial",
      "localstorage-2026121xT221503123Z.sqlite3",
      copy_name(kWhen - 1ms),
  };
  EXPECT_EQ(copies_newest_first(names),
            (std::vector<std::string>{copy_name(kWhen + 24h), copy_name(kWhen), copy_name(kWhen - 1ms)}));
}

TEST_F(SaveCopies, SoundIsSQLitesOwnVerdict) {
  write_store(database, "{\"coins\":900}");
  EXPECT_TRUE(sound(database));
  EXPECT_FALSE(sound(root / "absent.sqlite3")) << "no file";
  // The row cut to nothing is a special case: SQLite opens an empty file as an empty database, so
  // being able to open it is not enough to call it sound.
  for (const Damage& damage : kDamages) {
    const fs::path file = root / "damaged.sqlite3";
    fs::copy_file(database, file, fs::copy_options::overwrite_existing);
    damage.apply(file);
    EXPECT_FALSE(sound(file)) << damage.why;
    fs::remove(file);
  }
}

TEST_F(SaveCopies, ACopyHoldsWhatTheLogHolds) {
  sqlite3* open = write_store(database, "{\"coins\":1234}", true);
  // Confirms the setup: if the log were empty, copying the main file's bytes alone would pass this
  // test as well.
  ASSERT_GT(fs::file_size(fs::path(database.string() + "-wal")), 0u) << "the item is still in the log";
  EXPECT_TRUE(keep_copy(database, copies, kWhen));
  sqlite3_close(open);
  const fs::path copy = copies / copy_name(kWhen);
  EXPECT_FALSE(fs::exists(copy.string() + "-wal")) << "the copy is one file";
  EXPECT_FALSE(fs::exists(copy.string() + ".partial"));
  EXPECT_EQ(read_store(copy), "{\"coins\":1234}");
}

TEST_F(SaveCopies, KeepsTheLastTwoGoodCopies) {
  for (int i = 0; i < 4; ++i) {
    // Saves 0 to 3 are copied one second apart, and the two oldest copies must be gone at the end.
    write_store(database, "save " + std::to_string(i));
    EXPECT_TRUE(keep_copy(database, copies, kWhen + i * 1s));
  }
  fs::resize_file(database, 100);
  // A refused copy must also leave the good ones alone, which the list below confirms.
  EXPECT_FALSE(keep_copy(database, copies, kWhen + 10s)) << "a damaged file is no good copy";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(copies)) left.push_back(entry.path().filename().string());
  // A directory is listed in no particular order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{copy_name(kWhen + 2s), copy_name(kWhen + 3s)}));
  EXPECT_EQ(read_store(copies / copy_name(kWhen + 3s)), "save 3");
}

// Two good copies, "older" and then "newest", of the database.
void keep_two_copies(const fs::path& database, const fs::path& copies) {
  // The second write changes the same database, so the copies differ only in the item they hold.
  write_store(database, "older");
  ASSERT_TRUE(keep_copy(database, copies, kWhen));
  write_store(database, "newest");
  ASSERT_TRUE(keep_copy(database, copies, kWhen + 1s));
}

TEST_F(SaveCopies, ADamagedFileGivesWayToTheNewestGoodCopy) {
  for (const Damage& damage : kDamages) {
    // Each round starts with fresh copies, while the database is the one restored in the round
    // before.
    fs::remove_all(copies);
    keep_two_copies(database, copies);
    // Written after the last copy, so this value is lost and "newest" must come back.
    write_store(database, "unsaved");
    damage.apply(database);
    EXPECT_EQ(recover(database, copies, kWhen + 2s), Recovery::kRestored) << damage.why;
    EXPECT_EQ(read_store(database), "newest") << damage.why;
    EXPECT_TRUE(fs::exists(copies / damaged_name(std::string(kStorageFile), kWhen + 2s)))
        << damage.why << ": the damaged file is kept";
    EXPECT_EQ(recover(database, copies, kWhen + 3s), Recovery::kSound) << damage.why << ": the restored file stays";
  }
}

TEST_F(SaveCopies, TheLogOfADamagedFileGoesWithIt) {
  keep_two_copies(database, copies);
  // What a host that never exited cleanly leaves: an item only in the log.
  sqlite3* db = write_store(database, "older", true);
  // Stops the close below from moving the log into the main file, so the log stays on disk as it
  // would after a crash.
  ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  run(db, "INSERT INTO ItemTable VALUES ('vexaSave', 'unsaved')");
  sqlite3_close(db);
  const fs::path log = database.string() + "-wal";
  ASSERT_GT(fs::file_size(log), 0u);
  kDamages[2].apply(database);
  EXPECT_EQ(recover(database, copies, kWhen + 2s), Recovery::kRestored);
  EXPECT_FALSE(fs::exists(log)) << "the damaged file's log would be read into the copy";
  EXPECT_EQ(read_store(database), "newest");
  const fs::path aside = copies / damaged_name(std::string(kStorageFile), kWhen + 2s);
  EXPECT_GT(fs::file_size(aside.string() + "-wal"), 0u) << "the log is kept with its file";
}

TEST_F(SaveCopies, RecoveryWithoutAGoodCopy) {
  // A missing database is not damage, so nothing is restored.
  EXPECT_EQ(recover(database, copies, kWhen), Recovery::kNoFile) << "the first launch";
  write_store(database, "newest");
  ASSERT_TRUE(keep_copy(database, copies, kWhen));
  // Cuts the copy to less than one default page, so recover has to check a copy before using it.
  fs::resize_file(copies / copy_name(kWhen), 2048);
  write_store(database, "lost");
  fs::resize_file(database, 0);
  // Without a sound copy the damaged file is still moved aside, and nothing takes its place.
  EXPECT_EQ(recover(database, copies, kWhen + 1s), Recovery::kNoCopy) << "the only copy is damaged too";
  EXPECT_FALSE(fs::exists(database)) << "the page starts afresh";
  EXPECT_TRUE(fs::exists(copies / damaged_name(std::string(kStorageFile), kWhen + 1s)))
      << "and the next save cannot overwrite what was there";
}

}  // namespace
}  // namespace vexa::saves
