#include "live/poll_clients.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "live/hub.h"

namespace velmo::live {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxQueuedFrames = 1000;

}  // namespace

class PollPeer final : public Peer {
  public:
    PollPeer(std::string company_id, std::int64_t user_id, std::int64_t signin_session)
        : Peer(std::move(company_id), user_id, signin_session) {}

    void send(std::string frame) override { deliver("", std::move(frame)); }

    void deliver(const std::string& event, std::string frame) override {
        std::unique_lock lock(mutex_);
        if (event == "updates") {
            // A poll reads the person's updates from the log by number; the frame only says there are new
            // ones.
            stream_moved_ = true;
        } else {
            // A client this far behind has stopped polling; it catches up on its next wake anyway.
            if (queue_.size() >= kMaxQueuedFrames) queue_.pop_front();
            queue_.push_back(std::move(frame));
        }
        answer_locked(lock);
    }

    void close() override {
        std::unique_lock lock(mutex_);
        closed_ = true;
        answer_locked(lock);
    }

    // Closed by the hub (its access ended) or evicted: the client's next poll starts a new peer.
    bool closed() {
        const std::lock_guard lock(mutex_);
        return closed_;
    }

    // Starts a poll; returns the answer to give at once, if any, else keeps it.
    void begin(Clock::time_point deadline, const std::function<bool()>& has_news, PollClients::Answer answer,
               bool hold) {
        std::unique_lock lock(mutex_);
        last_active_ = Clock::now();
        if (waiting_) {
            auto older = std::move(*waiting_);
            waiting_.reset();
            lock.unlock();
            older({});
            lock.lock();
        }
        stream_moved_ = false;
        if (!queue_.empty() || !hold) return give(lock, answer);
        // Checked after clearing the flag: an update written from now on sets it again.
        lock.unlock();
        const bool news = has_news();
        lock.lock();
        if (news || stream_moved_ || !queue_.empty()) return give(lock, answer);
        waiting_ = std::move(answer);
        deadline_ = deadline;
    }

    // Answers a poll whose time is up; the deadline of the held poll, if one is held.
    std::optional<Clock::time_point> expire(Clock::time_point now) {
        std::unique_lock lock(mutex_);
        if (!waiting_) return std::nullopt;
        if (deadline_ > now) return deadline_;
        answer_locked(lock);
        return std::nullopt;
    }

    void touch() {
        const std::lock_guard lock(mutex_);
        last_active_ = Clock::now();
    }

    bool idle_since(Clock::time_point limit) {
        const std::lock_guard lock(mutex_);
        return !waiting_ && last_active_ < limit;
    }

    Clock::time_point last_active() {
        const std::lock_guard lock(mutex_);
        return last_active_;
    }

  private:
    void answer_locked(std::unique_lock<std::mutex>& lock) {
        if (!waiting_) return;
        auto answer = std::move(*waiting_);
        waiting_.reset();
        give(lock, answer);
    }

    // Hands the queued frames over, outside the lock: the answer writes to the network and the database.
    void give(std::unique_lock<std::mutex>& lock, const PollClients::Answer& answer) {
        std::vector<std::string> frames(std::make_move_iterator(queue_.begin()),
                                        std::make_move_iterator(queue_.end()));
        queue_.clear();
        last_active_ = Clock::now();
        lock.unlock();
        answer(std::move(frames));
        lock.lock();
    }

    std::mutex mutex_;
    std::deque<std::string> queue_;
    std::optional<PollClients::Answer> waiting_;
    Clock::time_point deadline_{};
    Clock::time_point last_active_ = Clock::now();
    bool stream_moved_ = false;
    bool closed_ = false;
};

PollClients::PollClients(Hub& hub, std::chrono::milliseconds idle_expiry)
    : hub_(hub), idle_expiry_(idle_expiry), timers_([this] { run_timers(); }) {}

PollClients::~PollClients() { shutdown(); }

std::shared_ptr<PollPeer> PollClients::client(const std::string& company_id, std::int64_t user_id,
                                              const std::string& session, std::int64_t signin_session,
                                              bool& created) {
    created = false;
    std::shared_ptr<PollPeer> evicted;
    std::shared_ptr<PollPeer> peer;
    std::shared_ptr<PollPeer> replaced;
    {
        const std::lock_guard lock(mutex_);
        auto& slot = clients_[Key{company_id, user_id, session}];
        if (slot && !slot->closed() && slot->session_id() == signin_session) {
            slot->touch();
            return slot;
        }
        // A tab signed in anew keeps its client id; the peer belongs to the sign-in session it polls under.
        replaced = std::move(slot);
        slot = peer = std::make_shared<PollPeer>(company_id, user_id, signin_session);
        created = true;
        // A person cannot make the server keep clients without bound: the longest silent one goes.
        std::vector<std::map<Key, std::shared_ptr<PollPeer>>::iterator> own;
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (std::get<0>(it->first) == company_id && std::get<1>(it->first) == user_id) own.push_back(it);
        }
        if (own.size() > kMaxClientsPerPerson) {
            const auto oldest = *std::min_element(own.begin(), own.end(), [](auto a, auto b) {
                return a->second->last_active() < b->second->last_active();
            });
            evicted = oldest->second;
            clients_.erase(oldest);
        }
    }
    hub_.attach(peer);
    if (replaced) {
        hub_.detach(replaced.get());
        replaced->close();
    }
    if (evicted) {
        hub_.detach(evicted.get());
        evicted->close();
    }
    return peer;
}

void PollClients::poll(const std::string& company_id, std::int64_t user_id, const std::string& session,
                       std::int64_t signin_session, std::chrono::milliseconds hold,
                       const std::function<bool()>& has_news, Answer answer) {
    hub_.seen(company_id, user_id);
    bool created = false;
    const auto peer = client(company_id, user_id, session, signin_session, created);
    // A client's first poll is answered at once: it learns that it is connected without waiting for news.
    peer->begin(Clock::now() + hold, has_news, std::move(answer), hold.count() > 0 && !created);
    {
        const std::lock_guard lock(mutex_);
        changed_ = true;
    }
    wake_.notify_one();
}

std::size_t PollClients::size() {
    const std::lock_guard lock(mutex_);
    return clients_.size();
}

void PollClients::run_timers() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_ = false;
        const auto now = Clock::now();
        // Idle clients are looked for at least this often.
        auto next = now + std::min<std::chrono::milliseconds>(std::chrono::seconds(5), idle_expiry_);
        // Idle clients go under the lock: a poll finds its client under the same lock, freshly touched.
        std::vector<std::shared_ptr<PollPeer>> idle;
        std::vector<std::shared_ptr<PollPeer>> held;
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (it->second->idle_since(now - idle_expiry_)) {
                idle.push_back(it->second);
                it = clients_.erase(it);
            } else {
                held.push_back((it++)->second);
            }
        }
        lock.unlock();
        for (const auto& peer : idle) hub_.detach(peer.get());
        for (const auto& peer : held) {
            if (const auto deadline = peer->expire(now)) next = std::min(next, *deadline);
        }
        lock.lock();
        wake_.wait_until(lock, next, [this] { return stopping_ || changed_; });
    }
}

void PollClients::shutdown() {
    std::vector<std::shared_ptr<PollPeer>> peers;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ && !timers_.joinable()) return;
        stopping_ = true;
        for (const auto& [key, peer] : clients_) peers.push_back(peer);
        clients_.clear();
    }
    wake_.notify_all();
    if (timers_.joinable()) timers_.join();
    for (const auto& peer : peers) {
        hub_.detach(peer.get());
        peer->close();
    }
}

}  // namespace velmo::live
