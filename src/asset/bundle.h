#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vexa {

// Longest entry path in bytes; the bundle generator refuses longer ones.
inline constexpr std::size_t kMaxAssetPath = 512;

enum class AssetKind : unsigned char { Directory, File };

// One node of the embedded file tree. `data` and `size` hold a file's bytes or
// a directory's children (size counts entries then), as `kind` says.
struct AssetEntry {
  AssetKind kind;
  std::string_view path;  // full path from the root, "/"-separated
  const void* data;
  std::size_t size;

  // The file's bytes; empty for a directory. Valid for the process's life.
  std::span<const std::byte> contents() const noexcept;
  // The directory's entries in stored order; empty for a file.
  std::span<const AssetEntry> children() const noexcept;
};

// The root entries of the bundle linked into this program (generated code).
std::span<const AssetEntry> bundle_root() noexcept;

// True when `a` and `b` have equal component lists: split at "/" and "\",
// empty and "." components dropped (a leading "." stays), ".." kept as is,
// bytes compared exactly. A path with a root or drive prefix equals nothing.
bool same_path(std::string_view a, std::string_view b) noexcept;

// The entry whose path equals `path` under same_path, searched depth first in
// stored order, or nullptr. Allocates nothing.
const AssetEntry* find_entry(std::span<const AssetEntry> root, std::string_view path) noexcept;
const AssetEntry* find_entry(std::string_view path) noexcept;

// find_entry restricted to files: a directory or a miss gives nullptr.
const AssetEntry* find_file(std::span<const AssetEntry> root, std::string_view path) noexcept;
const AssetEntry* find_file(std::string_view path) noexcept;

}  // namespace vexa
