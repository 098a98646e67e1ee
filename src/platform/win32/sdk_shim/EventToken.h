// WebView2.h includes the Windows SDK's "EventToken.h"; MinGW-w64 ships the
// same declarations under the lower-case name.
#pragma once
#include <eventtoken.h>
