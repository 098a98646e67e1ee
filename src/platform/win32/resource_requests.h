#pragma once

// The asset schemes over WebView2: resource-request filters and the
// WebResourceRequested handler that answers through the schemes' handlers.

#include <span>

#include "platform/win32/com.h"
#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// One filter per scheme for every resource context (and every request source
// kind where the web view offers ICoreWebView2_22), then the handler; its
// responses are made by `environment`.
Failure add_scheme_handlers(ICoreWebView2* view, ComPtr<ICoreWebView2Environment> environment,
                            std::span<const SchemeRegistration> schemes);

}  // namespace vexa::win32
