#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/router.h"

namespace velmo::live {

class Hub;

// Takes over a connection whose upgrade request to "/ws" was authorised, completes the WebSocket
// handshake (selecting the "bearer" subprotocol) and joins the hub.
void start_socket_session(boost::beast::tcp_stream stream,
                          const boost::beast::http::request<boost::beast::http::string_body>& upgrade,
                          Hub& hub, const http::Caller& caller);

}  // namespace velmo::live
