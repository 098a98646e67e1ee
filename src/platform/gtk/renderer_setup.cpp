#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "glib/handles.h"
#include "platform/gtk/rendering.h"
#include "platform/gtk/toolkit.h"

namespace vexa::gtk {

namespace {

constexpr const char* kDriFolder = "/dev/dri";
constexpr const char* kRendererVariable = "GSK_RENDERER";

}  // namespace

// Read once: GTK's renderer and the web view's compositing both ask, and the answer holds for the run.
bool has_render_node() {
  static const bool found = [] {
    std::vector<std::string> names;
    if (const glib::GDirPtr dir{g_dir_open(kDriFolder, 0, nullptr)}) {
      while (const char* name = g_dir_read_name(dir.get())) names.emplace_back(name);
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    return use_accelerated_compositing(views);
  }();
  return found;
}

void choose_gsk_renderer() {
  const std::string renderer(
      preferred_gsk_renderer(has_render_node(), gtk_get_minor_version(), g_getenv(kRendererVariable)));
  if (!renderer.empty()) g_setenv(kRendererVariable, renderer.c_str(), FALSE);
}

}  // namespace vexa::gtk
