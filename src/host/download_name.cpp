#include "host/download_name.h"

#include <cstdint>
#include <cstdio>

namespace vexa {
namespace {

constexpr std::string_view kFallbackStem = "download";

// One character of UTF-8 text: its code point (U+FFFD for a malformed byte) and length in bytes.
struct Char {
  char32_t code;
  std::size_t bytes;
};

Char char_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next >> 6) != 0x2) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

std::size_t units(Char c, NameUnit unit) {
  if (unit == NameUnit::Utf8Byte) return c.bytes;
  return c.code >= 0x10000 ? 2 : 1;
}

std::size_t length_in(std::string_view text, NameUnit unit) {
  std::size_t total = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Char c = char_at(text, at);
    total += units(c, unit);
    at += c.bytes;
  }
  return total;
}

// The longest start of `text` of at most `limit` units that ends between characters.
std::string_view head(std::string_view text, std::size_t limit, NameUnit unit) {
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < text.size()) {
    const Char c = char_at(text, at);
    if (used + units(c, unit) > limit) break;
    used += units(c, unit);
    at += c.bytes;
  }
  return text.substr(0, at);
}

std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == 0 || dot == std::string_view::npos ? name.size() : dot;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> control_character(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const Char c = char_at(name, at);
    if (is_control(c.code)) {
      char text[48];
      std::snprintf(text, sizeof text, "U+%04X at byte %zu", static_cast<unsigned>(c.code), at);
      return text;
    }
    at += c.bytes;
  }
  return std::nullopt;
}

bool encodes_control_character(std::string_view header) {
  for (std::size_t at = 0; at + 2 < header.size(); ++at) {
    if (header[at] != '%') continue;
    const int high = hex_value(header[at + 1]);
    const int low = hex_value(header[at + 2]);
    if (high >= 0 && low >= 0 && is_control(static_cast<char32_t>(high * 16 + low))) return true;
  }
  return false;
}

std::string fit_file_name(std::string_view name, std::size_t limit, NameUnit unit) {
  if (length_in(name, unit) <= limit) return std::string(name);
  const std::string_view extension = name.substr(extension_start(name));
  const std::size_t extension_units = length_in(extension, unit);
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  const std::string_view kept_stem = extension_units < limit ? head(stem, limit - extension_units, unit) : "";
  if (kept_stem.empty()) return std::string(head(name, limit, unit));
  return std::string(kept_stem) + std::string(extension);
}

std::string fallback_file_name(std::string_view name) {
  const std::string_view extension = name.substr(extension_start(name));
  const bool clean = !control_character(extension) && extension.find_first_of("/\\") == std::string_view::npos &&
                     length_in(extension, NameUnit::Utf8Byte) + kFallbackStem.size() <= kNameLimit;
  return std::string(kFallbackStem) + (clean ? std::string(extension) : "");
}

std::string refused_name_line(std::string_view fault, std::string_view saved_as) {
  return "vexa-zuzorev: a download's suggested name has a control character (" + std::string(fault) +
         "): saved as " + std::string(saved_as) + "\n";
}

std::string unique_file_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                             std::size_t limit, NameUnit unit) {
  constexpr int kMaxTries = 9999;
  std::string candidate = fit_file_name(name, limit, unit);
  if (!taken(candidate)) return candidate;
  for (int n = 1; n <= kMaxTries; ++n) {
    const std::string counter = " (" + std::to_string(n) + ")";
    // Room is made for the counter in the stem, so it is never what the cut takes.
    const std::string base = fit_file_name(name, limit - counter.size(), unit);
    auto dot = base.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = base.size();
    candidate = base.substr(0, dot) + counter + base.substr(dot);
    if (!taken(candidate)) break;
  }
  return candidate;
}

}  // namespace vexa
