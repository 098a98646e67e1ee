/*
 * Carries the window's placement from one launch to the next as six text values in the registry.
 * keep_window_state restores first and then installs close_proc, which stores the placement on
 * WM_CLOSE and frees its own copy of the key on WM_DESTROY. The overloads that take no window
 * handle convert between the texts and a WindowState; the code here links them to the registry and
 * to the Win32 placement calls.
 */
#include "platform/win32/window_state.h"

#include <commctrl.h>

#include <optional>
#include <utility>
#include <vector>

#include "host/window_state.h"
#include "platform/win32/appearance.h"
#include "platform/win32/full_screen.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"

namespace vexa::win32 {
namespace {

constexpr wchar_t kSoftware[] = L"Software\\";
constexpr wchar_t kLeft[] = L"Left";
constexpr wchar_t kTop[] = L"Top";
constexpr wchar_t kWidth[] = L"Width";
constexpr wchar_t kHeight[] = L"Height";
constexpr wchar_t kMaximized[] = L"Maximized";
constexpr wchar_t kFullScreen[] = L"FullScreen";
constexpr UINT_PTR kCloseSubclassId = 0x57;  // 'W'
// A stored value longer than this is not one this program wrote.
constexpr DWORD kMaxValueBytes = 64 * sizeof(wchar_t);

// The text of string value `name`; nothing when missing, of another type or too long.
std::optional<std::string> read_text(const std::wstring& key, const wchar_t* name) {
  // Room for 64 characters with the terminator. A longer value makes RegGetValueW fail, so it
  // reads as missing instead of being cut short.
  wchar_t text[kMaxValueBytes / sizeof(wchar_t)] = {};
  DWORD size = sizeof(text);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return narrow(text);
}

// An absent value is written as empty text, which replaces whatever an earlier close left under
// that name.
bool write_text(const std::wstring& key, const wchar_t* name, const std::optional<std::string>& value) {
  const std::wstring text = widen(value.value_or(""));
  // The registry counts bytes, and a REG_SZ size includes the terminating null: "1280" takes 10
  // bytes.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text.c_str(), bytes) == ERROR_SUCCESS;
}

BOOL CALLBACK add_work_area(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    auto& screens = *reinterpret_cast<std::vector<ScreenRect>*>(data);
    const RECT& work = info.rcWork;
    const ScreenRect area{work.left, work.top, work.right, work.bottom};
    // The primary monitor first: a window whose monitor is gone goes there.
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
      screens.insert(screens.begin(), area);
    } else {
      screens.push_back(area);
    }
  }
  // TRUE keeps the enumeration going, so a monitor that cannot be queried is left out without
  // losing those after it.
  return TRUE;
}

std::vector<ScreenRect> work_areas() {
  std::vector<ScreenRect> screens;
  EnumDisplayMonitors(nullptr, nullptr, add_work_area, reinterpret_cast<LPARAM>(&screens));
  return screens;
}

// Runs ahead of the window's own procedure. `data` is the heap string that
// store_window_state_on_close handed over, and it is valid until WM_DESTROY.
LRESULT CALLBACK close_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  auto* key = reinterpret_cast<std::wstring*>(data);
  // Stored before the message is passed on, because the handling further down may hide or destroy
  // the window. The result is ignored: a failed write does not stop the close.
  if (message == WM_CLOSE) store_window_state(window, *key);
  if (message == WM_DESTROY) {
    // The subclass goes before the key is deleted, so no later message can reach close_proc with a
    // dangling pointer.
    RemoveWindowSubclass(window, close_proc, kCloseSubclassId);
    delete key;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

bool restore_window_state(HWND window, const std::wstring& key, int min_width, int min_height) {
  const StoredWindow stored{
      .left = read_text(key, kLeft),
      .top = read_text(key, kTop),
      .width = read_text(key, kWidth),
      .height = read_text(key, kHeight),
      .maximized = read_text(key, kMaximized),
      .full_screen = read_text(key, kFullScreen),
  };
  // The minimum is given as a client area in logical units, while the stored sizes are those of
  // the outer rectangle in pixels, so it is converted before the two are compared.
  const SIZE minimum = frame_size(window, min_width, min_height);
  auto state = restore_window_state(stored, {.min_width = minimum.cx, .min_height = minimum.cy});
  // A size without a position is not enough, since SetWindowPlacement needs a whole rectangle.
  if (!state || !state->position) return false;
  const ScreenRect where{state->position->left, state->position->top, state->position->left + state->width,
                         state->position->top + state->height};
  const ScreenRect kept = keep_on_screen(where, work_areas());
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = state->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement.rcNormalPosition = {kept.left, kept.top, kept.right, kept.bottom};
  if (!SetWindowPlacement(window, &placement)) return false;
  // Full screen is entered last, once the window already has the normal rectangle and maximised
  // state it should return to.
  if (state->full_screen) set_full_screen(window, true);
  return true;
}

bool store_window_state(HWND window, const std::wstring& key) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // In full screen the window's current rectangle is not the one to keep, so the placement saved
  // on entering it takes precedence.
  if (auto before = placement_before_full_screen(window)) {
    placement = *before;
  } else if (!GetWindowPlacement(window, &placement)) {
    return false;
  }
  const RECT& normal = placement.rcNormalPosition;
  // A minimised window is recorded by what it would return to: maximised if WPF_RESTORETOMAXIMIZED
  // is set, normal otherwise. It therefore never reopens minimised.
  const StoredWindow stored = store_window_state(WindowState{
      .width = normal.right - normal.left,
      .height = normal.bottom - normal.top,
      .position = WindowPosition{normal.left, normal.top},
      .maximized = placement.showCmd == SW_SHOWMAXIMIZED ||
                   (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED)),
      .full_screen = is_full_screen(window),
  });
  const std::pair<const wchar_t*, const std::optional<std::string>*> values[] = {
      {kLeft, &stored.left},   {kTop, &stored.top},           {kWidth, &stored.width},
      {kHeight, &stored.height}, {kMaximized, &stored.maximized}, {kFullScreen, &stored.full_screen},
  };
  // Every value is written, so a later launch never mixes two closes.
  bool written = true;
  // write_text stands first in the && so that it still runs after an earlier value has failed.
  for (const auto& [name, value] : values) written = write_text(key, name, *value) && written;
  return written;
}

std::wstring window_state_key(std::wstring_view title) { return kSoftware + std::wstring(title); }

void keep_window_state(HWND window, std::wstring_view title, int min_width, int min_height) {
  const std::wstring key = window_state_key(title);
  // A false result is fine here: nothing is stored at the first launch, and the window then stays
  // as built.
  restore_window_state(window, key, min_width, min_height);
  if (!store_window_state_on_close(window, key)) fail_fast("SetWindowSubclass", GetLastError());
}

bool store_window_state_on_close(HWND window, std::wstring key) {
  // The subclass needs a key that outlives this call. close_proc owns the copy once
  // SetWindowSubclass succeeds; on failure it is deleted here.
  auto* kept = new std::wstring(std::move(key));
  if (SetWindowSubclass(window, close_proc, kCloseSubclassId, reinterpret_cast<DWORD_PTR>(kept))) return true;
  delete kept;
  return false;
}

}  // namespace vexa::win32
