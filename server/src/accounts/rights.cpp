/*
 * Defines the catalogue of rights and the roles a new company starts with. The two broad roles are
 * derived by subtracting keys from the catalogue, while the other three list their rights one by
 * one. Directory::create_company copies these roles and rights into the database, and permission
 * checks then read the stored rows, not these lists. The keys are plain strings, so a spelling
 * here has to match the one used where a right is checked.
 */
#include "accounts/rights.h"

#include <algorithm>

namespace velmo::accounts {

// The single list of valid keys. A key added here also goes to the administrator and the director
// through all_except, unless it is excluded there. The dispatcher, mechanic and uk_representative
// do not get it until it is added to their own lists.
const std::vector<std::string_view>& all_rights() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The views point at string literals, which live just as long.
    static const std::vector<std::string_view> rights{
        // tickets
        "tickets.list", "tickets.list.own_only", "tickets.create", "tickets.update.any", "tickets.assign",
        "tickets.delete", "tickets.action.accept", "tickets.action.complete", "tickets.proposed.list",
        "tickets.proposed.approve", "tickets.proposed.reject", "tickets.archive.reopen", "tickets.export",
        // maintenance
        "maintenance.view", "maintenance.create", "maintenance.assign", "maintenance.update",
        "maintenance.update.any", "maintenance.delete.any", "maintenance.delete.own", "maintenance.export",
        "maintenance.plan", "maintenance.plan.own", "maintenance.archive", "maintenance.archive.mark",
        "maintenance.complete.any",
        // inspection
        "inspection.view", "inspection.create", "inspection.update", "inspection.update.any",
        "inspection.void", "inspection.export", "inspection.complete.any",
        // keys
        "keys.view", "keys.issue", "keys.void", "keys.export",
        // maintdist
        "maintdist.view", "maintdist.propose", "maintdist.update", "maintdist.approve", "maintdist.reject",
        // objects
        "objects.list", "objects.create", "objects.update", "objects.delete", "objects.reorder",
        "objects.lift.create", "objects.lift.update", "objects.lift.delete", "objects.telemetry",
        "objects.blueprint.manage", "objects.geo_import", "objects.ai_import", "objects.room.manage",
        // warehouse
        "warehouse.view", "warehouse.writeoff", "warehouse.item.manage", "warehouse.tx.delete",
        "warehouse.receive", "warehouse.adjust", "warehouse.reserve", "warehouse.transfer",
        "warehouse.location.manage",
        // calls
        "calls.list", "calls.listen", "calls.delete", "calls.transcribe", "calls.summary",
        // reports, documents, contracts
        "reports.create", "reports.export", "documents.read", "documents.manage", "documents.upload",
        "contracts.view", "contracts.manage",
        // districts, cities, shifts, notifications, metrics
        "districts.manage", "cities.manage", "shifts.view", "shifts.manage.any", "notifications.broadcast",
        "notifications.digest.run", "metrics.summary.view",
        // assistant
        "assistant.write", "assistant.calls.access", "assistant.staff_tools",
        // users, roles, org, support, integrations, fleet
        "users.manage", "users.stats.edit", "roles.manage", "org.manage", "support.contact",
        "integrations.manage", "fleet.view", "fleet.manage",
        // other
        "journals.preview", "tasks.create"};
    return rights;
}

// Matches the whole key and its case: "tickets.list" is known, while "tickets" and "Tickets.list"
// are not.
bool is_known_right(std::string_view key) {
    const auto& rights = all_rights();
    return std::find(rights.begin(), rights.end(), key) != rights.end();
}

namespace {

// Keeps the order of the catalogue. An excluded key that is not in the catalogue is ignored
// without an error, so a misspelt exclusion would leave the right granted.
std::vector<std::string_view> all_except(std::initializer_list<std::string_view> excluded) {
    std::vector<std::string_view> out;
    for (auto key : all_rights()) {
        if (std::find(excluded.begin(), excluded.end(), key) == excluded.end()) out.push_back(key);
    }
    return out;
}

}  // namespace

// Each entry gives the slug, the displayed name, the performer flag and the rights. The slug
// "admin" is also written into the SQL of Directory::set_roles, so renaming it here alone would
// stop the last-administrator check from recognising new companies' administrators. Only the
// mechanic has the performer flag, so in a company with just these roles performer_role_slugs is
// ["mechanic"].
const std::vector<DefaultRole>& default_roles() {
    // Building the list calls all_rights(), which creates its own static on first use, so the
    // catalogue is ready whichever function is called first. The keys written out below are not
    // checked against the catalogue. They must also be distinct within a role, because
    // create_company inserts each one under a primary key of company, role and right.
    static const std::vector<DefaultRole> roles{
        // The administrator may do everything, including the operator-side assistant tools of the company.
        {"admin", "Администратор", false, all_except({"assistant.staff_tools"})},
        // The director runs the company but leaves access control and integrations to the administrator.
        {"director", "Директор", false,
         all_except({"assistant.staff_tools", "roles.manage", "integrations.manage", "tickets.delete",
                     "maintenance.delete.any", "warehouse.tx.delete", "calls.delete"})},
        {"dispatcher",
         "Диспетчер",
         false,
         {"tickets.list",
          "tickets.create",
          "tickets.update.any",
          "tickets.assign",
          "tickets.action.accept",
          "tickets.action.complete",
          "tickets.proposed.list",
          "tickets.proposed.approve",
          "tickets.proposed.reject",
          "tickets.archive.reopen",
          "tickets.export",
          "maintenance.view",
          "maintenance.assign",
          "maintenance.plan",
          "maintenance.export",
          "inspection.view",
          "inspection.create",
          "inspection.export",
          "keys.view",
          "keys.issue",
          "keys.export",
          "maintdist.view",
          "maintdist.propose",
          "objects.list",
          "objects.telemetry",
          "warehouse.view",
          "warehouse.reserve",
          "calls.list",
          "calls.listen",
          "reports.create",
          "reports.export",
          "documents.read",
          "documents.upload",
          "contracts.view",
          "shifts.view",
          "fleet.view",
          "journals.preview",
          "tasks.create",
          "support.contact",
          "assistant.write"}},
        // Field performers: their own tickets and visits, journals of their lifts, the keys they carry.
        // "tickets.list" opens the tickets section; "tickets.list.own_only" narrows it to their own.
        {"mechanic",
         "Механик",
         true,
         {"tickets.list",
          "tickets.list.own_only",
          "tickets.create",
          "tickets.action.accept",
          "tickets.action.complete",
          "maintenance.view",
          "maintenance.create",
          "maintenance.update",
          "maintenance.delete.own",
          "maintenance.plan.own",
          "maintenance.archive.mark",
          "inspection.view",
          "inspection.update",
          "keys.view",
          "keys.issue",
          "objects.list",
          "warehouse.view",
          "warehouse.writeoff",
          "documents.read",
          "documents.upload",
          "shifts.view",
          "journals.preview",
          "support.contact",
          "assistant.write"}},
        // A managing company's representative sees the tickets and journals of its buildings.
        {"uk_representative",
         "Представитель УК",
         false,
         {"tickets.list", "tickets.list.own_only", "tickets.create", "tickets.export", "maintenance.view",
          "inspection.view", "objects.list", "documents.read", "reports.create", "reports.export",
          "journals.preview", "support.contact"}},
    };
    return roles;
}

}  // namespace velmo::accounts
