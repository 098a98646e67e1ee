#pragma once

// What the player is told when the game cannot start or cannot go on: a
// message box titled "Vexa Zuzorev" that waits for them. A GUI program's
// stderr reaches nobody, so the box is the only place they see it.

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::win32 {

// The calls whose failure means that the runtime, or Microsoft's loader beside
// the executable, is not there.
inline constexpr std::string_view kLoadLoaderCall = "loading WebView2Loader.dll";
inline constexpr std::string_view kFindFactoryCall = "finding CreateCoreWebView2EnvironmentWithOptions";
inline constexpr std::string_view kFactoryCall = "CreateCoreWebView2EnvironmentWithOptions";

struct Notice {
  std::wstring text;
  bool offer_runtime_download = false;  // Yes and No: Yes opens kRuntimeBootstrapper
};

// True when `call` failing with `result` means the WebView2 Runtime or its
// loader is missing: the loader not loaded or without its factory, or the
// factory finding no runtime (0x80070002).
bool runtime_missing(std::string_view call, HRESULT result) noexcept;

// The notice for a start that failed in `call` with `result`: the missing
// runtime in plain words with the offer of its installer, or else the
// failing call and the system's message for its HRESULT.
Notice start_failure_notice(std::string_view call, HRESULT result);

// The notice when the running game has to close because `what` happened.
Notice closing_notice(std::string_view what);

// The game's main window on this thread (class "Window Class"), or nullptr.
HWND game_window() noexcept;

// Shows `notice` titled "Vexa Zuzorev", owned by and centred over `owner`
// (which stays painted and disabled behind it) when there is one, and returns
// once the player has dismissed it, after opening the runtime's bootstrapper
// download if they accepted the offer.
void show_notice(const Notice& notice, HWND owner);

}  // namespace vexa::win32
