/*
 * Sends push messages in the order they were queued, giving the caller a future for each
 * subscription. send() fills the queue under the mutex, run() takes one job at a time, and
 * deliver() encrypts, signs and posts it. Status 0 covers a refused endpoint, a thrown error and a
 * sender that is stopping. Jobs keep a pointer to the database, so it must outlive them.
 */
#include "notifications/web_push.h"

#include <atomic>

#include "common/clock.h"
#include "common/encoding.h"
#include "common/log.h"
#include "notifications/delivery.h"
#include "notifications/endpoint.h"

namespace velmo::notifications {

namespace {

// 12 hours; VAPID allows an expiry of at most 24 hours ahead.
constexpr std::int64_t kTokenLifetimeSeconds = std::int64_t{12} * 3600;
// Does not own the sender. It is atomic because threads may read it while another sets or clears
// it.
std::atomic<WebPush*> g_sender{nullptr};

}  // namespace

WebPush* web_push() { return g_sender.load(); }
void set_web_push(WebPush* sender) { g_sender.store(sender); }

WebPush::WebPush(const std::filesystem::path& key_path, bool loopback_allowed, std::string subject)
    : key_(P256Key::load_or_create(key_path)),
      loopback_allowed_(loopback_allowed),
      subject_(std::move(subject)) {
    init_http_client();
}

WebPush::~WebPush() {
    // Cleared only if it still points here, so destroying an old sender does not unhook a newer
    // one.
    if (web_push() == this) set_web_push(nullptr);
    {
        // Set under the mutex although the flag is atomic: otherwise the worker could test its
        // condition, miss the wake and sleep on, and join() would hang.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    // The worker has ended, so the queue needs no lock. Without these results the waiting futures
    // would fail with broken_promise.
    for (auto& job : queue_) job.done.set_value({job.subscription.endpoint, 0, false});
}

std::string WebPush::public_key() const { return base64url_encode(key_.public_bytes()); }

std::vector<std::future<Delivery>> WebPush::send(store::Database& db,
                                                 const std::vector<Subscription>& subscriptions,
                                                 const std::string& payload) {
    std::vector<std::future<Delivery>> futures;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& subscription : subscriptions) {
            Job job{&db, subscription, payload, {}};
            if (stopping_) {
                job.done.set_value({subscription.endpoint, 0, false});
                futures.push_back(job.done.get_future());
                continue;
            }
            // The future must be taken before the move, since the promise leaves with the job.
            futures.push_back(job.done.get_future());
            queue_.push_back(std::move(job));
        }
        // Started on the first push: most runs never send one.
        if (!worker_.joinable() && !stopping_) worker_ = std::thread([this] { run(); });
    }
    // One wake is enough for many jobs: the single worker tests the queue again before it sleeps.
    wake_.notify_one();
    return futures;
}

void WebPush::run() {
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over queued jobs; the destructor answers those.
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Released before posting, so a slow push service does not block send().
        lock.unlock();
        // This result stands if deliver() throws, so the promise is still fulfilled and the worker
        // goes on.
        Delivery delivery{job.subscription.endpoint, 0, false};
        try {
            delivery = deliver(job);
        } catch (const std::exception& error) {
            log_line(std::string("web push: ") + error.what());
        }
        job.done.set_value(delivery);
    }
}

Delivery WebPush::deliver(Job& job) {
    const auto& subscription = job.subscription;
    Delivery delivery{subscription.endpoint, 0, false};
    // Checked again at sending: the rules may be stricter than when the subscription was stored.
    const auto endpoint = parse_endpoint(subscription.endpoint, loopback_allowed_);
    if (!endpoint) return delivery;
    const std::string body = encrypt_push(job.payload, subscription.p256dh, subscription.auth);
    const std::string token =
        vapid_jwt(key_, endpoint->origin, now_seconds() + kTokenLifetimeSeconds, subject_);
    // The TTL lets the push service hold a message for a day (86400 seconds) while the browser is
    // offline.
    const std::vector<std::string> headers{
        "Content-Type: application/octet-stream",
        "Content-Encoding: aes128gcm",
        "TTL: 86400",
        "Urgency: normal",
        "Authorization: vapid t=" + token + ", k=" + public_key(),
        "Expect:",
    };
    delivery.status = post_push(*endpoint, headers, body, loopback_allowed_, stopping_);
    // The browser dropped the subscription: it will never be delivered again.
    if (delivery.status == 404 || delivery.status == 410) {
        job.db->execute("DELETE FROM web_push_subscriptions WHERE id = ?", {subscription.id});
        delivery.removed = true;
    }
    return delivery;
}

}  // namespace velmo::notifications
