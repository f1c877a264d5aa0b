#include "platform/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <string>

#include "core/policies/download_name.h"
#include "platform/shell.h"

namespace velmo::platform {
namespace {

std::string downloadsFolder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && *folder) {
        g_mkdir_with_parents(folder, 0755);
        return folder;
    }
    gchar* cwd = g_get_current_dir();
    std::string out = cwd;
    g_free(cwd);
    return out;
}

// Creates the file exclusively, so two downloads of the same name at once still get two names.
bool reserve(const std::string& path) {
    int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    return true;
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
    std::string folder = downloadsFolder();
    const std::string proposed = plainDownloadName(suggested ? suggested : "");
    std::string path;
    // Another program may take the free name before it is reserved; then the next one is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = freeDownloadName(proposed, [&](const std::string& candidate) {
            return g_file_test((folder + G_DIR_SEPARATOR_S + candidate).c_str(), G_FILE_TEST_EXISTS);
        });
        path = folder + G_DIR_SEPARATOR_S + name;
        if (reserve(path)) break;
        path.clear();
        if (errno != EEXIST) break;
    }
    if (path.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(download, TRUE);  // the file is our own reservation
    webkit_download_set_destination(download, uri);
    g_free(uri);
    g_object_set_data_full(G_OBJECT(download), "velmo-reserved", g_strdup(path.c_str()), g_free);
    return TRUE;
}

// A failed download leaves nothing behind: the reserved file goes if nothing was written into it.
void onFailed(WebKitDownload* download, GError*, gpointer) {
    const char* path = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "velmo-reserved"));
    GStatBuf st;
    if (path && g_stat(path, &st) == 0 && st.st_size == 0) g_unlink(path);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), nullptr);
}

}  // namespace

void attachDownloadPolicy(Shell& shell) {
    g_signal_connect(shell.webContext(), "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace velmo::platform
