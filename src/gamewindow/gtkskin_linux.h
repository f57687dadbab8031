// Linux edition: skin images of the game window from the resources compiled into the program.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace qelmar {

// A new reference to the decoded image ("PNG", "ICO"), or null when it is missing or broken.
GdkPixbuf* LoadEmbeddedPixbuf(const char* type, int id);

}  // namespace qelmar
