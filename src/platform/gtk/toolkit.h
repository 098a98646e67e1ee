#pragma once

// The GTK backend's own view of the loop and the window, shared by its files.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/loop_control.h"
#include "glib/handles.h"
#include "platform/window.h"

namespace vexa {

struct EventLoop::Impl {
  // Called when an exit step has finished.
  using Done = std::function<void()>;
  // Work that must end before the process does (hiding the window, letting the
  // web view commit its storage), started in order once the handler answers Exit.
  using ExitStep = std::function<void(Done)>;

  LoopEvents events;
  glib::GObjectPtr<GtkApplication> application;  // the session's one game; holds the main window
  std::vector<ExitStep> exit_steps;
  // Work for the very end, once the exit steps are done or their time is up
  // (keeping a copy of what the web view committed).
  std::vector<std::function<void()>> last_steps;

  // Starts every exit step and runs the loop until all are done or
  // kExitGraceUs has passed; then runs the last steps.
  void finish_exit();
};

struct MainWindow::Impl {
  EventLoop::Impl* loop = nullptr;
  glib::GObjectPtr<GtkWindow> window;
  glib::GObjectPtr<GtkWidget> content;  // the window's child; holds the web view
};

namespace gtk {

// Ends the process at once after one diagnostic line naming `step`.
[[noreturn]] void fail_fast(std::string_view step, std::string_view detail);

// Sets GTK's dark-theme preference from the desktop's colour scheme and high contrast.
void apply_desktop_theme();

}  // namespace gtk
}  // namespace vexa
