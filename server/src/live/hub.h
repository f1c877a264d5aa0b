#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::live {

// One open live connection: a WebSocket or a long-polling client. `send` may be called from any thread.
class Peer {
  public:
    // `session_id`: the sign-in session the peer was opened under (0 for none, as in the support mode).
    Peer(std::string company_id, std::int64_t user_id, std::int64_t session_id)
        : company_id_(std::move(company_id)), user_id_(user_id), session_id_(session_id) {}
    virtual ~Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    virtual void send(std::string frame) = 0;
    // A frame with its event name; a peer that treats some events apart (long polling) overrides it.
    virtual void deliver(const std::string& /*event*/, std::string frame) { send(std::move(frame)); }
    virtual void close() = 0;

    const std::string& company_id() const { return company_id_; }
    std::int64_t user_id() const { return user_id_; }
    std::int64_t session_id() const { return session_id_; }

  private:
    std::string company_id_;
    std::int64_t user_id_;
    std::int64_t session_id_;
};

// Delivers events to the live connections of one company, or of one user within it; never across companies.
// It also knows who is connected, for presence: when a person's first connection opens or the last one
// closes, the rest of the company gets a "presence_update".
class Hub {
  public:
    void attach(const std::shared_ptr<Peer>& peer);
    void detach(const Peer* peer);

    void to_company(const std::string& company_id, const std::string& event, const nlohmann::json& payload);
    void to_user(const std::string& company_id, std::int64_t user_id, const std::string& event,
                 const nlohmann::json& payload);

    void close_all();
    // Access ends at once, not at the next token check: the peers opened under a sign-in session, of a
    // person in every company, or of a whole company are detached and closed.
    void close_session(std::int64_t session_id);
    void close_user(std::int64_t user_id);
    void close_company(const std::string& company_id);
    std::size_t size();

    struct Presence {
        bool online = false;
        std::optional<std::int64_t> last_seen_ms;  // when the person was last connected or polled
    };
    Presence presence(const std::string& company_id, std::int64_t user_id);
    // A request of a long-polling client: the person is there now.
    void seen(const std::string& company_id, std::int64_t user_id);

    // Tests make the server refuse WebSocket upgrades, so that clients fall back to long polling.
    void refuse_sockets(bool refuse) { refusing_sockets_ = refuse; }
    bool refusing_sockets() const { return refusing_sockets_; }

  private:
    struct Entry {
        std::weak_ptr<Peer> peer;
        const Peer* raw;
        std::string company_id;
        std::int64_t user_id;
    };
    using PersonKey = std::pair<std::string, std::int64_t>;
    struct PresenceChange {
        PersonKey person;
        bool online;
        std::int64_t at_ms;
    };

    using Wanted = std::function<bool(const Peer&)>;

    // The company's live peers that `wanted` accepts; peers found gone are forgotten into `changes`.
    std::vector<std::shared_ptr<Peer>> select(const std::string& company_id, const Wanted& wanted,
                                              std::vector<PresenceChange>& changes);
    // With mutex_ held; a person going away is added to `changes`.
    void forget(std::vector<Entry>::iterator entry, std::vector<PresenceChange>& changes);
    // Without mutex_: the frame to the wanted peers, then whatever presence changes that turned up.
    void send(const std::string& company_id, const Wanted& wanted, const std::string& event,
              const std::string& text);
    // Without mutex_: each change to everyone else in the person's company.
    void announce(const std::vector<PresenceChange>& changes);
    // Detaches and closes the peers of any company that `wanted` accepts.
    void close_where(const Wanted& wanted);

    std::mutex mutex_;
    std::vector<Entry> peers_;
    std::map<PersonKey, int> connected_;           // open peers per person
    std::map<PersonKey, std::int64_t> last_seen_;  // unix milliseconds
    std::atomic<bool> refusing_sockets_{false};
};

// {"event": …, "payload": …} as text.
std::string frame(const std::string& event, const nlohmann::json& payload);

}  // namespace velmo::live
