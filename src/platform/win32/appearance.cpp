/*
 * Decides the title bar's colour mode from user settings and turns logical client sizes into outer
 * window sizes in physical pixels.
 */
#include "platform/win32/appearance.h"

#include <cwchar>

namespace vexa::win32 {

constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;

bool dark_title_bar(std::optional<DWORD> apps_use_light_theme, bool high_contrast) noexcept {
  // A missing value compares unequal to 0, so it gives a light bar.
  return apps_use_light_theme == DWORD{0} && !high_contrast;
}

bool theme_changed(WPARAM wparam, const wchar_t* area) noexcept {
  return wparam == SPI_SETHIGHCONTRAST || (area && std::wcscmp(area, L"ImmersiveColorSet") == 0);
}

int physical(int logical, UINT dpi) noexcept { return MulDiv(logical, static_cast<int>(dpi), kBaseDpi); }

SIZE frame_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
  // Scaled before the frame is added, because the frame is already measured at dpi: 800 at 144 dpi
  // becomes 1200, plus borders.
  RECT rect{0, 0, physical(width, dpi), physical(height, dpi)};
  AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE frame_size(HWND window, int width, int height) {
  return frame_size(width, height, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                    static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), GetDpiForWindow(window));
}

}  // namespace vexa::win32
