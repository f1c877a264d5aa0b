#include "live/hub.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velmo::live {

std::string frame(const std::string& event, const nlohmann::json& payload) {
    return nlohmann::json{{"event", event}, {"payload", payload}}.dump();
}

void Hub::attach(const std::shared_ptr<Peer>& peer) {
    const std::lock_guard lock(mutex_);
    peers_.push_back(peer);
}

void Hub::detach(const Peer* peer) {
    const std::lock_guard lock(mutex_);
    std::erase_if(peers_, [peer](const std::weak_ptr<Peer>& p) {
        const auto alive = p.lock();
        return !alive || alive.get() == peer;
    });
}

std::vector<std::shared_ptr<Peer>> Hub::select(const std::string& company_id, const std::int64_t* user_id) {
    std::vector<std::shared_ptr<Peer>> out;
    const std::lock_guard lock(mutex_);
    for (const auto& weak : peers_) {
        auto peer = weak.lock();
        if (!peer || peer->company_id() != company_id) continue;
        if (user_id && peer->user_id() != *user_id) continue;
        out.push_back(std::move(peer));
    }
    return out;
}

void Hub::to_company(const std::string& company_id, const std::string& event, const nlohmann::json& payload) {
    const std::string text = frame(event, payload);
    for (const auto& peer : select(company_id, nullptr)) peer->send(text);
}

void Hub::to_user(const std::string& company_id, std::int64_t user_id, const std::string& event,
                  const nlohmann::json& payload) {
    const std::string text = frame(event, payload);
    for (const auto& peer : select(company_id, &user_id)) peer->send(text);
}

void Hub::close_all() {
    std::vector<std::shared_ptr<Peer>> all;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& weak : peers_) {
            if (auto peer = weak.lock()) all.push_back(std::move(peer));
        }
    }
    for (const auto& peer : all) peer->close();
}

std::size_t Hub::size() {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return !p.expired(); }));
}

}  // namespace velmo::live
