/*
 * Reads the build number through RtlGetVersion, looked up at run time in ntdll, and compares it
 * with the first dark-mode build.
 */
#include "platform/win32/windows_version.h"

#include "platform/win32/toolkit.h"

namespace vexa::win32 {

std::optional<DWORD> windows_build() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto get = find_function<GetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // RtlGetVersion returns an NTSTATUS, where zero means success.
  if (!get || get(&info) != 0) return std::nullopt;
  return info.dwBuildNumber;
}

// An unknown build counts as having no export.
bool has_dark_mode_export(std::optional<DWORD> build) noexcept { return build && *build >= kFirstDarkModeBuild; }

}  // namespace vexa::win32
