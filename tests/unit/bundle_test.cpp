/*
 * Checks how a requested path is matched to an entry of the asset tree, and that the tree built
 * into the program holds what the product asks for. The lookup tests give find_entry, find_file
 * and same_path different spellings of a path and compare the entry found, mostly in the built-in
 * tree and once in a small tree made here. The bundle tests walk bundle_root through children and
 * compare what they collect with the list inside the worker script, so a file missing from that
 * list fails.
 */
#include "asset/bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexa {
namespace {

struct LookupCase {
  std::string_view path;
  const char* expected;  // the entry's stored path, or nullptr for no entry
  std::string_view why;
};

// Paths are compared as lists of components. "assets/./hero.png" and "assets//hero.png" both
// reduce to assets, hero.png and match, while "./index.html" keeps its leading "." as a first
// component and so matches nothing. Bytes are not folded or decoded in any other way.
const LookupCase kLookups[] = {
    {"index.html", "index.html", "plain file at the root"},
    {"assets/hero.png", "assets/hero.png", "file below a directory"},
    {"assets/vexa-raptor.png", "assets/vexa-raptor.png", "the runner sprite"},
    {"assets//hero.png", "assets/hero.png", "repeated separators are empty components"},
    {"assets/./hero.png", "assets/hero.png", "inner \".\" is dropped"},
    {"assets\\hero.png", "assets/hero.png", "backslash separates too"},
    {"index.html/", "index.html", "trailing separator"},
    {"index.html/.", "index.html", "trailing \".\""},
    {"assets", "assets", "the directory itself is an entry"},
    {"assets/", "assets", "directory with trailing separator"},
    {"hero.png", nullptr, "bare file name of a nested file"},
    {"assets/HERO.png", nullptr, "case differs"},
    {"Index.html", nullptr, "case differs"},
    {"./index.html", nullptr, "a leading \".\" stays a component"},
    {"../index.html", nullptr, "\"..\" is never resolved"},
    {"assets/../index.html", nullptr, "\"..\" is never resolved"},
    {"\\index.html", nullptr, "root prefix"},
    {"/index.html", nullptr, "root prefix"},
    {"C:index.html", nullptr, "drive prefix"},
    {"c:/index.html", nullptr, "drive prefix"},
    {"index%2Ehtml", nullptr, "no percent-decoding"},
    {"", nullptr, "empty path"},
    {"/", nullptr, "root alone"},
    {".", nullptr, "current directory alone"},
    {std::string_view("index.html\0", 11), nullptr, "embedded NUL is an ordinary byte"},
};

TEST(FindEntry, FollowsThePathComparison) {
  for (const auto& c : kLookups) {
    const AssetEntry* entry = find_entry(c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.why << ": " << c.path;
    } else {
      // ASSERT, because the next line reads through the pointer. A failure here ends the test, so
      // later rows are not tried.
      ASSERT_NE(entry, nullptr) << c.why << ": " << c.path;
      // The stored spelling is expected, not the one asked for: "assets\\hero.png" gives
      // "assets/hero.png".
      EXPECT_EQ(entry->path, c.expected) << c.why;
    }
  }
}

TEST(FindEntry, LongPathsCompareLikeShortOnes) {
  std::string padded = "assets";
  // Adds 800 bytes that all drop out again. The finished path has 6 + 800 + 10 = 816 bytes but
  // still only two components.
  for (int i = 0; i < 400; ++i) padded += "/.";
  padded += "//hero.png";
  ASSERT_NE(find_file(padded), nullptr) << "dropped components do not count towards length";
  EXPECT_EQ(find_file(padded)->path, "assets/hero.png");
  EXPECT_EQ(find_entry(std::string(2000, 'x')), nullptr) << "too long for any entry";
  // Ends in a real file's name after a component of 700 bytes, so a match on the tail alone would
  // show here.
  EXPECT_EQ(find_entry(std::string(700, 'i') + "/index.html"), nullptr);
}

// A tree whose deepest file's path is exactly kMaxAssetPath long, as the
// generator still allows.
const std::string kLongestPath = "d/" + std::string(kMaxAssetPath - 2, 'f');
// Built from kLongestPath, and globals of one file are initialised in order of declaration, so the
// string must stay above this array and this array above kLongestRoot.
const AssetEntry kLongestChildren[] = {{AssetKind::File, kLongestPath, "x", 1}};
const AssetEntry kLongestRoot[] = {{AssetKind::Directory, "d", kLongestChildren, 1}};

TEST(FindFile, FindsAPathOfExactlyTheLongestLength) {
  ASSERT_EQ(kLongestPath.size(), kMaxAssetPath);
  const AssetEntry* found = find_file(kLongestRoot, kLongestPath);
  ASSERT_NE(found, nullptr) << "a path at the limit";
  EXPECT_EQ(found->path, kLongestPath);
  // This spelling is 4 bytes over the limit, three from "/./" and one from the last "/". It must
  // lead to the very same entry, so pointers are compared.
  EXPECT_EQ(find_file(kLongestRoot, "d//./" + kLongestPath.substr(2) + "/"), found) << "dropped components do not count";
  EXPECT_EQ(find_file(kLongestRoot, kLongestPath + "f"), nullptr) << "one byte past the limit";
}

// find_entry does find "assets", which shows that find_file refuses it for its kind and not for a
// failed match.
TEST(FindFile, GivesFilesOnly) {
  EXPECT_EQ(find_file("assets"), nullptr);
  EXPECT_EQ(find_file("assets/"), nullptr);
  ASSERT_NE(find_entry("assets"), nullptr);
  EXPECT_EQ(find_entry("assets")->kind, AssetKind::Directory);
  ASSERT_NE(find_file("assets/hero.png"), nullptr);
  EXPECT_EQ(find_file("nothing.txt"), nullptr);
}

TEST(FindFile, HandsOutViewsOfOneStoredCopy) {
  const AssetEntry* a = find_file("index.html");
  const AssetEntry* b = find_file("./index.html/.");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  const AssetEntry* c = find_file("index.html//");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(a, c);
  // Compares addresses, not bytes, so handing out a fresh copy at each call would fail.
  EXPECT_EQ(a->contents().data(), c->contents().data());
  EXPECT_EQ(a->children().size(), 0u);
  EXPECT_EQ(find_entry("assets")->contents().size(), 0u);
}

TEST(SamePath, ComparesComponentLists) {
  struct Case {
    std::string_view a, b;
    bool equal;
    std::string_view why;
  };
  // A rooted path is unequal even to itself, as the "/a" row shows, so same_path cannot stand in
  // for plain string equality. "a/.." holds two components and therefore differs from the empty
  // list.
  const Case cases[] = {
      {"a/b", "a\\b", true, "either separator"},
      {"a//b/", "a/b", true, "empty components dropped"},
      {"./a", "./a", true, "leading dot kept on both sides"},
      {"./a", "a", false, "leading dot is a component"},
      {"a/..", "", false, "dot-dot kept"},
      {"a/../b", "b", false, "dot-dot not resolved"},
      {"/a", "/a", false, "rooted paths equal nothing"},
      {"A", "a", false, "bytes compared exactly"},
      {"", "", true, "two empty lists"},
  };
  for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.equal) << c.why << ": " << c.a << " vs " << c.b;
}

// Lists a directory before what lies in it, depth first and in stored order. The worker test
// compares whole lists and so depends on this order.
void collect(std::span<const AssetEntry> entries, std::vector<std::string>& out) {
  for (const auto& e : entries) {
    out.emplace_back(e.path);
    collect(e.children(), out);
  }
}

// The files that the host, the style sheet, the manifest and the page's code ask for by name; the
// page's scripts are checked against its markup in the browser tests.
TEST(Bundle, HoldsTheFilesAskedForByName) {
  // EXPECT rather than ASSERT, so one run reports each missing file.
  for (const char* path : {"index.html", "style.css", "sw.js", "manifest.webmanifest", "icon.svg", "README.md",
                           "assets/hero.png", "assets/vexa-raptor.png", "assets/vexa-symbols.ttf",
                           "fonts/barlow-condensed-latin-600-normal.woff2", "fonts/barlow-condensed-latin-700-normal.woff2",
                           "fonts/barlow-condensed-latin-900-italic.woff2", "fonts/barlow-condensed-latin-900-normal.woff2",
                           "fonts/barlow-condensed-license.txt", "fonts/inter-latin-400-normal.woff2",
                           "fonts/inter-latin-600-normal.woff2", "fonts/inter-latin-800-normal.woff2",
                           "fonts/inter-license.txt"})
    EXPECT_NE(find_file(path), nullptr) << path;
}

// The offline cache's list as the generated worker states it, one `  "address",` a line.
std::vector<std::string> worker_list(std::string_view worker) {
  std::vector<std::string> listed;
  const auto open = worker.find("const FILES = [\n");
  // The empty result still fails the caller, whose expected list starts with "./".
  if (open == std::string_view::npos) return listed;
  // `at` stands at the start of a line. For `  "./index.html",` the first three characters are
  // skipped and the text up to `",` is taken; the first line that does not begin with two spaces
  // and a quote ends the list.
  for (auto at = worker.find('\n', open) + 1; worker.substr(at, 3) == "  \""; at = worker.find('\n', at) + 1)
    listed.emplace_back(worker.substr(at + 3, worker.find("\",\n", at) - at - 3));
  return listed;
}

TEST(Bundle, WorkerStoresEveryOtherFileAndThePageRoot) {
  const AssetEntry* worker = find_file("sw.js");
  ASSERT_NE(worker, nullptr);
  const auto bytes = worker->contents();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string> paths;
  collect(bundle_root(), paths);
  std::vector<std::string> expected{"./"};
  // collect also lists directories, and find_file sorts them out: "assets" is skipped,
  // "assets/hero.png" becomes "./assets/hero.png". The worker's own file is left out.
  for (const auto& path : paths)
    if (path != "sw.js" && find_file(path) != nullptr) expected.push_back("./" + path);
  EXPECT_EQ(worker_list(text), expected);
  EXPECT_NE(text.find("const CACHE = \"vexa-runners-"), std::string_view::npos) << "the cache name carries the release";
}

// Strictly less, so two equal paths in a row fail as well. The root list and the lists one level
// below it are covered.
TEST(Bundle, StoresEachDirectoryInByteOrder) {
  for (const auto& e : bundle_root()) {
    const auto kids = e.children();
    // Starting at 1 keeps i - 1 in range and compares nothing in a list of no or one entry.
    for (std::size_t i = 1; i < kids.size(); ++i) EXPECT_LT(kids[i - 1].path, kids[i].path);
  }
  for (std::size_t i = 1; i < bundle_root().size(); ++i)
    EXPECT_LT(bundle_root()[i - 1].path, bundle_root()[i].path);
}

}  // namespace
}  // namespace vexa
