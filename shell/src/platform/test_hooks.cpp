// Linked only into velmo-desktop-test: every page reports what it sees to the loopback collector
// named by VELMO_TEST_COLLECTOR and runs the collector's commands, so the window tests can drive
// the real program; notices and print requests are written to standard output; the updater may be
// pointed at the test's own feed (VELMO_TEST_UPDATE_FEED, VELMO_TEST_UPDATE_PUBKEY), trusts the
// test's authority (VELMO_TEST_CA_FILE) and takes tiny transfer limits (VELMO_TEST_UPDATE_LIMITS, a
// JSON object); VELMO_TEST_LOCAL_STORAGE (a JSON object of strings) gives pages
// local storage entries they start with when absent, such as a signed-in account. The shipped
// velmo-desktop contains none of this.

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "core/bridge/page_scripts.h"
#include "core/config/app_config.h"
#include "platform/build_hooks.h"
#include "platform/notifications.h"
#include "platform/shell.h"

namespace velmo::platform {
namespace {

constexpr const char* kAgent = R"JS((function () {
  var collector = __COLLECTOR__;
  var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
  function send(kind, data) {
    var body = JSON.stringify({ id: id, kind: kind, href: location.href, data: data === undefined ? null : data });
    if (!navigator.sendBeacon(collector + '/event', body)) {
      fetch(collector + '/event', { method: 'POST', body: body, keepalive: true });
    }
  }
  var received = 0;
  // The poll names the last command received, so one lost with an aborted request comes again.
  function poll() {
    fetch(collector + '/command?id=' + id + '&ack=' + received).then(function (r) { return r.json(); }).then(function (cmd) {
      if (cmd && cmd.code && cmd.seq > received) {
        received = cmd.seq;
        new Promise(function (ok) { ok((0, eval)(cmd.code)); }).then(
          function (value) { send('result', { seq: cmd.seq, ok: true, value: value === undefined ? null : value }); },
          function (error) { send('result', { seq: cmd.seq, ok: false, value: String(error) }); });
      }
      poll();
    }, function () { setTimeout(poll, 250); });
  }
  send('start', { hasOpener: window.opener !== null });
  window.addEventListener('load', function () {
    send('load', {
      title: document.title,
      characterSet: document.characterSet,
      contentType: document.contentType,
      text: document.body ? document.body.innerText : '',
      hasOpener: window.opener !== null,
      secure: window.isSecureContext,
    });
    poll();
  });
})();)JS";

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Runs at document start, before the page's own scripts read their storage.
constexpr const char* kStorageSeed = R"JS((function () {
  try {
    var seed = JSON.parse(__SEED__);
    for (var key in seed) if (localStorage.getItem(key) === null) localStorage.setItem(key, seed[key]);
  } catch (e) {}
})();)JS";

}  // namespace

void adjustConfig(AppConfig& config) {
    if (const char* feed = env("VELMO_TEST_UPDATE_FEED")) {
        config.updates.endpoints.clear();
        std::string list = feed;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) config.updates.endpoints.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    if (const char* key = env("VELMO_TEST_UPDATE_PUBKEY")) config.updates.pubkey = key;
    if (const char* ca = env("VELMO_TEST_CA_FILE")) config.updates.caFile = ca;
    if (const char* text = env("VELMO_TEST_UPDATE_LIMITS")) {
        auto limits = nlohmann::json::parse(text, nullptr, false);
        UpdateLimits& l = config.updates.limits;
        if (limits.is_object()) {
            l.checkTimeout =
                std::chrono::milliseconds(limits.value("checkTimeoutMs", l.checkTimeout.count()));
            l.downloadTimeout =
                std::chrono::milliseconds(limits.value("downloadTimeoutMs", l.downloadTimeout.count()));
            l.connectTimeout =
                std::chrono::milliseconds(limits.value("connectTimeoutMs", l.connectTimeout.count()));
            l.lowSpeedBytesPerSecond = limits.value("lowSpeedBytesPerSecond", l.lowSpeedBytesPerSecond);
            l.lowSpeedTime =
                std::chrono::seconds(limits.value("lowSpeedTimeSeconds", l.lowSpeedTime.count()));
            l.maxManifestBytes = limits.value("maxManifestBytes", l.maxManifestBytes);
            l.maxArchiveBytes = limits.value("maxArchiveBytes", l.maxArchiveBytes);
        }
    }
}

void installBuildHooks(Shell& shell) {
    if (const char* seed = env("VELMO_TEST_LOCAL_STORAGE")) {
        std::string script = kStorageSeed;
        script.replace(script.find("__SEED__"), 8, jsStringLiteral(seed));
        shell.addPageScript(script);
    }
    setNotificationObserver([](const Notice& notice) {
        nlohmann::json line = {
            {"title", notice.title},
            {"body", notice.body},
            {"icon", notice.icon ? nlohmann::json(*notice.icon) : nlohmann::json(nullptr)},
            {"sound", notice.sound ? nlohmann::json(*notice.sound) : nlohmann::json(nullptr)}};
        std::printf("velmo-test-notification %s\n", line.dump().c_str());
        std::fflush(stdout);
    });
    const char* collector = env("VELMO_TEST_COLLECTOR");
    if (!collector) return;
    std::string agent = kAgent;
    agent.replace(agent.find("__COLLECTOR__"), 13, jsStringLiteral(collector));
    shell.addPageScript(agent);
}

}  // namespace velmo::platform
