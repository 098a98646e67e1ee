#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "glib/handles.h"

namespace vexa::gtk {

// What a running game answers a later launch that asked it for its window.
enum class InstanceAnswer : int {
  Presented = 0,  // its window came to the front; the later launch exits 0
  Closing = 75,   // it is on its way out; the later launch waits and starts in its place
};

// Makes this process the one game of the session, as GtkApplication
// `application_id` on the session bus, and returns that application; a launch
// while the game runs asks it for its window and ends the process with code 0,
// and one while it closes waits until it is gone and then starts. Without a
// session bus nothing can be asked, and the game starts as GLib's own
// fallback does, with one line on stderr; an empty id claims nothing.
// Needs gtk_init first.
glib::GObjectPtr<GtkApplication> claim_instance(std::string_view application_id);

}  // namespace vexa::gtk
