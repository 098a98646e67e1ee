#pragma once

// The GTK backend's own view of the loop and the window, shared by its files.

#include <gtk/gtk.h>

#include <optional>
#include <string_view>
#include <vector>

#include "host/loop_control.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/window.h"

namespace vexa {

struct EventLoop::Impl {
  LoopEvents events;
};

struct MainWindow::Impl {
  EventLoop::Impl* loop = nullptr;
  gtk::GObjectPtr<GtkWindow> window;
  gtk::GObjectPtr<GtkWidget> content;  // the window's child; holds the web view
};

namespace gtk {

// Ends the process at once after one diagnostic line naming `step`.
[[noreturn]] void fail_fast(std::string_view step, std::string_view detail);

}  // namespace gtk
}  // namespace vexa
