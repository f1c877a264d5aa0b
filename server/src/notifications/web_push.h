#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "notifications/push_crypto.h"
#include "store/database.h"

namespace velmo::notifications {

struct Subscription {
    std::int64_t id = 0;
    std::string endpoint;
    std::string p256dh;  // raw bytes
    std::string auth;    // raw bytes
};

struct Delivery {
    std::string endpoint;
    long status = 0;  // the push service's answer; 0: none
    bool removed = false;
};

// Sends Web Push messages: encrypts each for its subscription, signs the VAPID token, and posts on one
// worker thread so that no request waits for a push service.
class WebPush {
  public:
    // `key_path`: where the VAPID key is kept (made on first start). `loopback_allowed`: --test-control.
    WebPush(const std::filesystem::path& key_path, bool loopback_allowed, std::string subject);
    ~WebPush();
    WebPush(const WebPush&) = delete;
    WebPush& operator=(const WebPush&) = delete;

    // The application server key as the browser's subscribe() takes it (base64url).
    std::string public_key() const;
    bool loopback_allowed() const { return loopback_allowed_; }

    // Queues one post per subscription; a 404 or 410 answer deletes that subscription from `db`.
    std::vector<std::future<Delivery>> send(store::Database& db,
                                            const std::vector<Subscription>& subscriptions,
                                            const std::string& payload);

  private:
    struct Job {
        store::Database* db;
        Subscription subscription;
        std::string payload;
        std::promise<Delivery> done;
    };
    void run();
    Delivery deliver(Job& job);

    P256Key key_;
    bool loopback_allowed_;
    std::string subject_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

// The sender of the running server, for areas that push (chat); null until the routes are added.
WebPush* web_push();
void set_web_push(WebPush* sender);

}  // namespace velmo::notifications
