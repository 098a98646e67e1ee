// The bundle generator run over tests/fixtures/tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset/bundle.h"

namespace vexa {
namespace {

std::string text_of(const AssetEntry& e) {
  const auto bytes = e.contents();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(BundleGenerator, StoresEntriesInByteOrderWithChildrenApart) {
  std::vector<std::string> root;
  for (const auto& e : bundle_root()) root.emplace_back(e.path);
  // Capitals before small letters, "-" before ".", UTF-8 after ASCII; hidden files left out.
  EXPECT_EQ(root, (std::vector<std::string>{"Zed.txt", "a", "a-b.txt", "a.b.txt", "n", "\xc3\xa9.txt"}));

  const AssetEntry* dir = find_entry("a");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->kind, AssetKind::Directory);
  std::vector<std::string> kids;
  for (const auto& e : dir->children()) kids.emplace_back(e.path);
  EXPECT_EQ(kids, (std::vector<std::string>{"a/bin.dat", "a/sub"}));
  const AssetEntry* deep = find_file("a/sub/deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(text_of(*deep), "deep\n");
  EXPECT_EQ(find_entry(".hidden"), nullptr);
}

TEST(BundleGenerator, AddsListedFilesAmongTheFoldersOwn) {
  const AssetEntry* sub = find_entry("a/sub");
  ASSERT_NE(sub, nullptr);
  std::vector<std::string> kids;
  for (const auto& e : sub->children()) kids.emplace_back(e.path);
  EXPECT_EQ(kids, (std::vector<std::string>{"a/sub/b.txt", "a/sub/deep.txt"})) << "merged in byte order";
  const AssetEntry* made = find_entry("n");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, AssetKind::Directory) << "a missing directory is made";
  ASSERT_NE(find_file("n/new.txt"), nullptr);
  EXPECT_EQ(text_of(*find_file("n/new.txt")), "added\n");
  EXPECT_EQ(text_of(*find_file("a/sub/b.txt")), "added\n");
}

TEST(BundleGenerator, KeepsEveryByte) {
  const AssetEntry* bin = find_file("a/bin.dat");
  ASSERT_NE(bin, nullptr);
  std::string expected;
  for (int b = 0; b < 256; ++b) expected.push_back(static_cast<char>(b));
  expected += "?\?=\"\\\n";
  expected.push_back('\0');
  EXPECT_EQ(text_of(*bin), expected);
  ASSERT_NE(find_file("\xc3\xa9.txt"), nullptr);
  EXPECT_EQ(text_of(*find_file("Zed.txt")), "zed\n");
}

TEST(BundleGenerator, AFileNamedLikeAFolderPlusMoreIsItsOwn) {
  // "a-b.txt" and "a.b.txt" start with the folder name "a" and come after it.
  for (const char* name : {"a-b.txt", "a.b.txt"}) {
    const AssetEntry* file = find_file(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->path, name);
  }
}

}  // namespace
}  // namespace vexa
