#pragma once

#include <webkit/webkit.h>

#include "platform/web_view.h"

namespace vexa::gtk {

// Registers `registration` with `context`: each request is converted, answered
// by the handler on the main thread and streamed back over the handler's bytes.
void register_scheme(WebKitWebContext* context, const SchemeRegistration& registration);

}  // namespace vexa::gtk
