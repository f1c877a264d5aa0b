/*
 * Carries closures to the GLib main loop as one-shot idle sources, until a flag set at the end of
 * the loop turns new ones away.
 */
#include "platform/main_thread.h"

#include <glib.h>

#include <atomic>

namespace velmo::platform {
namespace {

std::atomic<bool> gEnded{false};

gboolean runTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool postToMainThread(std::function<void()> task) {
    if (gEnded.load()) return false;
    // The destroy notify frees the heap copy, also when the source is removed before it ran.
    g_idle_add_full(G_PRIORITY_DEFAULT, &runTask, new std::function<void()>(std::move(task)), &deleteTask);
    return true;
}

void mainLoopEnded() { gEnded.store(true); }

}  // namespace velmo::platform
