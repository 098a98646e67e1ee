#pragma once

#include "serve/overlay.h"

namespace vexa {

// Serves the bundle, `overlay`'s files in place of its own, over HTTP on
// 127.0.0.1:`port` (0 picks a free port) until SIGINT or SIGTERM, after
// printing the address as the first line of standard output and how many
// connections it holds on standard error. Gives the exit code: 0 after a
// signal, 1 when it cannot listen.
int serve(unsigned port, const Overlay& overlay);

}  // namespace vexa
