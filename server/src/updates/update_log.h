#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmo::store {
class Database;
}

namespace velmo::updates {

// One element of a sequence-numbered stream: it moves the stream from `pts - pts_count` to `pts`.
struct Update {
    std::int64_t pts = 0;
    std::int64_t pts_count = 1;
    std::string kind;
    std::optional<std::string> chat_id;
    std::optional<std::string> message_id;
    std::optional<std::string> payload;  // JSON text, as stored

    nlohmann::json to_json() const;
};

struct NewUpdate {
    std::string kind;
    std::optional<std::string> chat_id;
    std::optional<std::string> message_id;
    nlohmann::json payload;
    std::int64_t pts_count = 1;
};

// The stored streams: one per person and company, and one per chat that has its own sequence (a box).
// Numbers only grow; nothing is renumbered.
class UpdateLog {
  public:
    explicit UpdateLog(store::Database& db) : db_(db) {}

    std::int64_t current(const std::string& company_id, std::int64_t user_id);
    // Appends in one transaction; the returned updates carry their numbers.
    std::vector<Update> append(const std::string& company_id, std::int64_t user_id,
                               const std::vector<NewUpdate>& updates);
    // Updates above `pts`, in order, at most `limit`.
    std::vector<Update> since(const std::string& company_id, std::int64_t user_id, std::int64_t pts,
                              std::int64_t limit);

    // Chat boxes the person belongs to: chat id → the box's number.
    std::map<std::string, std::int64_t> boxes(const std::string& company_id, std::int64_t user_id);
    // The box's number, or nothing when the chat has no box.
    std::optional<std::int64_t> box_current(const std::string& company_id, const std::string& chat_id);
    bool is_box_member(const std::string& company_id, const std::string& chat_id, std::int64_t user_id);
    // Creates the box when missing; true when it was created.
    bool ensure_box(const std::string& company_id, const std::string& chat_id);
    void add_box_member(const std::string& company_id, const std::string& chat_id, std::int64_t user_id);
    std::vector<std::int64_t> box_members(const std::string& company_id, const std::string& chat_id);
    std::vector<Update> append_to_box(const std::string& company_id, const std::string& chat_id,
                                      const std::vector<NewUpdate>& updates);
    std::vector<Update> box_since(const std::string& company_id, const std::string& chat_id, std::int64_t pts,
                                  std::int64_t limit);

  private:
    store::Database& db_;
};

}  // namespace velmo::updates
