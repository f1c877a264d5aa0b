#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmo::test {

struct HttpResult {
    int status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    nlohmann::json json() const { return nlohmann::json::parse(body); }
    std::string header(const std::string& name) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A blocking HTTP/1.1 client on one keep-alive connection (reopened when the server closes it).
class HttpClient {
  public:
    explicit HttpClient(unsigned short port);
    ~HttpClient();

    HttpResult request(const std::string& method, const std::string& target, const std::string& body = "",
                       const Headers& headers = {});
    HttpResult get(const std::string& target, const std::string& token = "");
    HttpResult send_json(const std::string& method, const std::string& target, const nlohmann::json& body,
                         const std::string& token = "", const Headers& extra = {});

    // How many TCP connections this client has opened.
    int connections_opened() const { return opened_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int opened_ = 0;
};

// Writes raw bytes on a new connection and returns everything the server sends until it closes.
std::string raw_exchange(unsigned short port, const std::string& bytes);

// A WebSocket client of "/ws" offering the subprotocols "bearer" and the token.
class LiveClient {
  public:
    ~LiveClient();
    // Connects; on refusal returns nothing and sets `status` to the HTTP status of the answer.
    static std::unique_ptr<LiveClient> connect(unsigned short port, const std::vector<std::string>& protocols,
                                               int* status = nullptr);
    std::string selected_protocol() const { return selected_; }
    void send(const std::string& text);
    // The next frame, or nothing after `seconds` without one.
    std::optional<std::string> read(int seconds = 5);
    // True when the server closes the socket within `seconds` (frames before the close are skipped).
    bool closed_by_server(int seconds = 5);

  private:
    LiveClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string selected_;
};

}  // namespace velmo::test
