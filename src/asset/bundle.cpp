#include "asset/bundle.h"

#include "asset/path.h"

namespace vexa {

std::span<const std::byte> AssetEntry::contents() const noexcept {
  if (kind != AssetKind::File) return {};
  return {static_cast<const std::byte*>(data), size};
}

std::span<const AssetEntry> AssetEntry::children() const noexcept {
  if (kind != AssetKind::Directory) return {};
  return {static_cast<const AssetEntry*>(data), size};
}

bool same_path(std::string_view a, std::string_view b) noexcept {
  if (has_root(a) || has_root(b)) return false;
  PathComponents left(a), right(b);
  std::string_view x, y;
  for (;;) {
    const bool more_left = left.next(x);
    const bool more_right = right.next(y);
    if (more_left != more_right) return false;
    if (!more_left) return true;
    if (x != y) return false;
  }
}

namespace {

const AssetEntry* search(std::span<const AssetEntry> entries, std::string_view path) noexcept {
  for (const AssetEntry& entry : entries) {
    if (same_path(entry.path, path)) return &entry;
    if (const AssetEntry* found = search(entry.children(), path)) return found;
  }
  return nullptr;
}

}  // namespace

const AssetEntry* find_entry(std::span<const AssetEntry> root, std::string_view path) noexcept {
  if (has_root(path)) return nullptr;
  return search(root, path);
}

const AssetEntry* find_entry(std::string_view path) noexcept { return find_entry(bundle_root(), path); }

const AssetEntry* find_file(std::span<const AssetEntry> root, std::string_view path) noexcept {
  const AssetEntry* entry = find_entry(root, path);
  return entry && entry->kind == AssetKind::File ? entry : nullptr;
}

const AssetEntry* find_file(std::string_view path) noexcept { return find_file(bundle_root(), path); }

}  // namespace vexa
