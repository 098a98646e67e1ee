#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace vexa {

// The event-loop handler's answer after each event.
enum class LoopControl { Wait, Exit };

// What the loop tells its handler about.
enum class LoopEvent {
  Started,        // once, before any other event
  CloseRequested, // the user asked to close the main window, or the session
                  // asked the process to end (SIGTERM, SIGINT, SIGHUP)
  Ended,          // once, the last event after Exit
};

using EventHandler = std::function<void(LoopEvent, LoopControl&)>;

// The host's handler: Wait for everything, Exit on a close request.
void on_event(LoopEvent event, LoopControl& control) noexcept;

// The loop's dispatch rule: Exit is final. Once a handler has set Exit, later
// calls get a copy that carries Exit and whatever they write into it is lost.
class LoopDispatch {
 public:
  explicit LoopDispatch(EventHandler handler) : handler_(std::move(handler)) {}

  // Delivers `event` to the handler; returns the control in force afterwards.
  LoopControl deliver(LoopEvent event);

  // True once a handler has answered Exit.
  bool exiting() const noexcept { return control_ == LoopControl::Exit; }

 private:
  EventHandler handler_;
  LoopControl control_ = LoopControl::Wait;
};

// A backend loop's events: delivered through a LoopDispatch once the loop
// runs, kept until then. Those kept come right after Started, in order.
class LoopEvents {
 public:
  // Delivers `event` to the running handler, or keeps it for start().
  void report(LoopEvent event);

  // Starts delivering to `handler`: Started, then the kept events.
  void start(EventHandler handler);

  // True once the running handler has answered Exit.
  bool exiting() const noexcept { return dispatch_ && dispatch_->exiting(); }

  // Delivers the loop's last event, Ended; only after start().
  void end();

 private:
  std::optional<LoopDispatch> dispatch_;
  std::vector<LoopEvent> pending_;
};

}  // namespace vexa
