#pragma once

#include <gtk/gtk.h>

namespace velmo::platform {

// Opens the print dialog for the window's web view, attached to that window, with zero margins.
void printWindow(GtkWindow* window);

}  // namespace velmo::platform
