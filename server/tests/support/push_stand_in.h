#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo::test {

// A push service on loopback: records every request and answers with the status it is told.
class PushStandIn {
  public:
    struct Request {
        std::string target;
        std::map<std::string, std::string> headers;  // lower-case names
        std::string body;
    };

    PushStandIn();
    ~PushStandIn();
    PushStandIn(const PushStandIn&) = delete;
    PushStandIn& operator=(const PushStandIn&) = delete;

    std::string url(const std::string& path) const { return origin() + path; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The status of the next answers, and an extra header line ("Name: value\r\n").
    void answer(int status, std::string extra_header = "");
    std::vector<Request> requests();
    // Connections accepted, whether or not a request came over them.
    int connections() const { return connections_; }

  private:
    void serve();
    void handle(int client);

    int fd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 201;
    std::string extra_;
    std::vector<Request> requests_;
};

}  // namespace velmo::test
