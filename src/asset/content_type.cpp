#include "asset/content_type.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "asset/path.h"
#include "text/ascii.h"

namespace vexa {
namespace {

struct ContentTypeRow {
  std::string_view ext;
  std::string_view type;
};

#include "asset/content_types.inc"

constexpr std::string_view kFallback = "application/octet-stream";

// True when `s` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
constexpr bool valid_utf8(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) n = 1;
    else if (b >= 0xE0 && b <= 0xEF) { n = 2; if (b == 0xE0) lo = 0xA0; if (b == 0xED) hi = 0x9F; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 3; if (b == 0xF0) lo = 0x90; if (b == 0xF4) hi = 0x8F; }
    else return false;
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// Strictly increasing rows: sorted for halving, and no extension twice.
static_assert(std::adjacent_find(std::begin(kContentTypes), std::end(kContentTypes),
                                 [](const ContentTypeRow& a, const ContentTypeRow& b) {
                                   return !(a.ext < b.ext);
                                 }) == std::end(kContentTypes),
              "content-type rows must be sorted and unique");
// Lookups fold the key to small letters and compare bytes, so the rows must be folded too.
static_assert(std::all_of(std::begin(kContentTypes), std::end(kContentTypes),
                          [](const ContentTypeRow& r) {
                            return std::all_of(r.ext.begin(), r.ext.end(), [](char c) { return ascii_lower(c) == c; });
                          }),
              "content-type rows must be in small letters");

constexpr std::size_t kLongestExtension = std::max_element(std::begin(kContentTypes), std::end(kContentTypes),
                                                            [](const ContentTypeRow& a, const ContentTypeRow& b) {
                                                              return a.ext.size() < b.ext.size();
                                                            })->ext.size();

// For each first byte, the rows that start with it: [kFirst[b], kFirst[b + 1]).
constexpr auto kFirst = [] {
  std::array<std::uint16_t, 257> first{};
  std::size_t row = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    first[b] = static_cast<std::uint16_t>(row);
    while (row < std::size(kContentTypes) && static_cast<unsigned char>(kContentTypes[row].ext[0]) == b) ++row;
  }
  first[256] = static_cast<std::uint16_t>(row);
  return first;
}();

}  // namespace

std::string_view content_type_for_extension(std::string_view ext) noexcept {
  // Rows are stored in small letters: fold the key once, then compare bytes.
  if (ext.empty() || ext.size() > kLongestExtension) return {};
  char folded[kLongestExtension];
  std::transform(ext.begin(), ext.end(), folded, ascii_lower);
  const std::string_view key(folded, ext.size());
  const auto b = static_cast<unsigned char>(key[0]);
  const auto* end = std::begin(kContentTypes) + kFirst[b + 1];
  const auto* row = std::lower_bound(std::begin(kContentTypes) + kFirst[b], end, key,
                                     [](const ContentTypeRow& r, std::string_view k) { return r.ext < k; });
  if (row == end || row->ext != key) return {};
  return row->type;
}

std::string_view content_type_for_name(std::string_view name) noexcept {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return kFallback;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || !valid_utf8(ext)) return kFallback;
  const std::string_view type = content_type_for_extension(ext);
  return type.empty() ? kFallback : type;
}

std::string_view content_type_for_path(std::string_view path) noexcept {
  std::string_view last, part;
  for (PathComponents parts(path); parts.next(part);) last = part;
  return content_type_for_name(last);
}

}  // namespace vexa
