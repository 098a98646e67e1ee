#pragma once

#include <oleidl.h>

#include "platform/win32/com.h"

namespace vexa::win32 {

// A drop target that accepts dropped files and does nothing with them, so the
// web view never navigates to a dropped file.
ComPtr<IDropTarget> make_drop_target();

}  // namespace vexa::win32
