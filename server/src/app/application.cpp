/*
 * Starts the whole server in one function: it opens the data folder and database, applies
 * migrations, optionally seeds demo data, registers the routes and serves until stopped. The
 * long-lived parts are locals of run_server that refer to one another, so they live exactly as
 * long as the call. A standard exception on the way is logged and becomes exit code 1; a normal
 * stop returns 0.
 */
#include "app/application.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "accounts/routes.h"
#include "accounts/sessions.h"
#include "accounts/tokens.h"
#include "app/services.h"
#include "cabinet/support_access.h"
#include "common/crypto.h"
#include "common/log.h"
#include "files/file_store.h"
#include "files/routes.h"
#include "http/api.h"
#include "http/idempotency.h"
#include "http/server.h"
#include "live/hub.h"
#include "live/poll_clients.h"
#include "objects/migrations.h"
#include "objects/routes.h"
#include "objects/seed.h"
#include "outbox/outbox.h"
#include "seed/demo.h"
#include "signin/config.h"
#include "signin/routes.h"
#include "signin/seed.h"
#include "store/migrations.h"
#include "store/sqlite_database.h"
#include "testing/control_routes.h"
#include "updates/routes.h"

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
        const fs::path data = options.data_dir;
        // A folder made here is private; an existing one keeps the permissions its owner chose.
        if (!fs::exists(data)) {
            fs::create_directories(data);
            ::chmod(data.c_str(), 0700);
        }

        // The secret is kept in the data folder so that it outlasts a restart. Losing the file
        // invalidates the access tokens already issued.
        const std::string secret = load_or_create_secret(data / "token-secret");
        accounts::TokenSigner tokens(secret, options.access_ttl);
        store::SqliteDatabase db(data / "velmo.db");
        // Must come before seeding and pruning, which work on the tables.
        store::migrate(db, objects::migrations());
        if (options.seed) {
            if (!is_loopback(options.host)) {
                log_line("warning: the demo logins share one known password; serve them on loopback only");
            }
            if (seed::seed_demo(db, options.demo_password)) log_line("seeded the demo companies");
            // Runs on every start with seeding on, whatever the call above returned.
            objects::seed_demo(db);
        }

        accounts::Sessions sessions(db, tokens);
        live::Hub hub;
        hub.refuse_sockets(options.refuse_websocket);
        live::PollClients polls(hub);
        files::FileStore file_store(data / "files", db);
        outbox::Outbox outbox(data / "outbox");
        signin::SigninConfig signin_config;
        signin_config.test_providers = options.test_providers;
        signin_config.key = load_or_create_secret(data / "signin-secret");
        // Kept apart from the other seeding because it also needs the sign-in key and the outbox,
        // which are created just above.
        if (options.seed) signin::seed_demo(db, options.demo_password, signin_config.key, outbox);
        http::Idempotency idempotency(db);
        // Clears out expired refresh tokens left from earlier runs before any request is served.
        sessions.prune();
        idempotency.prune();

        // Route handlers capture this object by reference, so it has to stay alive until the
        // server has stopped.
        Services services{db, tokens, sessions, hub, file_store, outbox};
        http::Router router;
        accounts::add_auth_routes(router, services);
        signin::add_signin_routes(router, services, signin_config);
        accounts::add_me_routes(router, services);
        accounts::add_company_routes(router, services);
        accounts::add_team_routes(router, services);
        objects::add_routes(router, services);
        // The option is in megabytes and the routes take bytes: 50 becomes 52,428,800. The
        // resumable routes below get the same limit.
        files::add_file_routes(router, services, options.upload_limit_mb * 1024 * 1024);
        updates::add_update_routes(router, services, polls);
        files::add_resumable_routes(router, services,
                                    {data / "uploads", options.upload_limit_mb * 1024 * 1024,
                                     options.resumable_uploads, options.upload_session_ttl});
        // The test routes are registered only when the option asks for them; without it the router
        // does not know these paths.
        if (options.test_control) {
            testing::add_control_routes(router, services);
            signin::add_signin_test_routes(router, services);
            cabinet::add_support_access_test_routes(router, services);
        }

        http::ApiOptions api_options;
        if (options.web_dir) {
            api_options.web_root = fs::path(*options.web_dir);
            // A missing index.html is only a warning: the server starts all the same.
            if (!fs::exists(*api_options.web_root / "index.html")) {
                log_line("warning: " + *options.web_dir + " holds no index.html; build the web export first");
            }
        }
        api_options.web_origins = options.web_origins;
        // Passed as a function, not a value, so a later change of the hub's setting is seen at the
        // time of asking.
        api_options.sockets_refused = [&hub] { return hub.refusing_sockets(); };
        http::Api api(
            api_options, router, [&sessions](std::string_view token) { return sessions.authenticate(token); },
            idempotency);

        http::ServerOptions server_options;
        server_options.host = options.host;
        server_options.port = options.port;
        server_options.threads = options.threads;
        http::Server server(server_options, api, hub);
        const unsigned short port = server.listen();
        const std::string shown_host =
            options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
        // Set after listen() because the fallback uses the port actually returned, which need not
        // be the requested one. A configured origin takes precedence.
        signin_config.link_origin = !options.link_origin.empty()
                                        ? options.link_origin
                                        : "http://" + shown_host + ":" + std::to_string(port);
        // std::endl flushes, so a process reading this output through a pipe sees the line at
        // once, before run() blocks.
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
