#pragma once

// Microsoft's WebView2 SDK header as MinGW needs it: Windows headers first,
// then the SDK, then the generated __uuidof declarations of its interfaces.

#include <windows.h>

#include <objidl.h>

#include <WebView2.h>

#include "webview2_uuids.h"
