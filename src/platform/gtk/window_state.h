#pragma once

// The main window's size, maximised and full-screen states, kept per user in a
// key file under the XDG state folder and restored at the next launch.

#include "platform/gtk/toolkit.h"

namespace vexa::gtk {

// Applies the state stored for `window` (the default size when nothing valid
// is stored) and has the loop store it again when the process ends. Call
// before the window is shown.
void keep_window_state(MainWindow::Impl& window, const WindowAttributes& attributes);

}  // namespace vexa::gtk
