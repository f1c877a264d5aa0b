#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "http/message.h"
#include "http/router.h"
#include "http/upgrade.h"

namespace velmo::http {

// What the network layer asks of the application; plain structs in, plain structs out.
class RequestHandler {
  public:
    virtual ~RequestHandler() = default;
    virtual Response handle(const Request& request) = 0;
    // The same, for handlers that may answer later (long polls); `done` may be called from any thread.
    // The request stays valid until `done` is called.
    virtual void handle_async(const Request& request, const std::function<void(Response)>& done) {
        done(handle(request));
    }
    // Whether the answer needs no storage and no disk (probes, preflights), so the network thread gives it
    // at once; every other request is handled on a worker thread.
    virtual bool answers_inline(const Request& /*request*/) { return false; }
    // Where a multipart body of this request is received to files as it arrives (Request::form); empty:
    // the body is read into memory.
    virtual std::filesystem::path form_folder(const Request& /*head*/) { return {}; }
    // Largest body accepted for a request, judged from its head (method, path, headers; no body yet).
    virtual std::size_t body_limit(const Request& head) = 0;
    // An upgrade to the live socket: the caller to attach, or the answer that refuses it.
    virtual std::variant<Caller, Response> open_socket(const Request& head) = 0;
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8787;
    int threads = 2;  // network threads: sockets only
    // Threads that run the handlers (password hashing, storage, disk); 0 runs them on the network threads.
    int workers = 4;
    std::size_t header_limit = std::size_t{16} * 1024;
    std::chrono::seconds idle_timeout{60};  // waiting for a request head, keep-alive included
    std::chrono::seconds body_timeout{120};
};

// HTTP/1.1 with keep-alive and the WebSocket upgrade of "/ws".
class Server {
  public:
    Server(ServerOptions options, RequestHandler& handler, UpgradeHandler& upgrades);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; returns the port (useful with port 0). Throws when the address is taken.
    unsigned short listen();
    // Serves until SIGINT or SIGTERM (or stop()), then closes the upgraded connections and returns.
    void run();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::http
