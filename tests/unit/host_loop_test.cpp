/*
 * Checks how window events decide when the main loop ends. on_event answers a single event,
 * LoopDispatch passes events to a handler and makes Exit final, and LoopEvents keeps events
 * reported before start and delivers them afterwards. Finality belongs to the dispatch alone, as
 * the handler overwrites whatever it is given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/loop_control.h"

namespace vexa {
namespace {

// The starting value differs from the expected one in three rows, which shows that on_event writes
// its answer instead of leaving the old one.
TEST(OnEvent, AnswersWaitForEverythingButACloseRequest) {
  struct Case {
    LoopEvent event;
    LoopControl before;
    LoopControl expected;
  } cases[] = {
      {LoopEvent::Started, LoopControl::Exit, LoopControl::Wait},  // sets Wait each time
      {LoopEvent::Started, LoopControl::Wait, LoopControl::Wait},
      {LoopEvent::CloseRequested, LoopControl::Wait, LoopControl::Exit},
      {LoopEvent::Ended, LoopControl::Exit, LoopControl::Wait},  // the dispatch keeps Exit, not the handler
  };
  for (const auto& c : cases) {
    LoopControl control = c.before;
    on_event(c.event, control);
    EXPECT_EQ(control, c.expected) << static_cast<int>(c.event);
  }
}

TEST(LoopDispatch, ExitIsFinalAndLaterCallsGetACopy) {
  std::vector<LoopEvent> seen;
  std::vector<LoopControl> handed;
  LoopDispatch dispatch([&](LoopEvent event, LoopControl& control) {
    seen.push_back(event);
    // Recorded before on_event runs, so this holds the value received, not the answer.
    handed.push_back(control);
    on_event(event, control);
  });
  EXPECT_EQ(dispatch.deliver(LoopEvent::Started), LoopControl::Wait);
  EXPECT_FALSE(dispatch.exiting());
  EXPECT_EQ(dispatch.deliver(LoopEvent::CloseRequested), LoopControl::Exit);
  EXPECT_TRUE(dispatch.exiting());
  // on_event writes Wait into what it is handed; Exit must survive that.
  EXPECT_EQ(dispatch.deliver(LoopEvent::Started), LoopControl::Exit);
  EXPECT_EQ(dispatch.deliver(LoopEvent::Ended), LoopControl::Exit);
  EXPECT_TRUE(dispatch.exiting());
  EXPECT_EQ(seen, (std::vector<LoopEvent>{LoopEvent::Started, LoopEvent::CloseRequested, LoopEvent::Started,
                                          LoopEvent::Ended}));
  // Calls after Exit are handed a value that already carries Exit.
  EXPECT_EQ(handed[2], LoopControl::Exit);
  EXPECT_EQ(handed[3], LoopControl::Exit);
}

// Wait from the handler leaves the loop open for a later Exit. The handler is called once for each
// delivery.
TEST(LoopDispatch, AHandlerCanAnswerWaitAgainBeforeExit) {
  int calls = 0;
  LoopDispatch dispatch([&](LoopEvent, LoopControl& control) {
    control = ++calls == 1 ? LoopControl::Wait : LoopControl::Exit;
  });
  EXPECT_EQ(dispatch.deliver(LoopEvent::Started), LoopControl::Wait);
  EXPECT_EQ(dispatch.deliver(LoopEvent::Started), LoopControl::Exit);
  EXPECT_EQ(calls, 2);
}

TEST(LoopEvents, KeepsEventsReportedBeforeStartAndDeliversThemAfterStarted) {
  std::vector<LoopEvent> seen;
  LoopEvents events;
  events.report(LoopEvent::CloseRequested);  // the window closed before the loop ran
  EXPECT_FALSE(events.exiting());
  EXPECT_TRUE(seen.empty());
  // start delivers Started first and then the kept close request, all before it returns, so
  // exiting() is already true on the next line.
  events.start([&](LoopEvent event, LoopControl& control) {
    seen.push_back(event);
    on_event(event, control);
  });
  EXPECT_TRUE(events.exiting());
  // Events after Exit still reach the handler, as the last two items of seen show; they just
  // cannot undo the exit.
  events.report(LoopEvent::CloseRequested);
  events.end();
  EXPECT_TRUE(events.exiting());
  EXPECT_EQ(seen, (std::vector<LoopEvent>{LoopEvent::Started, LoopEvent::CloseRequested,
                                          LoopEvent::CloseRequested, LoopEvent::Ended}));
}

}  // namespace
}  // namespace vexa
