#include "app/application.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "accounts/sessions.h"
#include "accounts/tokens.h"
#include "app/area.h"
#include "app/services.h"
#include "common/clock.h"
#include "common/crypto.h"
#include "common/log.h"
#include "files/file_store.h"
#include "http/api.h"
#include "http/idempotency.h"
#include "http/server.h"
#include "live/hub.h"
#include "live/poll_clients.h"
#include "live/socket_session.h"
#include "outbox/outbox.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"

namespace velmo {

namespace {

bool is_loopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

int run_server(const Options& options) {
    namespace fs = std::filesystem;
    try {
        init_crypto();
        if (options.clock_start) set_clock(*options.clock_start);
        const fs::path data = options.data_dir;
        // A folder made here is private; an existing one keeps the permissions its owner chose.
        if (!fs::exists(data)) {
            fs::create_directories(data);
            ::chmod(data.c_str(), 0700);
        }

        const std::string secret = load_or_create_secret(data / "token-secret");
        accounts::TokenSigner tokens(secret, options.access_ttl);
        store::SqliteDatabase db(data / "velmo.db");
        // The areas are kept for as long as the server runs: their routes use what they hold.
        std::string link_origin;
        const std::vector<app::Area> areas = app::areas({options, data, link_origin});
        store::migrate(db, app::all_migrations(areas));
        outbox::Outbox outbox(data / "outbox");
        if (options.seed) {
            if (!is_loopback(options.host)) {
                log_line("warning: the demo logins share one known password; serve them on loopback only");
            }
            std::string seeded;
            for (const auto& name : app::run_seed_steps(areas, {db, options.demo_password, outbox})) {
                seeded += (seeded.empty() ? "" : ", ") + name;
            }
            if (!seeded.empty()) log_line("seeded the demo data: " + seeded);
        }

        live::Hub hub;
        hub.refuse_sockets(options.refuse_websocket);
        accounts::Sessions sessions(db, tokens, hub);
        sessions.set_refresh_grace(options.refresh_grace);
        live::PollClients polls(hub);
        live::SocketUpgrades upgrades(hub);
        files::FileStore file_store(data / "files", db);
        http::Idempotency idempotency(db);
        sessions.prune();
        idempotency.prune();

        Services services{db, tokens, sessions, hub, polls, file_store, outbox};
        http::Router router;

        http::ApiOptions api_options;
        if (options.web_dir) {
            api_options.web_root = fs::path(*options.web_dir);
            if (!fs::exists(*api_options.web_root / "index.html")) {
                log_line("warning: " + *options.web_dir + " holds no index.html; build the web export first");
            }
        }
        api_options.web_origins = options.web_origins;
        api_options.sockets_refused = [&hub] { return hub.refusing_sockets(); };
        http::Api api(
            api_options, router, [&sessions](std::string_view token) { return sessions.authenticate(token); },
            idempotency);

        http::ServerOptions server_options;
        server_options.host = options.host;
        server_options.port = options.port;
        server_options.threads = options.threads;
        server_options.workers = options.workers;
        http::Server server(server_options, api, upgrades);
        const unsigned short port = server.listen();
        const std::string shown_host =
            options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
        link_origin = !options.link_origin.empty() ? options.link_origin
                                                   : "http://" + shown_host + ":" + std::to_string(port);
        // Routes are added once the port, and so the link origin, is known; nothing is served before run().
        for (const app::Area& area : areas) {
            if (area.routes) area.routes(router, services);
        }
        if (options.test_control) {
            for (const app::Area& area : areas) {
                if (area.test_routes) area.test_routes(router, services);
            }
        }
        std::cout << "listening on http://" << shown_host << ":" << port << std::endl;
        server.run();
        // Held polls keep their connections; they are answered while the network objects still exist.
        polls.shutdown();
        log_line("stopped");
        return 0;
    } catch (const std::exception& error) {
        log_line(std::string("velmo-server: ") + error.what());
        return 1;
    }
}

}  // namespace velmo
