/*
 * Runs an HTTP/1.1 server on Boost.Asio and Beast, with one self-owning session object per
 * accepted connection. A session loops through reading a head, choosing limits, reading the body,
 * handing the request to the application and writing the answer, then starts again on keep-alive.
 * Each session's callbacks run on its own strand, while handlers may run on a worker pool and post
 * their answer back to that strand. An authorised upgrade of "/ws" leaves the loop, its stream
 * given to the upgrade handler. Listening must come before running.
 */
#include "http/server.h"

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "common/log.h"
#include "http/errors.h"
#include "http/file_slice_body.h"
#include "http/form_spool_body.h"
#include "http/multipart.h"

namespace velmo::http {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using BeastRequest = bhttp::request<bhttp::string_body>;

// Only ASCII letters change, whatever the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// For "/a?x=1" this gives path "/a" and query "x=1"; without a '?' the whole target is the path.
// The path is not percent-decoded here.
Request to_request(const BeastRequest& req, const std::string& remote) {
    Request out;
    out.method = std::string(req.method_string());
    out.target = std::string(req.target());
    const size_t q = out.target.find('?');
    out.path = out.target.substr(0, q);
    if (q != std::string::npos) out.query = out.target.substr(q + 1);
    for (const auto& field : req) {
        // Names become lowercase keys, which Request::header() relies on. A repeated header is
        // folded into one value, so two fields "a" and "b" read as "a, b".
        auto [it, inserted] = out.headers.emplace(lower(field.name_string()), std::string(field.value()));
        if (!inserted) it->second += ", " + std::string(field.value());
    }
    out.remote = remote;
    return out;
}

// Kept alive by the shared_ptr that each pending callback captures; when no operation, handler or
// answer holds one, the session is destroyed. Each step is started by the end of the one before,
// so the members are used without a lock.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket socket, RequestHandler& handler, UpgradeHandler& upgrades,
                const ServerOptions& options, net::thread_pool* workers)
        : stream_(std::move(socket)), handler_(handler), upgrades_(upgrades), options_(options), workers_(workers) {
        // The peer may be gone already; the error code keeps that from throwing, and `remote_`
        // then stays empty.
        beast::error_code ec;
        const auto endpoint = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = endpoint.address().to_string();
    }

    // shared_from_this() needs an owning shared_ptr, so reading starts here and not in the
    // constructor.
    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_head(); });
    }

  private:
    // Starts one request cycle. A Beast parser handles a single message, so a fresh one is made
    // each time; `buffer_` is kept because it may already hold bytes of the next request.
    void read_head() {
        form_parser_.reset();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(options_.header_limit));
        // The body limit is chosen once the head is known (on_head); until then nothing is refused for it.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_after(options_.idle_timeout);
        bhttp::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
    }

    void on_head(beast::error_code ec) {
        if (ec == bhttp::error::header_limit) {
            return refuse(431, "request/header_too_large", "Слишком большие заголовки запроса.");
        }
        if (ec) {
            // Comparing categories tells Beast's own parse errors from socket errors and timeouts.
            // end_of_stream shares that category but only means the peer closed between requests.
            const bool unparsable =
                &ec.category() == &bhttp::make_error_code(bhttp::error::bad_target).category() &&
                ec != bhttp::error::end_of_stream;
            // Anything else is a closed, reset or idle connection: nobody to answer.
            if (!unparsable) return shutdown();
            return refuse(400, "request/malformed", "Некорректный запрос.");
        }
        started_ = std::chrono::steady_clock::now();
        auto& req = parser_->get();
        head_ = to_request(req, remote_);

        if (beast::websocket::is_upgrade(req) && head_.path == "/ws") return upgrade();

        const std::size_t limit = handler_.body_limit(head_);
        // A declared length over the limit is refused before the body is read. A chunked body
        // declares none, so the parser's own limit stops it during the read and on_body() sends
        // the same 413.
        if (const auto length = parser_->content_length(); length && *length > limit) {
            return refuse(413, "request/too_large", "Слишком большой запрос.");
        }
        // Set before the parser may be moved into `form_parser_`, which carries the limit along.
        parser_->body_limit(limit);
        const bool expects_continue = beast::iequals(req[bhttp::field::expect], "100-continue");
        // Beast reads no more than the buffer has room for, and the room left after a head is a few hundred
        // bytes: without this a large body arrives in as many small reads (and timer resets) as it has KiB.
        if (const auto length = parser_->content_length();
            parser_->chunked() || (length && *length > kBodyReadSize)) {
            // A declared length of 65536 leaves the buffer alone, 65537 reserves; a chunked body
            // reserves in any case, its size being unknown.
            buffer_.reserve(kBodyReadSize);
        }
        if (auto folder = handler_.form_folder(head_); !folder.empty()) {
            // Without a boundary the body is read into memory, under the same limit.
            if (auto boundary = form_boundary(head_.header("content-type"))) {
                // Beast allows this change of body type only before body parsing has begun, so it
                // must precede the first body read.
                form_parser_.emplace(std::move(*parser_));  // `req` is gone with the moved parser
                form_parser_->get().body() =
                    std::make_shared<FormSpool>(std::move(folder), std::move(*boundary));
            }
        }
        // One deadline covers the 100 Continue and the whole body; arriving data does not renew
        // it.
        stream_.expires_after(options_.body_timeout);
        if (expects_continue) {
            // Clients that ask first (curl with larger bodies) would otherwise wait before sending.
            auto go_on = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
            return bhttp::async_write(stream_, *go_on,
                                      [self = shared_from_this(), go_on](beast::error_code ec, std::size_t) {
                                          if (ec) return self->shutdown();
                                          self->read_body();
                                      });
        }
        read_body();
    }

    void read_body() {
        auto then = [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); };
        if (form_parser_) return bhttp::async_read(stream_, buffer_, *form_parser_, std::move(then));
        bhttp::async_read(stream_, buffer_, *parser_, std::move(then));
    }

    void on_body(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return refuse(413, "request/too_large", "Слишком большой запрос.");
        if (ec == beast::error::timeout) return shutdown();
        if (ec) return refuse(400, "request/malformed", "Некорректный запрос.");
        bool keep_alive = false;
        if (form_parser_) {
            // The spool now belongs to the request; send() drops this reference when it clears
            // `head_` for the next one.
            head_.form = std::move(form_parser_->get().body());
            keep_alive = form_parser_->get().keep_alive();
            form_parser_.reset();
        } else {
            head_.body = std::move(parser_->get().body());
            keep_alive = parser_->get().keep_alive();
        }
        // Both lambdas hold `self`, so the session, and the `head_` passed by reference, outlive a
        // handler that answers later.
        auto handle = [self = shared_from_this(), keep_alive] {
            self->handler_.handle_async(self->head_, [self, keep_alive](Response response) {
                // Answers come from workers and held requests from any thread: write on the session's strand.
                net::dispatch(self->stream_.get_executor(),
                              [self, keep_alive, response = std::move(response)]() mutable {
                                  self->write(std::move(response), keep_alive);
                              });
            });
        };
        // Nothing reads this connection until the answer is written, so `head_` stays put meanwhile.
        if (workers_ && !handler_.answers_inline(head_)) return net::post(*workers_, std::move(handle));
        handle();
    }

    // open_socket() is asked on the network thread even when a pool exists. Once the stream is
    // moved out, this session starts no further operation. The released request is a temporary,
    // valid only during take_over().
    void upgrade() {
        auto decision = handler_.open_socket(head_);
        if (auto* refusal = std::get_if<Response>(&decision)) return write(std::move(*refusal), false);
        log(101);
        upgrades_.take_over(std::move(stream_), parser_->release(), std::get<Caller>(decision));
    }

    // Answers and closes: the rest of the stream cannot be trusted to hold the next request. What the
    // client still sends is read and dropped for a moment, so closing does not reset the connection
    // before the client has read the answer.
    void refuse(int status, const char* code, const char* message) {
        // An empty method means no head was understood for this request, so placeholders and a
        // fresh start time fill the log line.
        if (head_.method.empty()) {
            started_ = std::chrono::steady_clock::now();
            head_.method = "-";
            head_.path = "-";
        }
        write(error_response(status, code, message), false, true);
    }

    // Reads until an error, a timeout or the end of the stream, or until more than kMaxDrain bytes
    // were dropped. The two-second deadline set in send() is not renewed here, so it bounds the
    // whole loop.
    void drain() {
        stream_.async_read_some(net::buffer(drain_buffer_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > kMaxDrain) return self->close();
                                    self->drain();
                                });
    }

    // Logs first, so the logged time covers the handling but not the transfer. A HEAD request for
    // a file takes the string branch, which leaves the file's content unsent.
    void write(Response response, bool keep_alive, bool drain_after = false) {
        log(response.status);
        const bool head_only = head_.method == "HEAD";
        if (response.file && !head_only) {
            auto res = std::make_shared<bhttp::response<FileSliceBody>>();
            fill_head(*res, response, keep_alive);
            res->body() = std::move(*response.file);
            res->prepare_payload();
            return send(std::move(res), keep_alive, drain_after);
        }
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
        fill_head(*res, response, keep_alive);
        if (response.file) {
            res->content_length(response.file->length);  // HEAD: the length of the GET answer, no body
        } else {
            res->body() = std::move(response.body);
            // Must run before the clear below: a 1200-byte body gets a Content-Length of 1200,
            // while clearing first would give 0.
            res->prepare_payload();
            if (head_only) res->body().clear();  // the length stays that of the GET answer
        }
        send(std::move(res), keep_alive, drain_after);
    }

    template <class Message>
    static void fill_head(Message& res, const Response& response, bool keep_alive) {
        res.result(static_cast<unsigned>(response.status));
        res.version(11);
        for (const auto& [name, value] : response.headers) res.set(name, value);
        // Comes after the copied headers, so the Connection field follows the session's decision
        // and not a handler's header.
        res.keep_alive(keep_alive);
    }

    // async_write only refers to the message, so the callback captures `res` to keep it alive
    // until the write ends.
    template <class Message>
    void send(std::shared_ptr<Message> res, bool keep_alive, bool drain_after) {
        stream_.expires_after(options_.body_timeout);
        bhttp::async_write(
            stream_, *res,
            [self = shared_from_this(), res, keep_alive, drain_after](beast::error_code ec, std::size_t) {
                if (!ec && drain_after) {
                    beast::error_code ignored;
                    // Ends the sending side only: the client sees the answer finish while the rest
                    // of its upload can still be read.
                    self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    self->stream_.expires_after(std::chrono::seconds(2));
                    return self->drain();
                }
                if (ec || !keep_alive) return self->shutdown();
                // Also empties the method, by which refuse() knows that no new head was read;
                // otherwise a malformed one would be logged under the previous request's path.
                self->head_ = Request{};
                self->read_head();
            });
    }

    // Writes a line such as "GET /ws 101 0.4ms", timed from the parsed head.
    void log(int status) const {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        char timing[32];
        std::snprintf(timing, sizeof timing, "%.1fms", ms);
        // The path only: queries may carry tokens.
        log_line(head_.method + " " + head_.path + " " + std::to_string(status) + " " + timing);
    }

    void shutdown() {
        beast::error_code ec;
        // The error is ignored, as the peer may have closed already.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    void close() { stream_.close(); }

    static constexpr std::size_t kMaxDrain = std::size_t{64} * 1024 * 1024;
    static constexpr std::size_t kBodyReadSize = std::size_t{64} * 1024;  // Beast's largest single read

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    // Takes over from `parser_` for a form received to disk.
    std::optional<bhttp::request_parser<FormSpoolBody>> form_parser_;
    RequestHandler& handler_;
    UpgradeHandler& upgrades_;
    const ServerOptions& options_;
    net::thread_pool* workers_;  // null: handlers run on the network thread
    std::string remote_;
    Request head_;
    std::chrono::steady_clock::time_point started_;
    std::array<char, std::size_t{16} * 1024> drain_buffer_{};
    // Not reset between requests, because a drained connection ends in close().
    std::size_t drained_ = 0;
};

}  // namespace

// Member order matters. `options` comes first because the io_context and the pool are built from
// it, and it outlives sessions held by callbacks still queued in the io_context. The acceptor,
// signals and timer are destroyed before the io_context they use.
struct Server::Impl {
    Impl(ServerOptions opts, RequestHandler& h, UpgradeHandler& u)
        : options(std::move(opts)),
          handler(h),
          upgrades(u),
          ioc(std::max(1, options.threads)),
          workers(options.workers > 0 ? std::make_unique<net::thread_pool>(options.workers) : nullptr),
          acceptor(net::make_strand(ioc)),
          signals(ioc, SIGINT, SIGTERM),
          stop_timer(ioc) {}

    // Takes one connection, then calls itself again. Each socket gets its own strand, so a
    // session's callbacks do not overlap even with several network threads. An aborted accept or a
    // closed acceptor ends the loop; other errors lead to another try.
    void accept() {
        acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            } else {
                std::make_shared<HttpSession>(std::move(socket), handler, upgrades, options, workers.get())->run();
            }
            accept();
        });
    }

    // Reached from a signal or from stop(); the flag turns a repeated call into a no-op.
    // Cancelling the signal wait completes it with an error, which the callback in run() ignores.
    void begin_stop() {
        if (stopping) return;
        stopping = true;
        beast::error_code ec;
        acceptor.close(ec);
        signals.cancel(ec);
        upgrades.close_all();
        // A moment for the close frames to go out; requests being handled finish their handler first.
        stop_timer.expires_after(std::chrono::milliseconds(200));
        stop_timer.async_wait([this](beast::error_code) { ioc.stop(); });
    }

    ServerOptions options;
    RequestHandler& handler;
    UpgradeHandler& upgrades;
    net::io_context ioc;
    std::unique_ptr<net::thread_pool> workers;
    tcp::acceptor acceptor;
    net::signal_set signals;
    net::steady_timer stop_timer;
    bool stopping = false;
};

Server::Server(ServerOptions options, RequestHandler& handler, UpgradeHandler& upgrades)
    : impl_(std::make_unique<Impl>(std::move(options), handler, upgrades)) {}

Server::~Server() = default;

// Binds only the first address the host resolves to. These calls take no error code, so a failure
// throws.
unsigned short Server::listen() {
    tcp::resolver resolver(impl_->ioc);
    const auto results = resolver.resolve(impl_->options.host, std::to_string(impl_->options.port),
                                          tcp::resolver::numeric_service);
    const tcp::endpoint endpoint = results.begin()->endpoint();
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol());
    // Lets a restarted server bind while old connections are still in TIME_WAIT.
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
    return acceptor.local_endpoint().port();
}

// Blocks the caller, which serves as one of the network threads: with `threads` at 2 the loop
// starts one more. The signal wait and first accept are queued beforehand, since io_context::run()
// returns at once when it has no work.
void Server::run() {
    impl_->signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) impl_->begin_stop();
    });
    impl_->accept();
    std::vector<std::thread> network;
    for (int i = 1; i < impl_->options.threads; ++i) network.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : network) t.join();
    // Handlers still running finish; their answers have no network left to go to.
    if (impl_->workers) impl_->workers->join();
}

// Posts the work to the io_context, so it returns before the server has stopped.
void Server::stop() {
    net::post(impl_->ioc, [this] { impl_->begin_stop(); });
}

}  // namespace velmo::http
