#include "serve/overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vexa {
namespace {

namespace fs = std::filesystem;

const AssetEntry kAssets[] = {{AssetKind::File, "assets/hero.png", "PNG", 3}};
const AssetEntry kRoot[] = {
    {AssetKind::File, "index.html", "<html>", 6},
    {AssetKind::Directory, "assets", kAssets, 1},
    {AssetKind::File, "sw.js", "self", 4},
};
const AssetEntry& kIndex = kRoot[0];
const AssetEntry& kHero = kAssets[0];
const AssetEntry& kWorker = kRoot[2];

// A fresh folder for one test, removed with everything in it afterwards.
class OverlayTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vexa-overlay-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write(const fs::path& relative, const std::string& bytes) {
    fs::create_directories((folder_ / relative).parent_path());
    std::ofstream(folder_ / relative, std::ios::binary) << bytes;
  }

  fs::path folder_;
};

TEST_F(OverlayTest, StandsInForTheBundlesFilesOnly) {
  write("index.html", "<p>changed</p>");
  write("assets/hero.png", "");
  write("extra.txt", "not in the bundle");
  write("assets/other.png", "not in the bundle either");

  auto loaded = Overlay::load(kRoot, folder_);
  ASSERT_TRUE(std::holds_alternative<Overlay>(loaded)) << std::get<std::string>(loaded);
  const Overlay& overlay = std::get<Overlay>(loaded);

  ASSERT_NE(overlay.find(&kIndex), nullptr);
  EXPECT_EQ(*overlay.find(&kIndex), "<p>changed</p>");
  ASSERT_NE(overlay.find(&kHero), nullptr) << "an empty file stands in as no bytes, not as the bundle's";
  EXPECT_EQ(*overlay.find(&kHero), "");
  EXPECT_EQ(overlay.find(&kWorker), nullptr) << "no file in the folder: the bundle's bytes stand";
  EXPECT_EQ(overlay.find(nullptr), nullptr);
  EXPECT_EQ(overlay.size(), 2u) << "files the bundle lacks are never read";
}

TEST_F(OverlayTest, RefusesWhatCannotBeRead) {
  struct Case {
    const char* folder;     // given to load, relative to the test's folder
    const char* file;       // written first, when set
    const char* directory;  // made first, when set
    std::string message;
    const char* why;
  };
  const Case cases[] = {
      {"missing", nullptr, nullptr, "not a folder: ", "no such folder"},
      {"plain", "plain", nullptr, "not a folder: ", "a file given as the folder"},
      {"a", nullptr, "a/sw.js", "cannot read ", "a folder where the bundle has a file"},
      {"b", nullptr, "b/assets/hero.png", "cannot read ", "the same below a bundle folder"},
  };
  for (const Case& c : cases) {
    if (c.file) write(c.file, "x");
    if (c.directory) fs::create_directories(folder_ / c.directory);
    const auto loaded = Overlay::load(kRoot, folder_ / c.folder);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << c.why;
    EXPECT_EQ(std::get<std::string>(loaded).rfind(c.message, 0), 0u) << c.why << ": " << std::get<std::string>(loaded);
  }
}

}  // namespace
}  // namespace vexa
