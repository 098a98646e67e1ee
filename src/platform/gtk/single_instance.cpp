#include "platform/gtk/single_instance.h"

#include "platform/gtk/toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace vexa::gtk {
namespace {

// The running game is asked through GApplication's command line, the one call
// whose answer (an exit status) comes back to the launch that made it.
constexpr GApplicationFlags kFlags = G_APPLICATION_HANDLES_COMMAND_LINE;

void on_vanished(GDBusConnection*, const char*, gpointer gone) { *static_cast<bool*>(gone) = true; }

// Returns once nobody owns `name` on `bus` (at once when nobody does).
void wait_until_gone(GDBusConnection* bus, const std::string& name) {
  bool gone = false;
  const guint watch = g_bus_watch_name_on_connection(bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                     on_vanished, &gone, nullptr);
  while (!gone) g_main_context_iteration(nullptr, TRUE);
  g_bus_unwatch_name(watch);
}

// Whether anyone owns `name` on `bus`; a bus that does not answer counts as no.
bool owned(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return false;
  gboolean has_owner = FALSE;
  g_variant_get(reply, "(b)", &has_owner);
  g_variant_unref(reply);
  return has_owner;
}

}  // namespace

glib::GObjectPtr<GtkApplication> claim_instance(std::string_view application_id) {
  const std::string id(application_id);
  bool failed_alone = false;
  for (;;) {
    auto app = glib::GObjectPtr<GtkApplication>::adopt(gtk_application_new(id.empty() ? nullptr : id.c_str(), kFlags));
    GError* raw = nullptr;
    if (!g_application_register(G_APPLICATION(app.get()), nullptr, &raw)) {
      glib::GErrorPtr error(raw);
      // A game that ends while it is being asked fails the registration, which
      // is tried again once it has gone; one that fails twice with nobody to
      // wait for is fatal.
      auto bus = glib::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
      const bool someone = bus && owned(bus.get(), id);
      if (!someone && std::exchange(failed_alone, true)) fail_fast("g_application_register", error->message);
      if (someone) wait_until_gone(bus.get(), id);
      continue;
    }
    if (!g_application_get_is_remote(G_APPLICATION(app.get()))) {
      if (!id.empty() && !g_application_get_dbus_connection(G_APPLICATION(app.get()))) {
        std::fprintf(stderr, "vexa-zuzorev: no session bus: a second launch will not find this one\n");
      }
      return app;
    }
    auto bus = glib::GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    char name[] = "vexa-zuzorev";
    char* argv[] = {name, nullptr};
    const int answer = g_application_run(G_APPLICATION(app.get()), 1, argv);
    if (answer == static_cast<int>(InstanceAnswer::Presented)) std::exit(0);
    // Closing, or gone before it answered (GLib has said why): the launch starts
    // once the name is free; a game that holds it and did not answer is left alone.
    if (answer != static_cast<int>(InstanceAnswer::Closing) && owned(bus.get(), id)) std::exit(answer);
    wait_until_gone(bus.get(), id);
  }
}

}  // namespace vexa::gtk
