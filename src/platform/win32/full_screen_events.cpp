/*
 * Connects two web view events to the window's full-screen state. A key press toggles that state,
 * while a change of the page's full-screen element sets it to match the page. Both handlers
 * capture the window handle by value and return failed HRESULTs to the runtime.
 */
#include "platform/win32/full_screen_events.h"

#include "platform/win32/com.h"
#include "platform/win32/full_screen.h"

namespace vexa::win32 {
namespace {

// Only presses count; every other key goes on to the page unchanged.
HRESULT on_accelerator_key(HWND window, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind{};
  UINT key = 0;
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
  if (HRESULT result = args->get_KeyEventKind(&kind); FAILED(result)) return result;
  // Combinations with Alt arrive as system key presses, so Alt+Enter depends on the second kind.
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return S_OK;
  if (HRESULT result = args->get_VirtualKey(&key); FAILED(result)) return result;
  if (HRESULT result = args->get_PhysicalKeyStatus(&status); FAILED(result)) return result;
  if (!is_full_screen_key(key, status.IsMenuKeyDown, status.WasKeyDown)) return S_OK;
  set_full_screen(window, !is_full_screen(window));
  // Marking the key handled keeps it from also acting in the page.
  return args->put_Handled(TRUE);
}

// The page entered or left full screen (requestFullscreen, exitFullscreen, or
// the runtime's Escape for an element in full screen).
HRESULT on_full_screen_element(HWND window, ICoreWebView2* view) {
  BOOL contains = FALSE;
  if (HRESULT result = view->get_ContainsFullScreenElement(&contains); FAILED(result)) return result;
  // Sets the state rather than toggling it: if F11 already made the window full screen, an element
  // entering changes nothing, but its leaving also takes the window out.
  set_full_screen(window, contains != FALSE);
  return S_OK;
}

}  // namespace

Failure add_full_screen_handlers(ICoreWebView2Controller* controller, ICoreWebView2* view, HWND window) {
  // Shared by both registrations and not kept, as nothing here removes the handlers.
  EventRegistrationToken token{};
  auto keys = make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      [window](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        return on_accelerator_key(window, args);
      });
  if (HRESULT result = controller->add_AcceleratorKeyPressed(keys.Get(), &token); FAILED(result)) {
    return {"add_AcceleratorKeyPressed", result};
  }
  auto element = make_handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
      [window](ICoreWebView2* sender, IUnknown*) { return on_full_screen_element(window, sender); });
  // If this fails, the key handler registered above stays in place.
  if (HRESULT result = view->add_ContainsFullScreenElementChanged(element.Get(), &token); FAILED(result)) {
    return {"add_ContainsFullScreenElementChanged", result};
  }
  return {};
}

}  // namespace vexa::win32
