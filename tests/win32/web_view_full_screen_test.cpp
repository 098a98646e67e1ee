// Full screen from inside the page, against the fake runtime: F11 and
// Alt+Enter arrive as the controller's accelerator keys, and the page's
// Fullscreen API as full-screen element changes.

#include "platform/win32/full_screen.h"
#include "web_view_fixture.h"

namespace vexa {
namespace {

using fake::make;

class WebViewFullScreenTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    ASSERT_TRUE(create()) << failure;
  }
  void TearDown() override {
    win32::set_full_screen(parent, false);
    WebViewTest::TearDown();
  }
};

TEST_F(WebViewFullScreenTest, OnlyTheFullScreenKeysAreTakenFromThePage) {
  struct Case {
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT key;
    bool alt, repeat, switches;
    const char* why;
  } cases[] = {
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, false, false, true, "F11"},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_RETURN, true, false, true, "Alt+Enter"},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_ESCAPE, false, false, false, "Escape pauses the game"},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_RETURN, false, false, false, "Enter alone"},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, false, true, false, "a held F11 repeating"},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, VK_F11, false, false, false, "F11 released"},
      {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F11, true, false, false, "Alt+F11"},
      {COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F5, false, false, false, "F5 stays the runtime's reload"},
  };
  for (const auto& c : cases) {
    win32::set_full_screen(parent, false);
    auto args = make<fake::KeyArgs>(c.kind, c.key, c.alt, c.repeat);
    EXPECT_EQ(runtime().on_accelerator_key->Invoke(nullptr, args.Get()), S_OK) << c.why;
    EXPECT_EQ(win32::is_full_screen(parent), c.switches) << c.why;
    // Handled keeps the key from the page; every other key goes on to it.
    EXPECT_EQ(args->handled, c.switches ? std::optional<BOOL>(TRUE) : std::nullopt) << c.why;
  }
  // Pressed again, F11 gives the window back.
  auto again = make<fake::KeyArgs>(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F11, false, false);
  win32::set_full_screen(parent, true);
  runtime().on_accelerator_key->Invoke(nullptr, again.Get());
  EXPECT_FALSE(win32::is_full_screen(parent));
}

TEST_F(WebViewFullScreenTest, ThePagesFullScreenRequestsTakeTheSamePath) {
  RECT before{};
  GetWindowRect(parent, &before);
  for (BOOL contains : {TRUE, FALSE}) {
    runtime().contains_full_screen_element = contains;
    EXPECT_EQ(runtime().on_full_screen_element->Invoke(runtime().view.Get(), nullptr), S_OK);
    EXPECT_EQ(win32::is_full_screen(parent), contains != FALSE);
  }
  RECT after{};
  GetWindowRect(parent, &after);
  EXPECT_TRUE(EqualRect(&before, &after)) << "leaving gives the window back as it was";
}

}  // namespace
}  // namespace vexa
