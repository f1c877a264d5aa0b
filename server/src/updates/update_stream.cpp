/*
 * Appends updates to a person's or a chat's stream and then pushes the result to live connections.
 * Both publish methods write through an UpdateLog first and announce only what it returns, so the
 * numbers a client sees are the stored ones. open_box sets up a box and its members in a
 * transaction, then uses publish to tell the people who joined.
 */
#include "updates/update_stream.h"

#include "common/clock.h"
#include "live/hub.h"
#include "store/database.h"

namespace velmo::updates {

namespace {

nlohmann::json update_list(const std::vector<Update>& updates) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& u : updates) list.push_back(u.to_json());
    return list;
}

}  // namespace

std::vector<Update> UpdateStream::publish(const std::string& company_id, std::int64_t user_id,
                                          const std::vector<NewUpdate>& updates, bool announce) {
    auto written = UpdateLog(db_).append(company_id, user_id, updates);
    // With nothing written there is no last number to report, so an empty batch returns without
    // calling back() on an empty vector.
    if (announce && !written.empty()) {
        hub_.to_user(company_id, user_id, "updates",
                     {{"updates", update_list(written)},
                      {"messages", nlohmann::json::object()},
                      {"chats", nlohmann::json::object()},
                      {"drafts", nlohmann::json::object()},
                      {"state", {{"pts", written.back().pts}, {"date", now_seconds()}}}});
    }
    return written;
}

void UpdateStream::open_box(const std::string& company_id, const std::string& chat_id,
                            const std::vector<std::int64_t>& members) {
    UpdateLog log(db_);
    // Only people who were not members yet are collected, so opening the box again with the same
    // list announces nothing.
    std::vector<std::int64_t> joined;
    std::int64_t box_pts = 0;
    {
        auto tx = db_.transaction();
        log.ensure_box(company_id, chat_id);
        for (const auto user : members) {
            if (!log.is_box_member(company_id, chat_id, user)) {
                log.add_box_member(company_id, chat_id, user);
                joined.push_back(user);
            }
        }
        // Read inside the transaction, after the box is ensured, so the number belongs to the same
        // state as the memberships.
        box_pts = log.box_current(company_id, chat_id).value_or(0);
        tx.commit();
    }
    // The news goes out after the commit, so a client that reacts to "chat_new" finds its
    // membership stored.
    for (const auto user : joined) {
        publish(company_id, user, {NewUpdate{"chat_new", chat_id, std::nullopt, {{"boxPts", box_pts}}, 1}});
    }
}

std::vector<Update> UpdateStream::publish_to_box(const std::string& company_id, const std::string& chat_id,
                                                 const std::vector<NewUpdate>& updates, bool announce) {
    UpdateLog log(db_);
    auto written = log.append_to_box(company_id, chat_id, updates);
    if (announce && !written.empty()) {
        const nlohmann::json payload{{"chatId", chat_id},
                                     {"updates", update_list(written)},
                                     {"messages", nlohmann::json::object()},
                                     {"chats", nlohmann::json::object()},
                                     {"drafts", nlohmann::json::object()}};
        for (const auto user : log.box_members(company_id, chat_id)) {
            hub_.to_user(company_id, user, "chat_updates", payload);
        }
    }
    return written;
}

}  // namespace velmo::updates
