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
// chose one in GSK_RENDERER (`chosen`, null when unset). Measured with
// llvmpipe, a Gun Run at 1920 x 1080: GTK 4.18 with cairo 53 frames/s and
// 25 ms of CPU a frame against 44 and 38 with its GL renderer (at 1280 x 720
// 13 against 19 ms), and 65 MiB less at idle; on GTK 4.8 cairo saved no CPU a
// frame. GTK 4.10 to 4.16 were not measured, so they keep GTK's choice.
std::string_view preferred_gsk_renderer(bool render_node, unsigned gtk_minor, const char* chosen) noexcept;

}  // namespace vexa::gtk
