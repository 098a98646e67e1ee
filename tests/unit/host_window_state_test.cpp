#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/window_state.h"

namespace vexa {
namespace {

constexpr WindowLimits kLimits{.min_width = 900, .min_height = 560};

StoredWindow sized(std::optional<std::string> width, std::optional<std::string> height) {
  return {.width = std::move(width), .height = std::move(height)};
}

TEST(RestoreWindowState, KeepsWhatAWindowCouldHave) {
  struct Case {
    StoredWindow stored;
    WindowState state;
    const char* why;
  } cases[] = {
      {sized("1100", "650"), {.width = 1100, .height = 650}, "a size set by the player"},
      {sized("900", "560"), {.width = 900, .height = 560}, "exactly the minimum"},
      {sized("16384", "16384"), {.width = 16384, .height = 16384}, "the largest screen"},
      {{.width = "1280", .height = "720", .maximized = "true"},
       {.width = 1280, .height = 720, .maximized = true},
       "maximised"},
      {{.width = "1280", .height = "720", .maximized = "false", .full_screen = "true"},
       {.width = 1280, .height = 720, .full_screen = true},
       "full screen"},
      {{.left = "-1200", .top = "40", .width = "1000", .height = "600"},
       {.width = 1000, .height = 600, .position = WindowPosition{-1200, 40}},
       "on a monitor left of the primary"},
  };
  for (const auto& c : cases) {
    auto state = restore_window_state(c.stored, kLimits);
    ASSERT_TRUE(state) << c.why;
    EXPECT_EQ(state->width, c.state.width) << c.why;
    EXPECT_EQ(state->height, c.state.height) << c.why;
    EXPECT_EQ(state->maximized, c.state.maximized) << c.why;
    EXPECT_EQ(state->full_screen, c.state.full_screen) << c.why;
    ASSERT_EQ(state->position.has_value(), c.state.position.has_value()) << c.why;
    if (state->position) {
      EXPECT_EQ(state->position->left, c.state.position->left) << c.why;
      EXPECT_EQ(state->position->top, c.state.position->top) << c.why;
    }
  }
}

TEST(RestoreWindowState, AnythingElseGivesTheDefaultWindow) {
  struct Case {
    StoredWindow stored;
    const char* why;
  } cases[] = {
      {{}, "nothing stored: the first launch"},
      {sized("1100", std::nullopt), "a height is missing"},
      {sized(std::nullopt, "650"), "a width is missing"},
      {sized("-1100", "650"), "negative"},
      {sized("0", "0"), "zero"},
      {sized("899", "650"), "below the minimum width"},
      {sized("1100", "559"), "below the minimum height"},
      {sized("16385", "650"), "larger than any screen"},
      {sized("99999999999999999999", "650"), "does not fit an int"},
      {sized("wide", "tall"), "text"},
      {sized("", "650"), "empty"},
      {sized("1100px", "650"), "a unit after the number"},
      {sized(" 1100", "650"), "a leading space"},
      {sized("+1100", "650"), "a plus sign"},
      {sized("1100.5", "650"), "a fraction"},
      {sized("0x44c", "650"), "hexadecimal"},
      {sized(std::string("11\0" "00", 5), "650"), "an embedded NUL"},
      {{.width = "1100", .height = "650", .maximized = "yes"}, "a flag that is not true or false"},
      {{.width = "1100", .height = "650", .full_screen = "1"}, "a flag written as a number"},
      {{.left = "10", .width = "1100", .height = "650"}, "a left without a top"},
      {{.left = "10", .top = "north", .width = "1100", .height = "650"}, "a top that is text"},
      {{.left = "40000", .top = "10", .width = "1100", .height = "650"}, "beyond every coordinate"},
      {{.left = "-40000", .top = "10", .width = "1100", .height = "650"}, "far beyond the left"},
  };
  for (const auto& c : cases) EXPECT_FALSE(restore_window_state(c.stored, kLimits)) << c.why;
}

TEST(StoreWindowState, ReadsBackTheSameState) {
  const WindowState states[] = {
      {.width = 1100, .height = 650},
      {.width = 1920, .height = 1080, .position = WindowPosition{-1920, 0}, .maximized = true, .full_screen = true},
  };
  for (const auto& state : states) {
    auto back = restore_window_state(store_window_state(state), kLimits);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, state.width);
    EXPECT_EQ(back->height, state.height);
    EXPECT_EQ(back->maximized, state.maximized);
    EXPECT_EQ(back->full_screen, state.full_screen);
    EXPECT_EQ(back->position.has_value(), state.position.has_value());
  }
  EXPECT_FALSE(store_window_state({.width = 1100, .height = 650}).left);
}

TEST(KeepOnScreen, MovesAWindowOnlyWhenItCannotBeReached) {
  const std::vector<ScreenRect> two{{0, 0, 1600, 1000}, {1600, 0, 3520, 1080}};
  struct Case {
    ScreenRect window;
    std::vector<ScreenRect> screens;
    ScreenRect result;
    const char* why;
  } cases[] = {
      {{100, 100, 1100, 700}, two, {100, 100, 1100, 700}, "on the primary"},
      {{2000, 100, 3000, 700}, two, {2000, 100, 3000, 700}, "on the second monitor"},
      {{1500, 100, 2500, 700}, two, {1500, 100, 2500, 700}, "across both"},
      {{-960, 100, 40, 700}, two, {-960, 100, 40, 700}, "40 pixels still on screen"},
      {{-968, 100, 32, 700}, two, {-968, 100, 32, 700}, "exactly 32 pixels across still on screen"},
      {{-969, 100, 31, 700}, two, {300, 200, 1300, 800}, "31 pixels across: moved"},
      {{100, 968, 1100, 1568}, two, {100, 968, 1100, 1568}, "exactly 32 pixels down still on screen"},
      {{100, 969, 1100, 1569}, two, {300, 200, 1300, 800}, "31 pixels down: moved"},
      {{0, 100, 30, 700}, two, {0, 100, 30, 700}, "a window narrower than 32 pixels, all of it on screen"},
      {{4000, 100, 5000, 700}, two, {300, 200, 1300, 800}, "its monitor was unplugged: centred on the primary"},
      {{-990, 100, 10, 700}, two, {300, 200, 1300, 800}, "only a sliver left on screen"},
      {{30000, 30000, 33000, 32000}, two, {0, 0, 1600, 1000}, "larger than the primary: shrunk to it"},
      {{4000, 100, 5000, 700}, {}, {4000, 100, 5000, 700}, "no screen known: left alone"},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_on_screen(c.window, c.screens), c.result) << c.why;
}

}  // namespace
}  // namespace vexa
