// Linked only into velmo-desktop-test: every page reports what it sees to the loopback collector
// named by VELMO_TEST_COLLECTOR and runs the collector's commands, so the window tests can drive
// the real program. The shipped velmo-desktop contains none of this.

#include <cstdlib>
#include <string>

#include "platform/build_hooks.h"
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

std::string jsString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

void installBuildHooks(Shell& shell) {
    const char* collector = std::getenv("VELMO_TEST_COLLECTOR");
    if (!collector || !*collector) return;
    std::string agent = kAgent;
    agent.replace(agent.find("__COLLECTOR__"), 13, jsString(collector));
    shell.addPageScript(agent);
}

}  // namespace velmo::platform
