#include "host/loop_control.h"

#include <utility>

namespace vexa {

void on_event(LoopEvent event, LoopControl& control) noexcept {
  control = LoopControl::Wait;
  if (event == LoopEvent::CloseRequested) control = LoopControl::Exit;
}

LoopControl LoopDispatch::deliver(LoopEvent event) {
  if (exiting()) {
    LoopControl copy = LoopControl::Exit;
    handler_(event, copy);
    return control_;
  }
  handler_(event, control_);
  return control_;
}

void LoopEvents::report(LoopEvent event) {
  if (dispatch_) {
    dispatch_->deliver(event);
  } else {
    pending_.push_back(event);
  }
}

void LoopEvents::start(EventHandler handler) {
  dispatch_.emplace(std::move(handler));
  dispatch_->deliver(LoopEvent::Started);
  for (LoopEvent event : std::exchange(pending_, {})) dispatch_->deliver(event);
}

void LoopEvents::end() { dispatch_->deliver(LoopEvent::Ended); }

}  // namespace vexa
