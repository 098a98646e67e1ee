#include "platform/gtk/full_screen.h"

namespace vexa::gtk {
namespace {

void set_full_screen(GtkWindow* window, bool on) {
  if (on) {
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
}

gboolean on_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer window) {
  if (keyval != GDK_KEY_F11 || (state & GDK_MODIFIER_MASK & ~GDK_LOCK_MASK) != 0) return FALSE;
  set_full_screen(GTK_WINDOW(window), !gtk_window_is_fullscreen(GTK_WINDOW(window)));
  return TRUE;  // the page never sees it, so it cannot also act on it
}

// WebKit goes on with its own element full screen afterwards (FALSE), which
// asks the same of the window and is then a no-op.
gboolean on_enter(WebKitWebView*, gpointer window) {
  set_full_screen(GTK_WINDOW(window), true);
  return FALSE;
}

// The page leaving full screen ends the window's, however it began: WebKit by
// itself would put back a full screen that F11 had made before the page's.
gboolean on_leave(WebKitWebView*, gpointer window) {
  set_full_screen(GTK_WINDOW(window), false);
  return FALSE;
}

}  // namespace

void add_full_screen_key(GtkWindow* window) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), window);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

void follow_page_full_screen(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_enter), window);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(on_leave), window);
}

}  // namespace vexa::gtk
