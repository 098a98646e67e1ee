#include "host/loop_control.h"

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

}  // namespace vexa
