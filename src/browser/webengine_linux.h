// Linux edition: what the launcher's web views share (WebKitGTK).
#pragma once

#include <webkit2/webkit2.h>

namespace qelmar {

// The settings every web view of the launcher is created with.
WebKitSettings* LauncherWebSettings();

// Without a compositing manager WebKit must not use hardware acceleration: on software GL
// it costs more memory and several times the CPU. Call before the first view is created.
void SetWebHardwareAccelerationNever();

}  // namespace qelmar
