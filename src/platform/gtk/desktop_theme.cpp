// The window's light or dark theme from the GNOME desktop's settings: GTK 4.8
// does not follow the desktop's preference by itself.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/gtk/theme.h"
#include "platform/gtk/gnome_color_scheme.h"
#include "platform/gtk/toolkit.h"

namespace vexa::gtk {
namespace {

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr const char* kA11ySchema = "org.gnome.desktop.a11y.interface";
constexpr const char* kHighContrastKey = "high-contrast";

// The settings of the installed schema `id` when it has `key`; empty otherwise.
glib::GObjectPtr<GSettings> settings_with_key(const char* id, const char* key) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return {};
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return {};
  glib::GObjectPtr<GSettings> settings;
  if (g_settings_schema_has_key(schema, key)) settings = glib::GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
  g_settings_schema_unref(schema);
  return settings;
}

}  // namespace

void apply_desktop_theme() {
  std::optional<std::string> nick;
  if (auto interface = settings_with_key(kInterfaceSchema, kColorSchemeKey)) {
    nick = glib::GCharPtr(g_settings_get_string(interface.get(), kColorSchemeKey)).get();
  }
  bool high_contrast = false;
  if (auto a11y = settings_with_key(kA11ySchema, kHighContrastKey)) {
    high_contrast = g_settings_get_boolean(a11y.get(), kHighContrastKey);
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               use_dark_theme(gnome_color_scheme(nick), high_contrast) ? TRUE : FALSE, nullptr);
}

}  // namespace vexa::gtk
