/*
 * Runs one WebSocket connection as a peer of the hub. After the handshake it joins the hub and
 * keeps one read pending, answering client pings, while outgoing frames pass through a queue that
 * is written one at a time. Calls from other threads are posted to the stream's executor, where
 * the queue and the closing flag are used. Pending handlers hold a shared pointer to the session,
 * so it lives as long as some operation is outstanding.
 */
#include "live/socket_session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>

#include "live/frames.h"
#include "live/hub.h"

namespace velmo::live {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::size_t kMaxQueuedFrames = 1000;
// 65536 bytes; a larger message fails the read, which detaches the session.
constexpr std::size_t kMaxIncomingFrame = std::size_t{64} * 1024;

class SocketSession final : public Peer, public std::enable_shared_from_this<SocketSession> {
  public:
    SocketSession(beast::tcp_stream stream, Hub& hub, const http::Caller& caller)
        : Peer(caller.company_id, caller.user_id, caller.session_id), ws_(std::move(stream)), hub_(hub) {}

    // Covers sessions that end without a failed read. The hub must outlive every session because
    // of this call.
    ~SocketSession() override { hub_.detach(this); }

    SocketSession(const SocketSession&) = delete;
    SocketSession& operator=(const SocketSession&) = delete;

    void accept(const beast::http::request<beast::http::string_body>& upgrade) {
        // The WebSocket layer brings its own timeouts, set on the next line; a deadline left on
        // the TCP stream would interfere with them.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
            res.set(beast::http::field::sec_websocket_protocol, "bearer");
        }));
        ws_.read_message_max(kMaxIncomingFrame);
        // shared_from_this() needs the session to be owned by a shared_ptr already, so accept()
        // cannot be called from the constructor. A failed handshake never reaches the hub, and the
        // session is freed with this handler.
        ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->hub_.attach(self);
            self->read();
        });
    }

    void send(std::string frame) override {
        // The hub may call from any thread; posting keeps queue_ and closing_ on the stream's
        // executor.
        net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
            self->enqueue(std::move(frame));
        });
    }

    void close() override {
        net::post(ws_.get_executor(), [self = shared_from_this()] {
            // Skips a second close, and a stream whose handshake has not finished or which is
            // already closed.
            if (self->closing_ || !self->ws_.is_open()) return;
            self->closing_ = true;
            self->ws_.async_close(websocket::close_code::going_away, [self](beast::error_code) {});
        });
    }

  private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                self->hub_.detach(self.get());
                return;
            }
            // Binary messages are read and dropped without an answer.
            if (self->ws_.got_text()) {
                if (auto reply = answer_client_frame(beast::buffers_to_string(self->buffer_.data()))) {
                    self->enqueue(std::move(*reply));
                }
            }
            // async_read appends to the buffer, so the handled message must go before the next
            // read or it would be parsed again.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void enqueue(std::string frame) {
        if (closing_) return;
        // The frame being written counts too: with 1000 in the queue, the next one is dropped and
        // the connection closes.
        if (queue_.size() >= kMaxQueuedFrames) {
            // A reader this far behind is gone in all but name; it reconnects and catches up.
            closing_ = true;
            ws_.async_close(websocket::close_code::policy_error,
                            [self = shared_from_this()](beast::error_code) {});
            return;
        }
        queue_.push_back(std::move(frame));
        // A size of 1 means the queue was empty and no write is running. Otherwise the running
        // write picks this frame up when it completes, as a stream allows one write at a time.
        if (queue_.size() == 1) write();
    }

    void write() {
        ws_.text(true);
        // The buffer only points at the string, so the frame stays at the front until the write is
        // done; push_back on a deque does not move it.
        ws_.async_write(net::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            // The failed frame stays queued, so the size never returns to 1 and no
                            // further write starts.
                            if (ec) return;
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) self->write();
                        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    Hub& hub_;
    bool closing_ = false;
};

}  // namespace

void start_socket_session(beast::tcp_stream stream,
                          const beast::http::request<beast::http::string_body>& upgrade, Hub& hub,
                          const http::Caller& caller) {
    std::make_shared<SocketSession>(std::move(stream), hub, caller)->accept(upgrade);
}

void SocketUpgrades::take_over(beast::tcp_stream stream,
                               const beast::http::request<beast::http::string_body>& upgrade,
                               const http::Caller& caller) {
    start_socket_session(std::move(stream), upgrade, hub_, caller);
}

void SocketUpgrades::close_all() { hub_.close_all(); }

}  // namespace velmo::live
