#include "platform/gtk/rendering.h"

#include <algorithm>

namespace vexa::gtk {

namespace {

constexpr std::string_view kRenderNodePrefix = "renderD";
constexpr unsigned kCairoFasterFrom = 18;

bool is_render_node(std::string_view name) noexcept {
  if (!name.starts_with(kRenderNodePrefix)) return false;
  std::string_view number = name.substr(kRenderNodePrefix.size());
  // all_of holds for an empty range, so a bare "renderD" needs the explicit check; "renderD128"
  // passes.
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool use_accelerated_compositing(std::span<const std::string_view> dri_entries) noexcept {
  return std::any_of(dri_entries.begin(), dri_entries.end(), is_render_node);
}

std::string_view preferred_gsk_renderer(bool render_node, unsigned gtk_minor, const char* chosen) noexcept {
  if (chosen || render_node || gtk_minor < kCairoFasterFrom) return {};
  return "cairo";
}

}  // namespace vexa::gtk
