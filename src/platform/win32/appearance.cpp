#include "platform/win32/appearance.h"

namespace vexa::win32 {

constexpr UINT kBaseDpi = USER_DEFAULT_SCREEN_DPI;

bool dark_title_bar(std::optional<DWORD> apps_use_light_theme, bool high_contrast) noexcept {
  return apps_use_light_theme == DWORD{0} && !high_contrast;
}

int physical(int logical, UINT dpi) noexcept { return MulDiv(logical, static_cast<int>(dpi), kBaseDpi); }

}  // namespace vexa::win32
