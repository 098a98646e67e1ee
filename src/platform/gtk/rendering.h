#pragma once

#include <span>
#include <string_view>

namespace vexa::gtk {

// Whether the web view composites with the GPU, from the names in the
// machine's DRM device folder: only when one of them is a render node
// ("renderD" and digits). Without one, accelerated compositing would run
// software GL in every process, which measured slower and heavier than
// WebKit's own painting.
bool use_accelerated_compositing(std::span<const std::string_view> dri_entries) noexcept;

// The renderer to ask GTK 4.`gtk_minor` for before it starts, or empty for GTK's
// own choice: cairo on 4.18 and later without a render node, unless the player
// chose one in GSK_RENDERER (`chosen`, null when unset). Measured on software GL
// at 1920 x 1080: GTK 4.18 with cairo 55 frames/s against 45 with its GL
// renderer, and about 30 % less CPU a frame; GTK 4.8 with cairo 14 % slower.
// The versions between were not measured, so they keep GTK's choice.
std::string_view preferred_gsk_renderer(bool render_node, unsigned gtk_minor, const char* chosen) noexcept;

}  // namespace vexa::gtk
