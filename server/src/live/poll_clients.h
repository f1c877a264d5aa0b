#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace velmo::live {

class Hub;
class PollPeer;

// Long-polling clients: each (company, person, session id of a tab) is a peer of the hub that queues its
// frames between polls. A poll is held until a frame or a change of the person's update stream arrives,
// or its time runs out. Clients that stop polling are dropped after a while.
class PollClients {
  public:
    // Called once with the frames queued for the client (possibly none).
    using Answer = std::function<void(std::vector<std::string> frames)>;

    explicit PollClients(Hub& hub, std::chrono::milliseconds idle_expiry = std::chrono::seconds(60));
    ~PollClients();
    PollClients(const PollClients&) = delete;
    PollClients& operator=(const PollClients&) = delete;

    // Answers at once for a new client, when frames are queued, when `has_news` says the stream moved,
    // or when `hold` is zero; otherwise when something arrives or `hold` has passed. A newer poll of the
    // same client answers the older one at once.
    // `signin_session` is the sign-in session of the caller: ending it closes the client
    // (Hub::close_session).
    void poll(const std::string& company_id, std::int64_t user_id, const std::string& session,
              std::int64_t signin_session, std::chrono::milliseconds hold,
              const std::function<bool()>& has_news, Answer answer);

    // Answers every held poll and stops the timer thread; call before the network goes away.
    void shutdown();

    std::size_t size();

    static constexpr std::size_t kMaxClientsPerPerson = 16;

  private:
    using Key = std::tuple<std::string, std::int64_t, std::string>;

    std::shared_ptr<PollPeer> client(const std::string& company_id, std::int64_t user_id,
                                     const std::string& session, std::int64_t signin_session, bool& created);
    void run_timers();

    Hub& hub_;
    const std::chrono::milliseconds idle_expiry_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, std::shared_ptr<PollPeer>> clients_;
    bool stopping_ = false;
    bool changed_ = false;  // a poll started: its deadline may come before the next planned check
    std::thread timers_;
};

}  // namespace velmo::live
