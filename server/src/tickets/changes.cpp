/*
 * Turns the body of a ticket PATCH into the edited ticket, checks the caller's right to each
 * change and builds the timeline entries. read_edit applies the body to a copy and collects the
 * names of the fields that differ, authorize then judges those names against the old and new
 * ticket, and settle adds what follows from them. The `changed` set ties the three together, so a
 * new field must be entered there to be seen by the rights check and the timeline. Saving is left
 * to the caller.
 */
#include "tickets/changes.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/encoding.h"
#include "objects/fields.h"

namespace velmo::tickets {

namespace {

using nlohmann::json;

// Both limits count characters, not bytes, and plain_text applies them before trimming.
constexpr std::size_t kDescriptionMax = 5000;
constexpr std::size_t kReportMax = 50000;

// A value equal to the current one is not recorded, so resending it needs no right and makes no
// event. T is deduced from both `field` and `value`, hence the std::optional wrapping at the calls
// for nullable fields.
template <typename T>
void set_field(T& field, T value, const char* name, std::set<std::string>& changed) {
    if (field == value) return;
    field = std::move(value);
    changed.insert(name);
}

bool assigned_to(const Ticket& t, std::int64_t user) { return t.assignee_id && *t.assignee_id == user; }

}  // namespace

// A key missing from the body leaves its field alone. The object is read before the lift because
// the lift is looked up within the object the ticket ends up with.
Edit read_edit(const json& body, const Ticket& before, Input& input) {
    if (!body.is_object()) throw objects::invalid("body", "body must be an object", "Некорректные данные запроса.");
    Edit edit{before, {}};
    Ticket& t = edit.after;

    if (body.contains("objectId")) {
        const auto id = objects::text_field(body, "objectId", 100);
        if (!id) throw objects::invalid("objectId", "object is required", "Укажите объект заявки.");
        // The register is asked only for a different object; resending the stored id keeps the
        // saved name without a lookup.
        if (*id != t.object_id) {
            const auto object = input.object(*id);
            set_field(t.object_id, std::optional<std::string>(object.id), "objectId", edit.changed);
            t.object_name = object.title;
        }
    }
    // Runs for a change of object alone too, as the stored lift may belong to the old one.
    if (body.contains("liftId") || edit.changed.contains("objectId")) {
        std::optional<std::string> lift_id = body.contains("liftId") ? objects::text_field(body, "liftId", 100) : t.lift_id;
        if (lift_id && !t.object_id) throw objects::invalid("liftId", "lift needs an object", "Сначала выберите объект.");
        // A lift kept over a change of object stays only if it belongs to the new one.
        std::optional<Input::Lift> lift;
        // A lift named in the body must exist or the request fails, while a carried-over one is
        // dropped quietly: moving from object A to B without `liftId` clears A's lift and adds
        // "liftId" to `changed`.
        if (lift_id) lift = body.contains("liftId") ? input.lift(*t.object_id, *lift_id) : input.find_lift(*t.object_id, *lift_id);
        // These copies are refreshed from the register even when the lift id stays the same, which
        // by itself is no change.
        t.lift_name = lift ? lift->name : std::nullopt;
        t.lift_number = lift ? lift->number : std::nullopt;
        t.entrance = lift ? lift->entrance : std::nullopt;
        set_field(t.lift_id, lift ? std::optional(lift->id) : std::nullopt, "liftId", edit.changed);
    }
    // null arrives here as "" and is refused like blank text; only a missing key skips the block.
    if (const auto description = plain_text(body, "description", kDescriptionMax)) {
        if (description->empty()) {
            throw objects::invalid("description", "description is required", "Опишите, что случилось.");
        }
        set_field(t.description, *description, "description", edit.changed);
    }
    if (body.contains("ticketType")) {
        const auto kind = objects::text_field(body, "ticketType", 40);
        if (!kind || !known_kind(*kind)) {
            throw objects::invalid("ticketType", "unknown ticket type", "Выберите тип заявки.");
        }
        set_field(t.ticket_type, *kind, "ticketType", edit.changed);
    }
    if (body.contains("assignedMechanicId")) {
        const auto person = input.mechanic(body, "assignedMechanicId");
        const std::optional<std::int64_t> id = person ? std::optional(person->id) : std::nullopt;
        // Only the id decides whether the assignee changed; null or "" in the body takes the
        // ticket off its assignee.
        if (id != t.assignee_id) {
            t.assignee_id = id;
            t.assignee_name = person ? std::optional(person->name) : std::nullopt;
            edit.changed.insert("assignedMechanicId");
        } else if (person) {
            t.assignee_name = person->name;  // a renamed person shows under the new name
        }
    }
    for (const auto& [name, field] : {std::pair{"eventTime", &t.event_time}, std::pair{"resolutionTime", &t.resolution_time}}) {
        // The outer optional says whether the key was sent, the inner one is the new value, empty
        // to clear the time.
        if (const auto value = instant_field(body, name)) set_field(*field, *value, name, edit.changed);
    }
    if (body.contains("status")) {
        const auto status = objects::text_field(body, "status", 40);
        // Older clients wrote the camel-case form.
        const std::string normal = status == "inProgress" ? "in_progress" : status.value_or("");
        // Only the name is checked here; whether the step from the old status is allowed is for
        // authorize. A missing value became "" above and fails.
        if (!known_status(normal)) throw objects::invalid("status", "unknown status", "Некорректный статус заявки.");
        set_field(t.status, normal, "status", edit.changed);
    }
    if (auto report = plain_text(body, "completionReport", kReportMax)) {
        // An empty report is stored as null, so sending "" to a ticket without a report changes
        // nothing.
        set_field(t.completion_report, report->empty() ? std::nullopt : std::optional(std::move(*report)),
                  "completionReport", edit.changed);
    }
    if (body.contains("completionReportMediaUrls")) {
        // Lists compare in order, so the same files rearranged count as a change.
        set_field(t.report_media, input.file_keys(body, "completionReportMediaUrls"), "completionReportMediaUrls",
                  edit.changed);
    }
    if (body.contains("photos")) set_field(t.photos, input.file_keys(body, "photos"), "photos", edit.changed);
    return edit;
}

// Each changed field is judged on its own, and one refusal throws for the whole edit. An edit that
// changes nothing passes.
void authorize(const Viewer& viewer, const Ticket& before, const Edit& edit) {
    const Ticket& after = edit.after;
    const bool manage = viewer.has("tickets.update.any");
    // Taken from the ticket before the edit, so naming oneself assignee in the same PATCH does not
    // open the assignee's rights.
    const bool mine = assigned_to(before, viewer.user_id);
    // Taking a new ticket into work, which may set status and assignee at once. For user 7 with
    // the accept right, an unassigned ticket or one already theirs passes; one assigned to user 9
    // needs tickets.update.any.
    const bool accepting = before.status == "new" && after.status == "in_progress" &&
                           assigned_to(after, viewer.user_id) &&
                           (manage || (viewer.has("tickets.action.accept") && (!before.assignee_id || mine)));

    for (const auto& field : edit.changed) {
        if (field == "status") {
            const std::string& from = before.status;
            const std::string& to = after.status;
            // Comes before the manager shortcut, because leaving the archive needs its own right
            // even from managers; others may return a ticket only to completed.
            if (from == "archived") {
                if (!viewer.has("tickets.archive.reopen")) throw forbidden("returning from archive needs tickets.archive.reopen");
                if (!manage && to != "completed") throw forbidden("status change");
                continue;
            }
            if (to == "archived") {
                if (!manage) throw forbidden("archiving needs tickets.update.any");
                continue;
            }
            if (manage || accepting) continue;
            // Besides accepting, these are the moves open to the assignee; only closing asks for a
            // further right.
            const bool hold = from == "in_progress" && to == "waiting";
            const bool resume = from == "waiting" && to == "in_progress";
            const bool close = from == "in_progress" && to == "completed" && viewer.has("tickets.action.complete");
            if (!(mine && (hold || resume || close))) throw forbidden("status change " + from + " to " + to);
        } else if (field == "assignedMechanicId") {
            if (viewer.has("tickets.assign") || accepting) continue;
            throw forbidden("assigning needs tickets.assign");
        } else if (field == "completionReport" || field == "completionReportMediaUrls" || field == "photos") {
            if (manage) continue;
            // The old status counts, so a report sent together with in_progress to completed
            // passes, while one sent together with waiting to in_progress does not.
            if (!(mine && (before.status == "in_progress" || before.status == "completed"))) {
                throw forbidden("report of a ticket not in work by the caller");
            }
            // What a mechanic wrote stays: only managers may rewrite the report.
            if (field == "completionReport" && before.completion_report &&
                !after.completion_report.value_or("").starts_with(*before.completion_report)) {
                // The old text must be an exact prefix: "Oiled" may become "Oiled, tested", but
                // not "Tested". Clearing the report compares as "" and is refused too.
                throw forbidden("report may only be appended to");
            }
            if (field == "completionReportMediaUrls" &&
                !std::all_of(before.report_media.begin(), before.report_media.end(), [&](const std::string& key) {
                    // Looks for each old key anywhere in the new list, so reordering is fine.
                    return std::find(after.report_media.begin(), after.report_media.end(), key) != after.report_media.end();
                })) {
                throw forbidden("report attachments may only be added");
            }
        } else if (field == "eventTime" || field == "resolutionTime") {
            if (manage) continue;
            if (!(mine && (before.status == "in_progress" || before.status == "waiting"))) {
                throw forbidden("incident times");
            }
        } else if (field == "objectId" || field == "liftId") {
            if (manage) continue;
            if (!(before.status == "proposed" && viewer.has("tickets.proposed.approve"))) throw forbidden(field);
        } else if (!manage) {
            // Catches the remaining fields, now description and ticketType; a field newly added to
            // read_edit is for managers only until it gets a branch above.
            throw forbidden(field + " needs tickets.update.any");
        }
    }
}

// Changes `after` but not `changed`. `title_override` replaces the title of the main event, not of
// the assignment event.
std::vector<Event> settle(const Viewer& viewer, const Ticket& before, Edit& edit, const std::string& title_override,
                          const std::string& now) {
    Ticket& t = edit.after;
    const auto& changed = edit.changed;
    const auto event = [&](const char* type, const std::string& title) {
        // The time stays empty because Book::save stamps the events with the moment of the change.
        return Event{type, title, "", viewer.user_id, viewer.name};
    };
    const auto titled = [&](const char* fallback) { return title_override.empty() ? std::string(fallback) : title_override; };

    std::vector<Event> events;
    // Removing the assignee makes no event here; on its own it ends up as "Ticket edited" below.
    if (changed.contains("assignedMechanicId") && t.assignee_id) events.push_back(event("mechanicAssigned", "Mechanic assigned"));

    if (changed.contains("status")) {
        if (t.status == "in_progress" && before.status == "new") {
            t.field_stage = "accepted";
            // A ticket sent back to new and accepted again keeps its first acceptance time.
            if (!t.accepted_at) t.accepted_at = now;
        }
        if (t.status == "new") t.field_stage.reset();
        // Archived to completed is a return, not a completion, so it gets statusChanged with the
        // default title "Status changed".
        if (t.status == "completed" && before.status != "archived") {
            events.push_back(event("completed", titled("Completed")));
        } else {
            static const std::pair<const char*, const char*> titles[] = {
                {"in_progress", "In progress"}, {"waiting", "Ожидание"}, {"new", "New"}, {"archived", "Archived"}};
            const char* title = "Status changed";
            for (const auto& [status, text] : titles) {
                if (t.status == status) title = text;
            }
            events.push_back(event("statusChanged", titled(title)));
        }
        // A status change speaks for the whole edit: a report or photos sent with it get no event
        // of their own.
        return events;
    }
    // One event at most from here on, report before photos before the rest: a report, photos and
    // description edited together give just "Report entry added".
    const bool report = changed.contains("completionReport") || changed.contains("completionReportMediaUrls");
    if (report) {
        events.push_back(event("statusChanged", titled("Report entry added")));
    } else if (changed.contains("photos")) {
        events.push_back(event("photoAdded", titled("Photo added")));
    } else if (!changed.empty() && !(changed.size() == 1 && changed.contains("assignedMechanicId") && t.assignee_id)) {
        // An assignment alone already has its own event.
        events.push_back(event("statusChanged", titled("Ticket edited")));
    }
    return events;
}

}  // namespace velmo::tickets
