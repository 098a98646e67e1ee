#pragma once

#include <memory>
#include <string_view>

#include "host/loop_control.h"

namespace vexa {

// What the main window is built from; sizes are logical units.
struct WindowAttributes {
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string_view icon_name;  // themed icon; empty for none
  // Size, maximised and full-screen states kept per user at close and
  // restored at the next launch (GTK: under the program's name in the XDG
  // state folder; Windows: the registry key Software\<title> of the user).
  bool keep_state = false;
};

// The toolkit's event loop on the main thread. Made once, never released on
// the normal path.
class EventLoop {
 public:
  // Starts the toolkit and applies the desktop's theme preference. GTK runs
  // under `program_name`, which also names the window class and the storage
  // folders; Windows ignores it (its class is "Window Class", its storage the
  // runtime's default beside the executable). A toolkit that cannot start (no
  // display) is fatal: one line on stderr, abort.
  // With an `application_id`, the process is the user's one game before any
  // storage is opened: a launch while the game runs brings its window to the
  // front and ends with code 0 (GTK: GtkApplication's name on the session bus;
  // Windows: a named mutex and the window of its class), and a launch while it
  // is closing waits until it has gone and then starts.
  static std::unique_ptr<EventLoop> create(std::string_view program_name, std::string_view application_id = {});
  ~EventLoop();

  // Runs until `handler` answers Exit, hides the window, lets the web view
  // commit what the page stored (bounded: about 200 ms with WebKitGTK, at most
  // 2 s with WebView2), delivers LoopEvent::Ended and ends the process with
  // code 0. Events that came before run() are delivered first. SIGTERM, SIGINT
  // and SIGHUP (on Windows, the session's end) arrive as
  // LoopEvent::CloseRequested.
  [[noreturn]] void run(EventHandler handler);

  struct Impl;
  Impl& impl() noexcept { return *impl_; }

 private:
  explicit EventLoop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The one top-level window. Its close request is reported to the loop as
// LoopEvent::CloseRequested; the window is hidden once the loop exits.
class MainWindow {
 public:
  // Builds, shows and focuses the window. Failure is fatal like EventLoop::create.
  static std::unique_ptr<MainWindow> build(EventLoop& loop, const WindowAttributes& attributes);
  ~MainWindow();

  struct Impl;
  Impl& impl() noexcept { return *impl_; }

 private:
  explicit MainWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexa
