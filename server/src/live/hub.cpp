/*
 * Routes event frames to live connections and tracks who is online from the same list of peers.
 * Peers are held weakly, so a connection owns itself and an entry may outlive it; such entries are
 * dropped when a send or a close comes across them. One mutex guards the lists and counters, while
 * delivering, closing and announcing happen after it is released. Methods that change the counters
 * therefore collect presence changes under the lock and announce them afterwards.
 */
#include "live/hub.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/clock.h"

namespace velmo::live {

std::string frame(const std::string& event, const nlohmann::json& payload) {
    return nlohmann::json{{"event", event}, {"payload", payload}}.dump();
}

void Hub::attach(const std::shared_ptr<Peer>& peer) {
    std::vector<PresenceChange> changes;
    {
        const std::lock_guard lock(mutex_);
        // Company and user are copied into the entry because forget() needs them even when the
        // peer object is already gone.
        peers_.push_back(Entry{peer, peer.get(), peer->company_id(), peer->user_id()});
        const PersonKey person{peer->company_id(), peer->user_id()};
        const std::int64_t now = now_millis();
        // A second tab raises the count from 1 to 2 and announces nothing; only the step from 0 to
        // 1 means the person came online.
        if (++connected_[person] == 1) changes.push_back({person, true, now});
        last_seen_[person] = now;
    }
    announce(changes);
}

// Erasing shifts later entries down, so the iterator is dead afterwards; loops that call this stay
// at the same index to look at the entry that moved in.
void Hub::forget(std::vector<Entry>::iterator entry, std::vector<PresenceChange>& changes) {
    const PersonKey person{entry->company_id, entry->user_id};
    const std::int64_t now = now_millis();
    // With two tabs open the first to go leaves 1 and stays silent; the second reaches 0, which
    // removes the key and records the person as offline. Keys in connected_ thus stand for people
    // with at least one counted peer.
    if (auto it = connected_.find(person); it != connected_.end() && --it->second <= 0) {
        connected_.erase(it);
        changes.push_back({person, false, now});
    }
    last_seen_[person] = now;
    peers_.erase(entry);
}

// Peers detach themselves when they close and in their destructors; the second call finds nothing.
void Hub::detach(const Peer* peer) {
    std::vector<PresenceChange> changes;
    {
        const std::lock_guard lock(mutex_);
        const auto it =
            std::find_if(peers_.begin(), peers_.end(), [peer](const Entry& e) { return e.raw == peer; });
        if (it != peers_.end()) forget(it, changes);
    }
    announce(changes);
}

// Returns strong pointers so the chosen peers stay alive while the caller delivers to them without
// the lock.
std::vector<std::shared_ptr<Peer>> Hub::select(const std::string& company_id, const Wanted& wanted,
                                               std::vector<PresenceChange>& changes) {
    std::vector<std::shared_ptr<Peer>> out;
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < peers_.size();) {
        auto peer = peers_[i].peer.lock();
        if (!peer) {
            // Gone without detaching: count it as gone now.
            forget(peers_.begin() + static_cast<std::ptrdiff_t>(i), changes);
            continue;
        }
        ++i;
        // `wanted` runs with mutex_ held, and the mutex is not recursive, so it must not call back
        // into the hub.
        if (peer->company_id() == company_id && wanted(*peer)) out.push_back(std::move(peer));
    }
    return out;
}

void Hub::send(const std::string& company_id, const Wanted& wanted, const std::string& event,
               const std::string& text) {
    std::vector<PresenceChange> changes;
    // Delivery can run a polling client's answer at once, which is why select() has already
    // released mutex_ here.
    for (const auto& peer : select(company_id, wanted, changes)) peer->deliver(event, text);
    announce(changes);
}

void Hub::to_company(const std::string& company_id, const std::string& event, const nlohmann::json& payload) {
    send(
        company_id, [](const Peer&) { return true; }, event, frame(event, payload));
}

void Hub::to_user(const std::string& company_id, std::int64_t user_id, const std::string& event,
                  const nlohmann::json& payload) {
    send(
        company_id, [user_id](const Peer& peer) { return peer.user_id() == user_id; }, event,
        frame(event, payload));
}

// send() may find more vanished peers and call this again. The recursion ends because each such
// peer is removed from peers_ before its change is announced.
void Hub::announce(const std::vector<PresenceChange>& changes) {
    for (const auto& change : changes) {
        const auto& [company_id, user_id] = change.person;
        const nlohmann::json payload{
            {"user_id", user_id}, {"online", change.online}, {"last_seen", iso_instant(change.at_ms)}};
        // The person knows they are online; their own tabs don't need waking for it.
        send(
            company_id, [user_id = user_id](const Peer& peer) { return peer.user_id() != user_id; },
            "presence_update", frame("presence_update", payload));
    }
}

// Closes without detaching: entries stay in peers_ until the peers detach themselves or are found
// gone.
void Hub::close_all() {
    std::vector<std::shared_ptr<Peer>> all;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& entry : peers_) {
            if (auto peer = entry.peer.lock()) all.push_back(std::move(peer));
        }
    }
    for (const auto& peer : all) peer->close();
}

void Hub::close_where(const Wanted& wanted) {
    std::vector<std::shared_ptr<Peer>> closing;
    std::vector<PresenceChange> changes;
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < peers_.size();) {
            auto peer = peers_[i].peer.lock();
            // Vanished peers are cleared along the way whatever their company, and have nothing
            // left to close.
            if (!peer || wanted(*peer)) {
                // Detached before closing: no frame reaches it from here on.
                forget(peers_.begin() + static_cast<std::ptrdiff_t>(i), changes);
                if (peer) closing.push_back(std::move(peer));
                continue;
            }
            ++i;
        }
    }
    for (const auto& peer : closing) peer->close();
    announce(changes);
}

void Hub::close_session(std::int64_t session_id) {
    // 0 marks peers opened without a sign-in session; without this check, ending session 0 would
    // close all of them together.
    if (session_id == 0) return;
    close_where([session_id](const Peer& peer) { return peer.session_id() == session_id; });
}

void Hub::close_user(std::int64_t user_id) {
    close_where([user_id](const Peer& peer) { return peer.user_id() == user_id; });
}

void Hub::close_company(const std::string& company_id) {
    close_where([&company_id](const Peer& peer) { return peer.company_id() == company_id; });
}

// Expired entries are skipped but left in place, so this can be less than peers_.size().
std::size_t Hub::size() {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(peers_.begin(), peers_.end(), [](const Entry& e) { return !e.peer.expired(); }));
}

Hub::Presence Hub::presence(const std::string& company_id, std::int64_t user_id) {
    const std::lock_guard lock(mutex_);
    const PersonKey person{company_id, user_id};
    Presence out;
    out.online = connected_.contains(person);
    // last_seen_ms stays empty for a person this hub has no record of.
    if (const auto it = last_seen_.find(person); it != last_seen_.end()) out.last_seen_ms = it->second;
    return out;
}

void Hub::seen(const std::string& company_id, std::int64_t user_id) {
    const std::lock_guard lock(mutex_);
    // Moves the time only: connected_ is untouched and no presence_update goes out.
    last_seen_[{company_id, user_id}] = now_millis();
}

}  // namespace velmo::live
