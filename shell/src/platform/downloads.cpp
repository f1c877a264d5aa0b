#include "platform/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/assets/app_response.h"
#include "core/assets/resolve.h"
#include "core/policies/download_name.h"
#include "core/runtime/worker_pool.h"
#include "platform/shell.h"

namespace velmo::platform {
namespace {

// Links with a download attribute to files of the bundle: the web view's download machinery cannot
// read the app scheme, so the page reads the file and saves it as a blob under the link's name.
constexpr const char* kBundleDownloadScript = R"JS((function () {
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || !event.target || !event.target.closest) return;
    var link = event.target.closest('a[download]');
    if (!link) return;
    var url;
    try { url = new URL(link.href, location.href); } catch (error) { return; }
    if (url.protocol !== 'app:') return;
    event.preventDefault();
    var name = link.getAttribute('download') || decodeURIComponent(url.pathname.split('/').pop() || '');
    fetch(url.href).then(function (response) { return response.blob(); }).then(function (blob) {
      var save = document.createElement('a');
      save.href = URL.createObjectURL(blob);
      save.download = name;
      document.documentElement.appendChild(save);
      save.click();
      save.remove();
      setTimeout(function () { URL.revokeObjectURL(save.href); }, 60000);
    }).catch(function (error) { console.error(error); });
  });
})();)JS";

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

// Creates the first free "stem (n).ext" file exclusively, so two downloads of one name at once
// still get two files; returns its path, or nothing when no file can be created there.
std::string reserveFreeFile(const std::string& folder, const std::string& proposed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = freeDownloadName(proposed, [&](const std::string& candidate) {
            return access(std::string(folder).append("/").append(candidate).c_str(), F_OK) == 0;
        });
        std::string path = std::string(folder).append("/").append(name);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) break;  // another program took the name first: try the next one
    }
    return {};
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
    std::string path = reserveFreeFile(downloadsFolder(), plainDownloadName(suggested ? suggested : ""));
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

// A download of a bundle file that no page script caught (a navigation, a detached link): the
// file is saved from the table under the last part of its path.
void saveBundleFile(const AssetTable* table, std::string url) {
    std::string folder = downloadsFolder();
    runtime().post([table, url = std::move(url), folder = std::move(folder)] {
        AppResponse answer = answerAppRequest(*table, url);
        if (answer.status != 200) return;
        std::string path = appRequestPath(url);
        std::string target = reserveFreeFile(folder, plainDownloadName(path.substr(path.rfind('/') + 1)));
        if (target.empty()) return;
        if (FILE* out = std::fopen(target.c_str(), "wb")) {
            bool ok = std::fwrite(answer.body.data(), 1, answer.body.size(), out) == answer.body.size();
            ok = std::fclose(out) == 0 && ok;
            if (!ok) std::remove(target.c_str());
        }
    });
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, Shell* shell) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (uri && g_str_has_prefix(uri, "app:")) {
        std::string url = uri;
        webkit_download_cancel(download);
        saveBundleFile(shell->context().assets, std::move(url));
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), nullptr);
}

}  // namespace

void attachDownloadPolicy(Shell& shell) {
    g_signal_connect(shell.webContext(), "download-started", G_CALLBACK(onDownloadStarted), &shell);
}

void installDownloadScripts(Shell& shell) { shell.addPageScript(kBundleDownloadScript); }

}  // namespace velmo::platform
