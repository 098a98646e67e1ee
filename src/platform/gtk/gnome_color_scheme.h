#pragma once

#include <optional>
#include <string_view>

#include "platform/gtk/theme.h"

namespace vexa::gtk {

// The colour scheme a GNOME color-scheme nick names; an unknown nick or none
// (the schema is not installed) is Default. Nicks are exact, as GSettings
// reports them.
ColorScheme gnome_color_scheme(std::optional<std::string_view> nick) noexcept;

}  // namespace vexa::gtk
