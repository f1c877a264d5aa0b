// The real HTTP client against a feed that accepts connections and then never answers. (A feed that
// stalls in the middle of an archive, the low-speed limit, is in the window test's feed.)

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/updater/curl_http.h"
#include "core/updater/update_error.h"
#include "core/updater/updater.h"

namespace velmo {
namespace {

// Listens on a loopback port, accepts every connection and holds it open without a byte.
class StalledFeed {
  public:
    StalledFeed() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback port");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stopping_) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 50) > 0) {
                    int held = accept(listener_, nullptr, nullptr);
                    if (held >= 0) held_.push_back(held);
                }
            }
        });
    }
    ~StalledFeed() {
        stopping_ = true;
        thread_.join();
        for (int fd : held_) close(fd);
        close(listener_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<int> held_;
    std::thread thread_;
};

TEST(UpdateTransfer, AStalledFeedEndsWithinTheLimits) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::chrono::milliseconds checkTimeout;
        std::chrono::milliseconds connectTimeout;
        std::optional<std::chrono::milliseconds> callerTimeout;
        const char* error;  // part of the client's text
        std::chrono::milliseconds within;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"the default time-out", 300ms, 60s, std::nullopt, "timed out", 3s},
             {"the caller's time-out replaces it", 60s, 60s, 300ms, "timed out", 3s},
             // A handshake that never ends, before any time-out of the transfer.
             {"the connection time-out", 60s, 400ms, std::nullopt, "onnection time", 3s},
         }) {
        StalledFeed feed;
        UpdaterSettings settings;
        settings.endpoints = {feed.url()};
        settings.currentVersion = "1.0.4";
        settings.os = "linux";
        settings.arch = "x86_64";
        settings.limits.checkTimeout = c.checkTimeout;
        settings.limits.connectTimeout = c.connectTimeout;
        CheckOptions options;
        options.timeout = c.callerTimeout;
        auto http = makeCurlHttpClient();
        auto start = std::chrono::steady_clock::now();
        std::string error;
        try {
            checkForUpdate(settings, options, *http);
        } catch (const UpdateError& e) {
            error = e.what();
        }
        auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_LT(took, c.within) << c.what;
    }
}

}  // namespace
}  // namespace velmo
