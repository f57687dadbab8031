// Linux edition: what the launcher's web views share (WebKitGTK).
#pragma once

#include <webkit2/webkit2.h>

#include "browser/errorpage.h"

namespace qelmar {

// The settings every web view of the launcher is created with.
WebKitSettings* LauncherWebSettings();

// Without a compositing manager WebKit must not use hardware acceleration: on software GL
// it costs more memory and several times the CPU. Call before the first view is created.
void SetWebHardwareAccelerationNever();

// Whether a failed load was only stopped on purpose (a cancelled navigation, a load that a
// newer one replaced, a response handed elsewhere): there is nothing to tell the player.
bool IsStoppedLoad(const GError* error);

// What a failed load's error means to a player.
LoadErrorKind LoadErrorKindOf(const GError* error);

// Shows the launcher's own error page in `view` for the failed load of `uri`: the view
// keeps `uri` as its address, so that a reload (the page's button, a refresh) asks for it
// again. The page's load is not a navigation: it reaches no navigation policy decision,
// and completes like any document (a "finished" load of its own).
void ShowErrorPage(WebKitWebView* view, const char* uri, const GError* error);

}  // namespace qelmar
