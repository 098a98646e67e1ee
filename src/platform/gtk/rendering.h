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

}  // namespace vexa::gtk
