/*
 * A small HTTP responder on plain POSIX sockets. One background thread accepts connections and
 * handles them in turn: it reads a request, records it, replies and closes. Tests set the reply
 * and copy the records under the mutex, while the stop flag and connection count are atomic.
 */
#include "support/push_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "common/encoding.h"

namespace velmo::test {

PushStandIn::PushStandIn() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in `addr` is still 0, so the system picks a free one and getsockname() reads it
    // back.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("stand-in cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket is listening and the members declared after thread_ are
    // already built.
    thread_ = std::thread([this] { serve(); });
}

PushStandIn::~PushStandIn() {
    // The thread must end before fd_ is closed, since it polls that descriptor. An idle thread
    // notices the flag within about 100 ms; one waiting on a silent client takes up to 3 s.
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

// Holds for all later answers until the next call; leaving out the header clears the previous one.
// The header is pasted in as is, so it must bring its own "\r\n".
void PushStandIn::answer(int status, std::string extra_header) {
    const std::lock_guard lock(mutex_);
    status_ = status;
    extra_ = std::move(extra_header);
}

std::vector<PushStandIn::Request> PushStandIn::requests() {
    const std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk it while new requests arrive.
    return requests_;
}

void PushStandIn::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        handle(client);
        ::close(client);
    }
}

void PushStandIn::handle(int client) {
    std::string data;
    char buf[4096];
    std::size_t header_end = std::string::npos;
    std::size_t length = 0;
    while (true) {
        pollfd p{client, POLLIN, 0};
        // The 3 s apply to each wait, not to the whole request. A client that stalls or hangs up
        // early is neither recorded nor answered.
        if (::poll(&p, 1, 3000) <= 0) return;
        const auto n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<std::size_t>(n));
        if (data[0] == '\x16') return;  // a TLS handshake: this stand-in speaks plain HTTP only
        if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
            const auto at = to_lower_ascii(data.substr(0, header_end)).find("content-length:");
            if (at != std::string::npos) length = std::stoul(data.substr(at + 15));
        }
        // With the blank line found at 100 and a Content-Length of 20, the request is complete at
        // 124 bytes. Without that header the length stays 0.
        if (header_end != std::string::npos && data.size() >= header_end + 4 + length) break;
    }
    Request request;
    const std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    // For "POST /push/a HTTP/1.1" the spaces are at 4 and 12, so this takes 7 characters from 5:
    // "/push/a".
    request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    while (line_end != std::string::npos) {
        const auto next = head.find("\r\n", line_end + 2);
        const std::string line =
            head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers[to_lower_ascii(line.substr(0, colon))] =
                std::string(trim(line.substr(colon + 1)));
        }
        line_end = next;
    }
    request.body = data.substr(header_end + 4, length);
    std::string reply;
    {
        // The request is recorded before the reply is sent, so a client that has its answer can
        // rely on requests() showing it.
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        reply = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 0\r\nConnection: close\r\n" +
                extra_ + "\r\n";
    }
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace velmo::test
