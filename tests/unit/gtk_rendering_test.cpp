/*
 * Checks two choices made from facts passed in as arguments, so no GPU or GTK version is needed to
 * test them.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/rendering.h"

namespace vexa::gtk {
namespace {

// A name counts when it starts with "renderD" and digits follow. One such entry is enough,
// whatever else is listed.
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
    // The entries are joined into one string so that a failing row can be told by its list.
    std::string shown;
    for (auto e : c.entries) shown += std::string(e) + " ";
    EXPECT_EQ(use_accelerated_compositing(c.entries), c.accelerated) << shown;
  }
}

TEST(PreferredGskRenderer, CairoOnlyWhereItMeasuredFaster) {
  // "cairo" needs three things at once: no render node, a minor version of 18 or more, and
  // `chosen` null. An empty `chosen` is a choice too, so null and "" must stay distinct. An empty
  // result means that no renderer is preferred.
  struct Case {
    bool render_node;
    unsigned minor;
    const char* chosen;
    std::string_view renderer;
    const char* why;
  } cases[] = {
      {false, 18, nullptr, "cairo", "Debian 13's GTK on software GL"},
      {false, 20, nullptr, "cairo", "a later GTK keeps the rule"},
      {false, 8, nullptr, "", "Debian 12's GTK: its GL renderer measured faster"},
      {false, 17, nullptr, "", "just before the measured version"},
      {true, 18, nullptr, "", "a GPU: GTK's GL renderer has real GL"},
      {false, 18, "ngl", "", "the player's own choice stands"},
      {false, 18, "", "", "even an empty one, which GTK reads as its default"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preferred_gsk_renderer(c.render_node, c.minor, c.chosen), c.renderer) << c.why;
  }
}

}  // namespace
}  // namespace vexa::gtk
