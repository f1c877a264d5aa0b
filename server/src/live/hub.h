#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace velmo::live {

// One open live connection. `send` may be called from any thread.
class Peer {
public:
    Peer(std::string company_id, std::int64_t user_id) : company_id_(std::move(company_id)), user_id_(user_id) {}
    virtual ~Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    virtual void send(std::string frame) = 0;
    virtual void close() = 0;

    const std::string& company_id() const { return company_id_; }
    std::int64_t user_id() const { return user_id_; }

private:
    std::string company_id_;
    std::int64_t user_id_;
};

// Delivers events to the live connections of one company, or of one user within it; never across companies.
class Hub {
public:
    void attach(const std::shared_ptr<Peer>& peer);
    void detach(const Peer* peer);

    void to_company(const std::string& company_id, const std::string& event, const nlohmann::json& payload);
    void to_user(const std::string& company_id, std::int64_t user_id, const std::string& event,
                 const nlohmann::json& payload);

    void close_all();
    std::size_t size();

private:
    std::vector<std::shared_ptr<Peer>> select(const std::string& company_id, const std::int64_t* user_id);

    std::mutex mutex_;
    std::vector<std::weak_ptr<Peer>> peers_;
};

// {"event": …, "payload": …} as text.
std::string frame(const std::string& event, const nlohmann::json& payload);

}  // namespace velmo::live
