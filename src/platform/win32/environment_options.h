#pragma once

#include <string>

#include "platform/win32/com.h"
#include "platform/win32/webview2.h"

namespace vexa::win32 {

// The values the environment is created with; the rest keep their defaults.
struct EnvironmentSettings {
  std::wstring browser_arguments;
  std::wstring language;  // empty: the runtime's own choice
  std::wstring target_version;
};

// An ICoreWebView2EnvironmentOptions object carrying `settings`.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentSettings settings);

}  // namespace vexa::win32
