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

// Entry paths are stored in canonical form: components joined by "/", none
// empty or ".". A sought path in that form equals an entry exactly when the
// bytes are equal, and lies below a directory exactly when it starts with the
// directory's path and a "/". The generator keeps entry paths within
// kMaxAssetPath, so a sought path whose canonical form is longer equals none.

// Writes the canonical form of `path` into `out`; false when it does not fit.
bool canonical(std::string_view path, char (&out)[kMaxAssetPath], std::string_view& result) noexcept {
  std::size_t size = 0;
  std::string_view part;
  for (PathComponents parts(path); parts.next(part);) {
    const std::size_t needed = size + (size ? 1 : 0) + part.size();
    if (needed > kMaxAssetPath) return false;
    if (size) out[size++] = '/';
    part.copy(out + size, part.size());
    size += part.size();
  }
  result = {out, size};
  return true;
}

bool below(std::string_view path, std::string_view dir) noexcept {
  return path.size() > dir.size() && path[dir.size()] == '/' && path.starts_with(dir);
}

const AssetEntry* search_canonical(std::span<const AssetEntry> entries, std::string_view path) noexcept {
  for (const AssetEntry& entry : entries) {
    if (entry.path == path) return &entry;
    if (entry.kind == AssetKind::Directory && below(path, entry.path)) return search_canonical(entry.children(), path);
  }
  return nullptr;
}

}  // namespace

const AssetEntry* find_entry(std::span<const AssetEntry> root, std::string_view path) noexcept {
  if (has_root(path)) return nullptr;
  char buffer[kMaxAssetPath];
  std::string_view sought;
  if (!canonical(path, buffer, sought) || sought.empty()) return nullptr;
  return search_canonical(root, sought);
}

const AssetEntry* find_entry(std::string_view path) noexcept { return find_entry(bundle_root(), path); }

const AssetEntry* find_file(std::span<const AssetEntry> root, std::string_view path) noexcept {
  const AssetEntry* entry = find_entry(root, path);
  return entry && entry->kind == AssetKind::File ? entry : nullptr;
}

const AssetEntry* find_file(std::string_view path) noexcept { return find_file(bundle_root(), path); }

}  // namespace vexa
