#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/router.h"
#include "http/upgrade.h"

namespace velmo::live {

class Hub;

// Takes over a connection whose upgrade request to "/ws" was authorised, completes the WebSocket
// handshake (selecting the "bearer" subprotocol) and joins the hub.
void start_socket_session(boost::beast::tcp_stream stream,
                          const boost::beast::http::request<boost::beast::http::string_body>& upgrade,
                          Hub& hub, const http::Caller& caller);

// The server's upgraded connections become socket sessions of the hub.
class SocketUpgrades final : public http::UpgradeHandler {
  public:
    explicit SocketUpgrades(Hub& hub) : hub_(hub) {}
    void take_over(boost::beast::tcp_stream stream,
                   const boost::beast::http::request<boost::beast::http::string_body>& upgrade,
                   const http::Caller& caller) override;
    // Closes the hub's peers, long-polling clients included.
    void close_all() override;

  private:
    Hub& hub_;
};

}  // namespace velmo::live
