#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::tickets {

// One ticket row as the handlers work with it. Times are ISO instants as stored.
struct Ticket {
    std::string id;
    std::string company_id;
    std::string short_id;
    std::optional<std::string> object_id, object_name;
    std::optional<std::string> lift_id, lift_name, lift_number, entrance;
    std::string description;
    std::string ticket_type;
    std::string status = "new";
    std::optional<std::string> field_stage;
    std::optional<std::string> event_time, resolution_time, evacuated_at;
    std::string created_at, updated_at;
    std::optional<std::string> accepted_at, en_route_at, arrived_at, en_route_eta_at;
    std::optional<std::int64_t> creator_id;
    std::optional<std::string> creator_name;
    std::string source = "manual";
    std::optional<std::string> source_recording_id;
    std::optional<std::int64_t> assignee_id;
    std::optional<std::string> assignee_name;
    std::optional<std::string> completion_report;
    std::vector<std::string> report_media;
    std::vector<std::string> photos;
    std::optional<std::string> chat_id;
    std::int64_t change_seq = 0;
    bool deleted = false;
    bool rejected = false;
    std::optional<std::int64_t> removed_by;  // who deleted or rejected it

    // In the company's ticket lists at all (before any narrowing to own tickets).
    bool listed() const { return !deleted && !rejected && status != "proposed"; }
};

struct Event {
    std::string type;
    std::string title;
    std::string at;
    std::optional<std::int64_t> actor_id;
    std::optional<std::string> actor_name;
};

// Storage of one company's tickets. Every write goes through `save` inside the caller's transaction,
// which gives the change its number in the company's stream and keeps `updatedAt` growing.
class Book {
  public:
    Book(store::Database& db, std::string company_id) : db_(db), company_id_(std::move(company_id)) {}

    // Any ticket of the company with this id, deleted and rejected ones included.
    std::optional<Ticket> find(const std::string& id);
    // Tickets of the company matching `where` (SQL over the tickets columns, values bound), in `order`.
    std::vector<Ticket> select(const std::string& where, const std::vector<store::Value>& params,
                               const std::string& order_and_limit);
    // Is the id taken by any row, of any company?
    bool id_taken(const std::string& id);

    // Writes `after` (new when `before` is empty) with the next change number, `updatedAt` = `now` or
    // just past the previous one, and the events stamped with that same moment.
    void save(Ticket& after, const std::optional<Ticket>& before, const std::vector<Event>& events,
              const std::string& now);

    std::string next_short_id();   // takes it
    std::string peek_short_id();   // only looks
    std::string stream();          // the company's stream name, made on first use
    // The stream name and the last change number, as one read.
    std::pair<std::string, std::int64_t> position();

    // Could a person see this ticket at some moment after change `since`, up to change `until`?
    // (`narrowed_to` = the person's user id when they see only their own tickets.)
    bool was_listed_between(const std::string& ticket_id, std::int64_t since, std::int64_t until,
                            std::optional<std::int64_t> narrowed_to, std::optional<std::int64_t> creator);

    // The records the client reads as a JSON array appended to `out`, timelines loaded in one pass for
    // the whole batch; `records` is the same as a tree.
    void append_records(const std::vector<Ticket>& tickets, std::string& out);
    nlohmann::json records(const std::vector<Ticket>& tickets);
    nlohmann::json record(const Ticket& ticket);

  private:
    std::vector<Event> events_of(const std::string& ticket_id);
    void ensure_stream();

    store::Database& db_;
    std::string company_id_;
};

}  // namespace velmo::tickets
