#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

#include "asset/bundle.h"

namespace vexa {

// Files that stand in for a bundle's own at the same paths: a changed picture
// tried without a rebuild, or a test's stand-in. Read once, so a request never
// reaches the file system, and only paths the bundle has are ever looked for.
class Overlay {
 public:
  // Reads `folder`/<path> for every file of `root` where one exists; anything
  // else in the folder is left alone. Fails with a message naming the first
  // folder or file that cannot be read.
  static std::variant<Overlay, std::string> load(std::span<const AssetEntry> root,
                                                 const std::filesystem::path& folder);

  // The bytes standing in for `file` (an entry of the root given to load), or
  // nullptr when the bundle's own bytes stand; nullptr for nullptr.
  const std::string* find(const AssetEntry* file) const noexcept;

  std::size_t size() const noexcept { return files_.size(); }

 private:
  std::unordered_map<const AssetEntry*, std::string> files_;
};

}  // namespace vexa
