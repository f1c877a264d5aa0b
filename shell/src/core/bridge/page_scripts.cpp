/*
 * Produces the JavaScript that gives a page its calls into the shell, as text with the key and
 * names filled in. In the page, invoke turns a command and its payload into one JSON message that
 * parseBridgeMessage can read, hands it over through a prompt, and posts just the ticket that
 * comes back. A call that carries channels starts a pull loop for those not yet started, and its
 * promise settles after their loops have ended. The notification shim is built on invoke, so it
 * must run after the bridge script in the same document; without the bridge object it returns at
 * once.
 */
#include "core/bridge/page_scripts.h"

#include <cstdio>

namespace velmo {
namespace {

// Everything the page could later replace (JSON, Promise, Map, bind) is taken before any page
// script runs. The key only ever appears in the text handed to the captured postMessage; no
// function reachable by the page contains it in its source.
constexpr const char* kBridgeTemplate = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers[@HANDLER@];
  if (!port || Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) return;
  var post = port.postMessage.bind(port);
  // The shell learns which web view speaks through the view's own prompt: it answers a message with
  // a one-time ticket, which the shared message handler then redeems.
  var ask = window.prompt.bind(window);
  var stringify = JSON.stringify, parse = JSON.parse;
  var apply = Reflect.apply, defineProperty = Object.defineProperty, freeze = Object.freeze;
  var P = Promise, then = Promise.prototype.then, all = Promise.all;
  var Channels = Map, mapGet = Map.prototype.get, mapSet = Map.prototype.set, mapDelete = Map.prototype['delete'];
  var later = setTimeout;
  var KEY = @KEY@;
  var random = new Uint32Array(4);
  crypto.getRandomValues(random);
  var documentId = random[0].toString(36) + random[1].toString(36) + random[2].toString(36) + random[3].toString(36);
  var head = '{"k":' + stringify(KEY) + ',"d":' + stringify(documentId) + ',"t":' +
    (window.top === window ? 'true' : 'false') + ',"o":' + stringify(String(location.origin));
  KEY = null;
  var LABEL = String(ask(@HELLO@, '') || '');
  function send(message) {
    var ticket = ask(@ASK@, message);
    if (typeof ticket !== 'string' || ticket === '') return new P(function () {});
    return post(ticket);
  }
  var nextCall = 1, nextChannel = 1, serializing = null;
  var channels = new Channels();

  function settle(promise, ok, fail) { return apply(then, promise, [ok, fail]); }
  function text(error) { return typeof error === 'string' ? error : String(error && error.message || error); }

  function pull(id, state) {
    settle(send(head + ',"pull":' + (id >>> 0) + '}'), function (reply) {
      var batch;
      try { batch = parse(reply); } catch (e) { return; }
      for (var i = 0; i < batch.length; i++) {
        if (batch[i].end) {
          apply(mapDelete, channels, [id]);
          state.done();
          return;
        }
        try { state.handler(batch[i].m); } catch (e) { later(function () { throw e; }); }
      }
      pull(id, state);
    }, function () {});
  }

  function createChannel(handler) {
    if (typeof handler !== 'function') throw new TypeError('a channel needs a message handler');
    var id = nextChannel++;
    var state = { handler: handler, started: false, done: null, ended: null };
    state.ended = new P(function (resolve) { state.done = resolve; });
    apply(mapSet, channels, [id, state]);
    var channel = {};
    defineProperty(channel, 'id', { value: id, enumerable: true });
    defineProperty(channel, 'toJSON', { value: function () {
      if (serializing) serializing[serializing.length] = id;
      return { __channel: id };
    } });
    return freeze(channel);
  }

  function invoke(command, payload) {
    return new P(function (resolve, reject) {
      if (typeof command !== 'string') { reject('the command name must be a string'); return; }
      var used = [], body;
      serializing = used;
      try {
        body = payload === undefined || payload === null ? '{}' : stringify(payload);
      } catch (e) {
        serializing = null;
        reject(text(e));
        return;
      }
      serializing = null;
      if (typeof body !== 'string') body = '{}';
      var list = '', waits = [];
      for (var i = 0; i < used.length; i++) list += (i ? ',' : '') + (used[i] >>> 0);
      var reply = send(head + ',"i":' + (nextCall++) + ',"c":' + stringify(command) + ',"ch":[' + list + '],"p":' + body + '}');
      for (var j = 0; j < used.length; j++) {
        var state = apply(mapGet, channels, [used[j]]);
        if (!state) continue;
        if (!state.started) { state.started = true; pull(used[j], state); }
        waits[waits.length] = state.ended;
      }
      settle(reply, function (answer) {
        var result;
        try { result = parse(answer); } catch (e) { reject('the shell sent a malformed answer'); return; }
        // Every message of the call's channels is delivered before the call settles.
        settle(apply(all, P, [waits]), function () {
          if (result.ok) resolve(result.v); else reject(result.e);
        });
      }, function (error) { reject(text(error)); });
    });
  }

  var label = freeze({ label: LABEL });
  defineProperty(window, '__SHELL_INTERNALS__', {
    value: freeze({
      invoke: invoke,
      createChannel: createChannel,
      metadata: freeze({ currentWindow: label, currentWebview: freeze({ label: LABEL }) }),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)JS";

// Constructing a Notification sends notification|notify and ignores how that call ends. The
// options are copied first, so the page's own object stays unchanged, and the title argument
// overwrites a title inside them. The permission getter has to answer at once while the shell
// answers later, so a local variable holds the state: it starts as 'default' and is set by the
// query at the end, where true gives 'granted', false gives 'denied' and other answers give
// 'default'.
constexpr const char* kNotificationShim = R"JS((function () {
  'use strict';
  var internals = window.__SHELL_INTERNALS__;
  if (!internals) return;
  var invoke = internals.invoke;
  var permission = 'default';
  function ignore() {}
  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0) throw new TypeError("Failed to construct 'Notification': 1 argument required.");
      var given = Object.assign({}, options || {});
      given.title = String(title);
      this.title = given.title;
      this.body = given.body === undefined ? '' : String(given.body);
      this.icon = given.icon === undefined ? '' : String(given.icon);
      this.tag = given.tag === undefined ? '' : String(given.tag);
      this.data = given.data === undefined ? null : given.data;
      this.silent = given.silent === undefined ? null : given.silent;
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      invoke('notification|notify', { options: given }).then(ignore, ignore);
    }
    close() {}
    static get permission() { return permission; }
    static set permission(value) { throw new Error('Readonly property'); }
    static get maxActions() { return 0; }
    static requestPermission(callback) {
      return invoke('notification|request_permission').then(function (answer) {
        permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
        if (typeof callback === 'function') callback(answer);
        return answer;
      });
    }
  }
  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });
  if (permission === 'default') {
    invoke('notification|is_permission_granted').then(function (granted) {
      permission = granted === true ? 'granted' : granted === false ? 'denied' : 'default';
    }, ignore);
  }
})();)JS";

// The marker must be present: find would otherwise return npos and replace would throw
// std::out_of_range. Just the first occurrence changes, so a marker used twice in a template would
// keep its second copy.
void replaceOnce(std::string& text, std::string_view marker, const std::string& value) {
    text.replace(text.find(marker), marker.size(), value);
}

}  // namespace

// Works byte by byte and adds the surrounding quotes itself, so a template must not put quotes
// around its marker. For example, the three characters a"< become "a\"\x3c".
std::string jsStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            // A raw line break inside a quoted literal is a syntax error in JavaScript and would
            // stop the whole script from running.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // Covers "<" whatever follows it, so the literal can contain neither a closing script
            // tag nor the start of an HTML comment.
            case '<':
                out += "\\x3c";
                break;
            default:
                // The cast matters where char is signed: bytes of 0x80 and above would be negative
                // there, pass this test and be escaped one by one, which would break UTF-8
                // characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    // \x takes exactly two hex digits, hence the zero padding: a tab becomes \x09.
                    // Four characters and the terminating zero fit in the buffer.
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Channel ids get into a message through serialization: while invoke stringifies a payload, the
// toJSON of a channel inside it records its id. With channel 1 in a field named on, the message
// carries "ch":[1] and "p":{"on":{"__channel":1}}, the form channelRef reads. The call itself is
// sent before the first pull of its channels. A pull is answered with a batch; an entry marked end
// removes the channel and lets the call settle, otherwise the next pull follows.
std::string bridgeScript(std::string_view key) {
    std::string script = kBridgeTemplate;
    // When the web view has no handler of this name, the script returns before it defines
    // anything.
    replaceOnce(script, "@HANDLER@", jsStringLiteral(kBridgeHandlerName));
    // The script puts the key into the common start of its messages, then clears the variable. The
    // key must not contain one of the markers replaced below, because the search would find it
    // there first.
    replaceOnce(script, "@KEY@", jsStringLiteral(key));
    // The answer becomes the label in metadata; a null answer turns into an empty label.
    replaceOnce(script, "@HELLO@", jsStringLiteral(kBridgeHelloPrompt));
    // An empty or non-string answer leaves the promise of that send pending instead of rejecting
    // it.
    replaceOnce(script, "@ASK@", jsStringLiteral(kBridgeTicketPrompt));
    return script;
}

const std::string& notificationShimScript() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string script = kNotificationShim;
    return script;
}

}  // namespace velmo
