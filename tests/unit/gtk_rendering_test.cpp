#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/rendering.h"

namespace vexa::gtk {
namespace {

TEST(UseAcceleratedCompositing, OnlyWithARenderNode) {
  struct Case {
    std::vector<std::string_view> entries;
    bool accelerated;
  } cases[] = {
      {{}, false},                                      // no /dev/dri at all: Xvfb, a VM without GPU
      {{"card0"}, false},                               // a display controller without rendering
      {{"by-path", "card0"}, false},
      {{"renderD128"}, true},
      {{"by-path", "card0", "card1", "renderD129"}, true},
      {{"renderD"}, false},                             // no minor number: not a node
      {{"renderDx"}, false},
      {{"xrenderD128"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto e : c.entries) shown += std::string(e) + " ";
    EXPECT_EQ(use_accelerated_compositing(c.entries), c.accelerated) << shown;
  }
}

}  // namespace
}  // namespace vexa::gtk
