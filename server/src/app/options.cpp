/*
 * Reads the command line into Options, or into the first error met. The loop splits
 * "--name=value", takes flags first, and then fetches one value for the long options left over,
 * from the same argument or the next one. Each branch checks its value before storing it, and the
 * first failure returns at once, so the caller never gets half-read options. What depends on
 * several options, the required data folder and the default for registration, is settled after the
 * loop, which makes their order on the command line irrelevant.
 */
#include "app/options.h"

#include <charconv>

#include "common/clock.h"

namespace velmo {

namespace {

// Accepts the text only if all of it is one number within min and max. from_chars stops at the
// first character that does not fit, so "80x" leaves end short of the text and is refused, as are
// an empty text and a leading space or plus. A number too big for T, such as 70000 for a 16-bit
// port, comes back as an error code rather than wrapped. On failure out keeps its old value.
template <typename T>
bool parse_int(const std::string& text, T& out, T min, T max) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
    out = value;
    return true;
}

}  // namespace

// The defaults and limits in this text are typed by hand, so a change in Options or in the checks
// of parse_options has to be repeated here.
std::string help_text() {
    return R"(velmo-server: the local Service API of Velmo (REST under /api/v1, the live socket /ws, stored files)

Usage: velmo-server --data DIR [options]

  --data DIR            data folder: database, stored files, outbox of messages, the token secret (required)
  --host HOST           address to listen on (default 127.0.0.1)
  --port PORT           port to listen on (default 8787; 0 picks a free one, printed on start)
  --seed demo           seed the demo companies and their data; each area seeds once per data folder
  --demo-password P     password of every demo login (default "velmo-demo"; for loopback demos only)
  --web DIR             also serve the web export from DIR, so pages and API share one origin
  --web-origin ORIGIN   allow one more cross-origin caller (repeatable); app://localhost and
                        http://127.0.0.1:* and http://localhost:* are always allowed
  --access-ttl SECONDS  lifetime of access tokens (default 900)
  --refresh-grace SECONDS  a spent refresh token sent again this soon gets the same new pair; later
                        it ends its session (default 5)
  --threads N           network threads, for sockets only (default 2)
  --workers N           threads that run the requests: password hashing, storage, disk (default 4;
                        0 runs them on the network threads, as a baseline for benchmarks)
  --upload-limit MB     largest accepted upload (default 64)
  --no-resumable-uploads  refuse uploads in parts (501), so clients send files in one request
  --upload-session-ttl SECONDS  an unfinished upload in parts expires this long after its last
                        part (default 86400)
  --link-origin ORIGIN  origin of the web client in e-mailed links (default: this server's address)
  --registration on|off  offer registration of accounts and new companies (default: on with
                        --seed demo, else off)
  --test-control        enable the test-only routes under /api/v1/_test/, the settable clock among
                        them (never in real use)
  --test-providers      offer stand-ins for Yandex ID and MAX sign-in, which need the internet (tests only)
  --refuse-websocket    refuse upgrades to the live socket, so clients long-poll (tests; with
                        --test-control, POST /api/v1/_test/live switches it at run time)
  --clock INSTANT       start the server's clock at INSTANT (e.g. 2026-03-02T09:00:00Z) and let it run
                        from there, so the demo seed and every "today" are reckoned from it (tests)
  --help                this text

Prints "listening on http://HOST:PORT" when ready; logs one line per request to standard error;
stops cleanly on SIGINT or SIGTERM.
)";
}

std::variant<Options, ShowHelp, OptionError> parse_options(const std::vector<std::string>& args) {
    Options options;
    std::optional<bool> registration;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // rfind with position 0 is a starts-with test. The split is at the first equals sign, so
        // "--demo-password=a=b" gives the value "a=b". From here on name is the bare option, which
        // the comparisons and the error messages rely on.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Taking the next argument also moves the loop's index past it, so it is not read again as
        // an option. Calling this twice for one option would swallow two arguments.
        const auto value = [&]() -> std::optional<std::string> {
            if (inline_value) return inline_value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        const auto missing = [&] { return OptionError{name + " needs a value"}; };

        // Arguments are handled in order: help wins over whatever follows it and needs no --data,
        // but a bad option before it is reported instead.
        if (name == "--help" || name == "-h") return ShowHelp{};
        // The flags are matched before value() is called; further down they would eat the argument
        // after them.
        if (name == "--test-control") {
            options.test_control = true;
            continue;
        }
        if (name == "--refuse-websocket") {
            options.refuse_websocket = true;
            continue;
        }
        if (name == "--no-resumable-uploads") {
            options.resumable_uploads = false;
            continue;
        }
        if (name == "--test-providers") {
            options.test_providers = true;
            continue;
        }
        // An argument that does not start with "--" gets no value and falls through to the unknown
        // option error.
        const std::optional<std::string> v = (name.rfind("--", 0) == 0) ? value() : std::nullopt;
        if (name == "--host") {
            if (!v || v->empty()) return missing();
            options.host = *v;
        } else if (name == "--port") {
            // Zero is within range because it asks for a free port.
            if (!v || !parse_int<unsigned short>(*v, options.port, 0, 65535))
                return OptionError{"--port needs a port number"};
        } else if (name == "--data") {
            if (!v || v->empty()) return missing();
            options.data_dir = *v;
        } else if (name == "--seed") {
            // No other value gets through, so a filled seed means the demo seed; the default for
            // registration below counts on that.
            if (!v || *v != "demo") return OptionError{"--seed takes only \"demo\""};
            options.seed = *v;
        } else if (name == "--demo-password") {
            if (!v || v->size() < 6) return OptionError{"--demo-password needs at least 6 characters"};
            options.demo_password = *v;
        } else if (name == "--web") {
            if (!v || v->empty()) return missing();
            options.web_dir = *v;
        } else if (name == "--registration") {
            if (!v || (*v != "on" && *v != "off")) return OptionError{"--registration takes on or off"};
            // Kept apart from options until the loop ends, so that an explicit "off" can be told
            // from an option that was not given.
            registration = *v == "on";
        } else if (name == "--link-origin") {
            if (!v || (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)) {
                return OptionError{"--link-origin needs an http:// or https:// origin"};
            }
            options.link_origin = *v;
            // Trailing slashes are cut however many there are, so an origin ending in "//" is
            // stored without either.
            while (!options.link_origin.empty() && options.link_origin.back() == '/')
                options.link_origin.pop_back();
        } else if (name == "--clock") {
            // The instant must carry its zone: 2026-03-02T12:00:00+03:00 and 2026-03-02T09:00:00Z
            // give the same unix milliseconds, while the same text without a zone is refused.
            const auto start = v ? parse_iso_instant(*v) : std::nullopt;
            if (!start) return OptionError{"--clock needs an ISO-8601 instant such as 2026-03-02T09:00:00Z"};
            options.clock_start = *start;
        } else if (name == "--web-origin") {
            if (!v || v->empty()) return missing();
            // This option adds to a list; for the others that take a value, a later one replaces
            // the earlier.
            options.web_origins.push_back(*v);
        } else if (name == "--access-ttl") {
            // The upper bound is 30 days, 2592000 seconds; zero is refused.
            if (!v || !parse_int<std::int64_t>(*v, options.access_ttl, 1, 30LL * 24 * 3600)) {
                return OptionError{"--access-ttl needs a number of seconds"};
            }
        } else if (name == "--refresh-grace") {
            if (!v || !parse_int<std::int64_t>(*v, options.refresh_grace, 0, 300)) {
                return OptionError{"--refresh-grace needs 0 to 300 seconds"};
            }
        } else if (name == "--threads") {
            if (!v || !parse_int<int>(*v, options.threads, 1, 64))
                return OptionError{"--threads needs 1 to 64"};
        } else if (name == "--workers") {
            // Zero is allowed here, unlike for --threads, since the network threads can run the
            // handlers but nothing can stand in for them.
            if (!v || !parse_int<int>(*v, options.workers, 0, 64))
                return OptionError{"--workers needs 0 to 64"};
        } else if (name == "--upload-limit") {
            if (!v || !parse_int<std::size_t>(*v, options.upload_limit_mb, 1, 4096)) {
                return OptionError{"--upload-limit needs a number of megabytes"};
            }
        } else if (name == "--upload-session-ttl") {
            if (!v || !parse_int<std::int64_t>(*v, options.upload_session_ttl, 1, 30LL * 24 * 3600)) {
                return OptionError{"--upload-session-ttl needs a number of seconds"};
            }
        } else {
            return OptionError{"unknown option " + name + " (see --help)"};
        }
    }
    if (options.data_dir.empty()) return OptionError{"--data DIR is required (see --help)"};
    // An explicit choice wins over the default: "--seed demo --registration off" ends as false in
    // either order, and "--seed demo" alone as true.
    options.registration = registration.value_or(options.seed.has_value());
    return options;
}

}  // namespace velmo
