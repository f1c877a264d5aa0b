#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/router.h"

namespace velmo::http {

// Takes over connections whose upgrade to the live socket "/ws" the application authorised. The network
// layer knows only this; the live channel implements it.
class UpgradeHandler {
  public:
    virtual ~UpgradeHandler() = default;
    // Completes the WebSocket handshake on `stream` and keeps the connection.
    virtual void take_over(boost::beast::tcp_stream stream,
                           const boost::beast::http::request<boost::beast::http::string_body>& upgrade,
                           const Caller& caller) = 0;
    // The server is stopping: close every connection taken over.
    virtual void close_all() = 0;
};

}  // namespace velmo::http
