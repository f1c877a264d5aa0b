// The ticket rights decided without a server: who may make which change, from which status.
#include <gtest/gtest.h>

#include "tickets/changes.h"
#include "tickets/seed_images.h"

using namespace velmo::tickets;

namespace {

// Each viewer built below gets this id, so a ticket assigned to kMe belongs to whichever viewer is
// being judged, and kOther is somebody else for all of them.
constexpr std::int64_t kMe = 7;
constexpr std::int64_t kOther = 8;

// The narrowed flag is passed separately and is not worked out from the rights, so a viewer given
// "tickets.list.own_only" must also pass true, as kMechanic and kUk do.
Viewer viewer_with(std::initializer_list<const char*> rights, bool narrowed = false) {
    Viewer v;
    v.user_id = kMe;
    for (const char* right : rights) v.rights.insert(right);
    v.narrowed = narrowed;
    return v;
}

// Lacks "tickets.proposed.list" on purpose: the visibility test needs a wide viewer who still
// cannot see a proposed ticket, and adds that right to a copy.
const Viewer kDispatcher = viewer_with({"tickets.list", "tickets.update.any", "tickets.assign", "tickets.action.accept",
                                        "tickets.action.complete", "tickets.archive.reopen", "tickets.proposed.approve"});
const Viewer kMechanic =
    viewer_with({"tickets.list", "tickets.list.own_only", "tickets.action.accept", "tickets.action.complete"}, true);
// Holds "tickets.update.any" without the assign, accept or reopen rights, so its rows show how far
// that one right reaches: taking a new ticket himself passes, giving it to kOther does not.
const Viewer kEditorWithoutReopen = viewer_with({"tickets.list", "tickets.update.any"});
const Viewer kUk = viewer_with({"tickets.list", "tickets.list.own_only", "tickets.create"}, true);
// Has no update right, so when archived to completed is allowed for this viewer, only the reopen
// right can be the reason.
const Viewer kReopenOnly = viewer_with({"tickets.list", "tickets.archive.reopen"});

// Sets just the status and assignee; a test that depends on the creator or the deleted flag has to
// set it afterwards. An assignee of std::nullopt means nobody has the ticket.
Ticket ticket(const char* status, std::optional<std::int64_t> assignee) {
    Ticket t;
    t.status = status;
    t.assignee_id = assignee;
    return t;
}

// One row of the rights table. The viewer is held by pointer, which is fine for the namespace
// constants above because they outlive the table; a temporary viewer would dangle.
struct Case {
    const char* name;
    const Viewer* viewer;
    Ticket before;
    std::function<void(Ticket&)> change;
    // The changed fields under their request names, such as "assignedMechanicId" for assignee_id.
    // They are written by hand and not derived from change, so a new row must keep the two in
    // step.
    std::set<std::string> fields;
    bool allowed;
};

}  // namespace

TEST(TicketRights, DecideEachChangeByRightStatusAndAssignee) {
    // The inner lambda keeps only the pointer and runs later, in the loop, so the argument must
    // outlive the table. The string literals passed here do.
    const auto status = [](const char* to) { return [to](Ticket& t) { t.status = to; }; };
    const auto accept = [](Ticket& t) {
        t.status = "in_progress";
        t.assignee_id = kMe;
    };
    const auto assign_other = [](Ticket& t) { t.assignee_id = kOther; };
    // For rows decided by field name: the ticket stays as it was, and the fields set alone tells
    // authorize what is being edited.
    const auto nothing = [](Ticket&) {};
    // Many rows differ from a neighbour in one thing, which shows what decides the outcome. Moving
    // in_progress to completed passes for kMechanic when the assignee is kMe and fails when it is
    // kOther; with kMe again but starting from waiting, it also fails.
    const std::vector<Case> cases{
        {"manager moves any status", &kDispatcher, ticket("new", std::nullopt), status("waiting"), {"status"}, true},
        {"manager archives", &kDispatcher, ticket("completed", kOther), status("archived"), {"status"}, true},
        {"manager reopens with the right", &kDispatcher, ticket("archived", kOther), status("completed"), {"status"}, true},
        {"editor without reopen right keeps archive", &kEditorWithoutReopen, ticket("archived", kOther), status("new"), {"status"}, false},
        {"reopen right alone returns to completed", &kReopenOnly, ticket("archived", kOther), status("completed"), {"status"}, true},
        {"reopen right alone cannot pick another status", &kReopenOnly, ticket("archived", kOther), status("new"), {"status"}, false},
        {"manager without assign right", &kEditorWithoutReopen, ticket("new", std::nullopt), assign_other, {"assignedMechanicId"}, false},
        {"manager accepting assigns himself", &kEditorWithoutReopen, ticket("new", std::nullopt), accept, {"status", "assignedMechanicId"}, true},

        {"mechanic accepts an unassigned ticket", &kMechanic, ticket("new", std::nullopt), accept, {"status", "assignedMechanicId"}, true},
        {"mechanic accepts his own", &kMechanic, ticket("new", kMe), status("in_progress"), {"status"}, true},
        {"mechanic takes another's ticket", &kMechanic, ticket("new", kOther), accept, {"status", "assignedMechanicId"}, false},
        {"mechanic holds his work", &kMechanic, ticket("in_progress", kMe), status("waiting"), {"status"}, true},
        {"mechanic resumes his work", &kMechanic, ticket("waiting", kMe), status("in_progress"), {"status"}, true},
        {"mechanic closes his work", &kMechanic, ticket("in_progress", kMe), status("completed"), {"status"}, true},
        {"mechanic closes another's work", &kMechanic, ticket("in_progress", kOther), status("completed"), {"status"}, false},
        {"mechanic closes from waiting", &kMechanic, ticket("waiting", kMe), status("completed"), {"status"}, false},
        {"mechanic archives", &kMechanic, ticket("completed", kMe), status("archived"), {"status"}, false},
        {"mechanic reopens", &kMechanic, ticket("archived", kMe), status("completed"), {"status"}, false},
        {"mechanic reports on his work", &kMechanic, ticket("in_progress", kMe), nothing, {"completionReport"}, true},
        {"mechanic adds to a completed report", &kMechanic, ticket("completed", kMe), nothing, {"completionReportMediaUrls"}, true},
        {"mechanic reports while waiting", &kMechanic, ticket("waiting", kMe), nothing, {"completionReport"}, false},
        {"mechanic reports on an archived ticket", &kMechanic, ticket("archived", kMe), nothing, {"photos"}, false},
        {"mechanic sets the release time", &kMechanic, ticket("in_progress", kMe), nothing, {"resolutionTime"}, true},
        {"mechanic edits the description", &kMechanic, ticket("in_progress", kMe), nothing, {"description"}, false},
        {"mechanic changes the kind", &kMechanic, ticket("in_progress", kMe), nothing, {"ticketType"}, false},
        {"mechanic reassigns", &kMechanic, ticket("in_progress", kMe), assign_other, {"assignedMechanicId"}, false},

        {"representative without accept right", &kUk, ticket("new", std::nullopt), accept, {"status", "assignedMechanicId"}, false},
        {"reviewer sets the object of a proposed ticket", &kDispatcher, ticket("proposed", std::nullopt), nothing, {"objectId"}, true},
        {"object of a proposed ticket needs a right", &kUk, ticket("proposed", std::nullopt), nothing, {"objectId"}, false},
    };
    for (const auto& c : cases) {
        // The edit starts from the ticket as it was, and change then alters edit.after. The row's
        // before stays untouched, so authorize gets both sides of the change.
        Edit edit{c.before, c.fields};
        c.change(edit.after);
        if (c.allowed) {
            EXPECT_NO_THROW(authorize(*c.viewer, c.before, edit)) << c.name;
        } else {
            // Written out by hand because the error's status and code are checked too. ADD_FAILURE
            // is reached only if authorize returns normally; a different exception type would not
            // be caught here and would end the test at this row.
            try {
                authorize(*c.viewer, c.before, edit);
                ADD_FAILURE() << c.name << ": allowed";
            } catch (const velmo::http::ApiError& error) {
                EXPECT_EQ(error.status(), 403) << c.name;
                EXPECT_EQ(error.code(), "tickets/forbidden") << c.name;
            }
        }
    }
}

TEST(TicketVisibility, OwnOnlyMeansCreatedOrAssignedAndHidesRemovedOnes) {
    Ticket mine_created = ticket("new", std::nullopt);
    mine_created.creator_id = kMe;
    const Ticket mine_assigned = ticket("completed", kMe);
    const Ticket others = ticket("new", kOther);
    // Assigned to kMe, the id kDispatcher also has, so being the assignee does not bring a removed
    // ticket back into the list.
    Ticket deleted = ticket("new", kMe);
    deleted.deleted = true;
    Ticket proposed = ticket("proposed", std::nullopt);

    EXPECT_TRUE(kMechanic.sees_listed(mine_created));
    EXPECT_TRUE(kMechanic.sees_listed(mine_assigned));
    EXPECT_FALSE(kMechanic.sees_listed(others));
    EXPECT_TRUE(kDispatcher.sees_listed(others));
    EXPECT_FALSE(kDispatcher.sees_listed(deleted));
    EXPECT_FALSE(kDispatcher.sees_listed(proposed));
    EXPECT_FALSE(kDispatcher.sees(proposed));  // the review queue needs its own right
    // A copy with one right added, so the change from hidden to visible can come from that right
    // alone.
    Viewer reviewer = kDispatcher;
    reviewer.rights.insert("tickets.proposed.list");
    EXPECT_TRUE(reviewer.sees(proposed));
}

TEST(TicketTimeline, StatusChangesWriteTheirEventsAndStage) {
    Ticket before = ticket("new", std::nullopt);
    Edit accept{before, {"status", "assignedMechanicId"}};
    accept.after.status = "in_progress";
    accept.after.assignee_id = kMe;
    // settle also writes into the edit it is given, which is why accept.after is read after the
    // call. Two changed fields give two events, the assignment first, and the empty text leaves
    // the status event with its own title.
    auto events = settle(kMechanic, before, accept, "", "2026-03-01T10:00:00.000Z");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "mechanicAssigned");
    EXPECT_EQ(events[1].title, "In progress");
    EXPECT_EQ(accept.after.field_stage, "accepted");
    EXPECT_EQ(accept.after.accepted_at, "2026-03-01T10:00:00.000Z");

    const Ticket working = ticket("in_progress", kMe);
    Edit close{working, {"status", "completionReport"}};
    close.after.status = "completed";
    // A text that is not empty becomes the event's title. The status and the report change
    // together here, yet only one event is written.
    events = settle(kMechanic, working, close, "Заявка закрыта механиком", "2026-03-01T11:00:00.000Z");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "completed");
    EXPECT_EQ(events[0].title, "Заявка закрыта механиком");

    // Back from the archive is not a second completion: the completion time stays where it was.
    const Ticket archived = ticket("archived", kMe);
    Edit reopen{archived, {"status"}};
    reopen.after.status = "completed";
    // The event type depends on the starting status as well as the new one: in_progress to
    // completed gave "completed" above, while archived to completed gives "statusChanged".
    events = settle(kDispatcher, archived, reopen, "", "2026-03-02T11:00:00.000Z");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "statusChanged");

    // No status change here, but the report still leaves one event carrying the text passed in.
    Edit report{working, {"completionReport"}};
    events = settle(kMechanic, working, report, "Запись добавлена в отчет", "2026-03-01T10:30:00.000Z");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "Запись добавлена в отчет");
}

TEST(SeedImages, ArePngWithTheirSize) {
    const std::string png = gradient_png(320, 240, 0x112233, 0xffeedd);
    // At three bytes a pixel the raw image is 230400 bytes, and the file must be larger than that,
    // so strong compression in gradient_png would fail here. The assert also protects the fixed
    // offsets below from a short string.
    ASSERT_GT(png.size(), 320u * 240u * 3u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The signature fills bytes 0 to 7 and the first chunk's length bytes 8 to 11, so its name
    // starts at 12.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The width is a big-endian number in bytes 16 to 19, and its low two are enough here: 1 * 256
    // + 64 = 320. The casts keep bytes of 128 and up from turning negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 320);
    // The closing chunk has no data, so the file ends with its four-byte name and a four-byte
    // checksum.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}
