/*
 * Blocking HTTP and WebSocket clients for the tests, built on Boost.Beast and talking to
 * 127.0.0.1. Ordinary HTTP calls funnel into request(), which opens the connection on first use
 * and keeps it between calls. The WebSocket client connects in connect(); its timed reads are
 * asynchronous underneath, but run to the end on its own io_context before the method returns.
 * raw_exchange() uses a socket of its own, and connect() falls back on it to learn the status of a
 * refused handshake.
 */
#include "support/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>

namespace velmo::test {

namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The match is exact and request() stores names in lower case, so ask for "etag", not "ETag". A
// missing header and an empty one both give "".
std::string HttpResult::header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// ioc is declared before stream so that it is destroyed after it. The buffer may hold bytes read
// past one answer, so it belongs to the current connection and is cleared when a new one opens.
struct HttpClient::Impl {
    unsigned short port;
    net::io_context ioc;
    std::optional<beast::tcp_stream> stream;
    beast::flat_buffer buffer;
};

HttpClient::HttpClient(unsigned short port) : impl_(std::make_unique<Impl>()) { impl_->port = port; }

HttpClient::~HttpClient() = default;

HttpResult HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                               const Headers& headers) {
    // The second pass runs only when the first failed to write or read, and it sends the whole
    // request again on a new connection. A failed connect() throws at once and isn't retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!impl_->stream) {
            impl_->stream.emplace(impl_->ioc);
            impl_->stream->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), impl_->port));
            impl_->buffer.clear();
            ++opened_;
        }
        bhttp::request<bhttp::string_body> req(bhttp::string_to_verb(method), target, 11);
        req.set(bhttp::field::host, "127.0.0.1:" + std::to_string(impl_->port));
        for (const auto& [name, value] : headers) req.set(name, value);
        req.body() = body;
        // The method test makes an empty POST or PUT carry "Content-Length: 0"; a bodiless GET
        // goes out without the header.
        if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") req.prepare_payload();
        beast::error_code ec;
        bhttp::write(*impl_->stream, req, ec);
        bhttp::response_parser<bhttp::string_body> parser;
        // Beast's own limit for a response body is 8 MB; a larger download would end in an error
        // without this line.
        parser.body_limit(std::uint64_t{256} * 1024 * 1024);
        // An answer to HEAD may state a Content-Length yet has no body; without the skip the read
        // would wait for bytes that never come.
        parser.skip(method == "HEAD");
        if (!ec) bhttp::read(*impl_->stream, impl_->buffer, parser, ec);
        if (ec) {
            // The server closed an idle keep-alive connection: open a new one once.
            impl_->stream.reset();
            if (attempt == 0) continue;
            throw beast::system_error(ec);
        }
        auto res = parser.release();
        HttpResult result;
        result.status = static_cast<int>(res.result_int());
        for (const auto& field : res) {
            std::string name(field.name_string());
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            result.headers[name] = std::string(field.value());
        }
        result.body = std::move(res.body());
        // When the answer rules out reuse, dropping the stream now lets the next call reconnect
        // without wasting its first attempt.
        if (!res.keep_alive()) impl_->stream.reset();
        return result;
    }
    return {};
}

HttpResult HttpClient::get(const std::string& target, const std::string& token) {
    Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return request("GET", target, "", headers);
}

HttpResult HttpClient::send_json(const std::string& method, const std::string& target,
                                 const nlohmann::json& body, const std::string& token, const Headers& extra) {
    Headers headers{{"Content-Type", "application/json"}};
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    // request() applies headers in order with set(), so an extra one replaces a default of the
    // same name, Content-Type included.
    headers.insert(headers.end(), extra.begin(), extra.end());
    // A null `body` is sent as the four characters "null", not as an empty body.
    return request(method, target, body.dump(), headers);
}

std::string raw_exchange(unsigned short port, const std::string& bytes) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    net::write(socket, net::buffer(bytes));
    std::string out;
    beast::error_code ec;
    char chunk[4096];
    // Ends on end of stream or on another error, and has no timeout: a server that keeps the
    // connection open keeps the caller here.
    while (true) {
        const std::size_t n = socket.read_some(net::buffer(chunk), ec);
        out.append(chunk, n);
        if (ec) break;
    }
    return out;
}

// ws is built from ioc and must go before it, hence the order.
struct LiveClient::Impl {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    beast::flat_buffer buffer;
};

LiveClient::LiveClient() : impl_(std::make_unique<Impl>()) {}

LiveClient::~LiveClient() {
    try {
        beast::error_code ec;
        // After a refused handshake the stream isn't open, so no close frame is attempted.
        if (impl_->ws.is_open()) impl_->ws.close(websocket::close_code::normal, ec);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the socket goes away either way
    }
}

std::unique_ptr<LiveClient> LiveClient::connect(unsigned short port,
                                                const std::vector<std::string>& protocols, int* status) {
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<LiveClient> client(new LiveClient());
    auto& ws = client->impl_->ws;
    beast::get_lowest_layer(ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    std::string offered;
    for (const auto& p : protocols) offered += (offered.empty() ? "" : ", ") + p;
    // Must be set before the handshake, which calls it to finish the request. `offered` is
    // captured by value because the stream keeps the decorator after this function returns.
    // {"bearer", "abc"} is offered as "bearer, abc".
    ws.set_option(websocket::stream_base::decorator([offered](websocket::request_type& req) {
        if (!offered.empty()) req.set(bhttp::field::sec_websocket_protocol, offered);
        req.set(bhttp::field::origin, "app://localhost");
    }));
    websocket::response_type res;
    beast::error_code ec;
    ws.handshake(res, "127.0.0.1:" + std::to_string(port), "/ws", ec);
    if (ec) {
        // This Beast keeps a refused handshake's answer to itself: ask again by hand for the status.
        if (status) {
            std::string request =
                "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                "Origin: app://localhost\r\n";
            if (!offered.empty()) request += "Sec-WebSocket-Protocol: " + offered + "\r\n";
            // In "HTTP/1.1 401 ..." the status takes characters 9 to 11, hence substr(9, 3); an
            // answer of 12 characters or fewer gives 0. With `status` given, the server sees two
            // handshake requests for one refused connect().
            const std::string answer = raw_exchange(port, request + "\r\n");
            *status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
        }
        return nullptr;
    }
    if (status) *status = static_cast<int>(res.result_int());
    client->selected_ = std::string(res[bhttp::field::sec_websocket_protocol]);
    return client;
}

void LiveClient::send(const std::string& text) {
    impl_->ws.text(true);
    impl_->ws.write(net::buffer(text));
}

// Beast's stream timeouts act only on asynchronous operations, so a plain blocking read would
// ignore the limit. A timeout, a close and a failed read all give nullopt, and a timeout also
// closes the socket, so the client can't be read again after it.
std::optional<std::string> LiveClient::read(int seconds) {
    beast::get_lowest_layer(impl_->ws).expires_after(std::chrono::seconds(seconds));
    std::optional<std::string> frame;
    impl_->buffer.clear();
    impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
        if (!ec) frame = beast::buffers_to_string(impl_->buffer.data());
    });
    // run() leaves the context stopped once its work is done; without restart() the next run()
    // would return at once.
    impl_->ioc.restart();
    impl_->ioc.run();
    return frame;
}

bool LiveClient::closed_by_server(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // One deadline covers the whole loop, so a server that keeps sending frames can't prolong the
    // wait.
    beast::get_lowest_layer(impl_->ws).expires_at(deadline);
    beast::error_code failure;
    // Each completed read starts the next until one fails. The handlers hold references to `next`
    // and `failure`, which is sound because run() returns only when no read is pending.
    std::function<void()> next = [&] {
        impl_->buffer.clear();
        impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
            if (ec) {
                failure = ec;
                return;
            }
            next();
        });
    };
    next();
    impl_->ioc.restart();
    impl_->ioc.run();
    // Any failure but the timeout counts as closed, a dropped connection as well as a proper close
    // frame.
    return failure && failure != beast::error::timeout;
}

}  // namespace velmo::test
