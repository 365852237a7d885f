#pragma once
// The window's icon: a bill on the brand red, drawn by the program itself so
// that it carries its own artwork at every size the desktop asks for.

#include <gtk/gtk.h>

namespace shell {

// Gives `window` the icon at each size a desktop picks from.
void set_window_icon(GtkWindow* window);

}  // namespace shell
