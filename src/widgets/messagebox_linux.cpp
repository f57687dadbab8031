#include <gtk/gtk.h>

#include "widgets/messagebox.h"

namespace qelmar {

// A plain GTK question until the skinned box is drawn.
int CCustomMessageBox::DoModal() {
    if (!gtk_init_check(nullptr, nullptr)) return kIdCancel;
    GtkWidget* dialog = gtk_message_dialog_new(static_cast<GtkWindow*>(owner_), GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s",
                                               text_.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption_.c_str());
    int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return answer == GTK_RESPONSE_OK ? kIdOk : kIdCancel;
}

}  // namespace qelmar
