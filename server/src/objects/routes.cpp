/*
 * Registers the HTTP handlers for objects, their lifts and their public portals. A handler takes
 * the caller from the call, passes the permission names it needs to require_any, and then works
 * through a Register built with the caller's company id; the SQL written here filters by that same
 * id. Request bodies are parsed and checked before the database is touched. Lift creation,
 * deletion and reordering do their checks and writes in one transaction, and announce the change
 * only after the commit.
 */
#include "objects/routes.h"

#include <set>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"
#include "objects/duplicates.h"
#include "objects/fields.h"
#include "objects/portal.h"
#include "objects/references.h"
#include "objects/register.h"

namespace velmo::objects {

namespace {

using nlohmann::json;

// A list of exactly 200 passes and 201 is refused. The message thrown in read_new_lifts spells the
// number out as text, so both have to change together.
constexpr std::size_t kMaxLiftsPerRequest = 200;

// These two return the error instead of throwing it, so add_portal_routes can keep them in its
// table as plain function pointers and the caller decides when to throw.
http::ApiError object_not_found() { return http::errors::not_found("objects/not_found", "Объект не найден."); }
http::ApiError lift_not_found() { return http::errors::not_found("objects/lift_not_found", "Лифт не найден."); }

// An INSERT or UPDATE of the lift columns in `changes` (fixed names, see lift_changes).
std::string column_list(const std::vector<Change>& changes, const char* separator, const char* suffix) {
    // With factory_number and registration_number, separator ", " and suffix " = ?", the result is
    // "factory_number = ?, registration_number = ?"; with an empty suffix it is just the two
    // names. No changes give an empty string, which both callers have to handle. The names become
    // SQL text while the values are bound separately in the same order.
    std::string out;
    for (const auto& change : changes) {
        if (!out.empty()) out += separator;
        out += std::string(change.first) + suffix;
    }
    return out;
}

// One parsed lift: the column/value pairs for the INSERT, plus a second copy of its two numbers in
// the form find_duplicates takes.
struct NewLift {
    std::vector<Change> changes;
    NewLiftNumbers numbers;
};

// Parses the whole list before the caller opens a transaction. The first bad entry throws, so one
// wrong lift refuses the full request.
std::vector<NewLift> read_new_lifts(const json& body) {
    const auto it = body.find("lifts");
    // On JSON that is not an object, find() returns end(), so such a body would be refused here as
    // a missing list.
    if (it == body.end() || !it->is_array() || it->empty()) {
        throw invalid("lifts", "at least one lift is required", "Добавьте хотя бы один лифт.");
    }
    if (it->size() > kMaxLiftsPerRequest) {
        throw invalid("lifts", "too many lifts in one request",
                      "В списке больше 200 лифтов. Разделите его на части.");
    }
    std::vector<NewLift> lifts;
    for (const auto& entry : *it) {
        if (!entry.is_object()) throw invalid("lifts", "each lift must be an object", "Некорректные данные лифта.");
        NewLift lift{lift_changes(entry), {}};
        for (const auto& [column, value] : lift.changes) {
            // Only text is copied into numbers. A value of another type, such as null, leaves the
            // number at its default, while the column is still written from changes.
            if (!std::holds_alternative<std::string>(value)) continue;
            // The string_view makes this a comparison of characters; == between two char pointers
            // would compare addresses.
            if (std::string_view(column) == "factory_number") lift.numbers.factory = std::get<std::string>(value);
            if (std::string_view(column) == "registration_number")
                lift.numbers.registration = std::get<std::string>(value);
        }
        lifts.push_back(std::move(lift));
    }
    return lifts;
}

// The handlers capture services by reference and run long after this function returns, so services
// has to outlive the router.
void add_object_routes(http::Router& router, Services& services) {
    router.add("GET", "/objects", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list"});
        const auto query = call.query();
        const auto include = query.find("include");
        // A substring search, so the word is also found inside a longer value such as
        // "a,sceneBlueprint".
        const bool blueprint = include != query.end() && include->second.find("sceneBlueprint") != std::string::npos;
        return http::json_response(Register(services.db, who.company_id).objects(blueprint));
    });

    router.add("GET", "/objects/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list"});
        auto object = Register(services.db, who.company_id).object(call.param("id"));
        if (!object) throw object_not_found();
        return http::json_response(*object);
    });

    router.add("GET", "/objects/{id}/lifts", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list"});
        Register reg(services.db, who.company_id);
        // Without this check an unknown id would go straight to the lift listing; here it becomes
        // a 404. GET /lifts with objectId skips the check and returns whatever the listing gives.
        if (!reg.has_object(call.param("id"))) throw object_not_found();
        return http::json_response(reg.lifts(call.param("id")));
    });
}

void add_lift_routes(http::Router& router, Services& services) {
    router.add("GET", "/lifts", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.list"});
        const auto query = call.query();
        const auto object = query.find("objectId");
        Register reg(services.db, who.company_id);
        // An empty objectId counts as absent and falls through to the listing without an object
        // filter.
        if (object != query.end() && !object->second.empty()) {
            // Another company's object has no lifts here.
            return http::json_response(reg.lifts(object->second));
        }
        return http::json_response(reg.lifts(std::nullopt));
    });

    router.add("POST", "/objects/{id}/lifts", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.lift.create"});
        const auto body = http::json_body(call.request);
        const auto lifts = read_new_lifts(body);
        bool allow_duplicate = false;
        // Absent or null means false. Any other type is refused, so the string "true" does not
        // switch the duplicate check off.
        if (const auto it = body.find("allowDuplicate"); it != body.end() && !it->is_null()) {
            if (!it->is_boolean()) throw invalid("allowDuplicate", "field must be a boolean", "Некорректные данные запроса.");
            allow_duplicate = it->get<bool>();
        }
        const std::string object_id = call.param("id");
        Register reg(services.db, who.company_id);

        // The existence check, the duplicate check, the reading of the last position and the
        // inserts share this transaction, so the checks still hold when the rows are written. Both
        // explicit throws below come before the first INSERT.
        auto tx = services.db.transaction();
        if (!reg.has_object(object_id)) throw object_not_found();
        if (!allow_duplicate) {
            std::vector<NewLiftNumbers> numbers;
            // One entry per lift in request order, even for a lift with neither number, so an
            // index in numbers matches the same index in lifts.
            for (const auto& lift : lifts) numbers.push_back(lift.numbers);
            auto duplicates = find_duplicates(services.db, who.company_id, numbers);
            if (!duplicates.empty()) {
                // The matches travel with the 409, so the client can show them. Sending the same
                // request with allowDuplicate set to true skips this check.
                throw http::ApiError(409, "duplicate_lift", "Лифт с таким номером уже есть.",
                                     {{"error", "duplicate lift number"}})
                    .with_data({{"duplicates", std::move(duplicates)}});
            }
        }
        // New lifts go to the end of the object's order, in the order they were sent.
        std::int64_t position =
            services.db
                .query_one("SELECT COALESCE(MAX(position) + 1, 0) FROM lifts WHERE company_id = ? AND object_id = ?",
                           {who.company_id, object_id})
                ->integer(0);
        // Taken once, so created_at and updated_at are equal across the whole batch.
        const std::string now = now_iso();
        std::vector<std::string> ids;
        for (const auto& lift : lifts) {
            const std::string id = new_uuid();
            // The first six values match the six fixed columns, and the lift's own values follow.
            // If the object holds positions 0 to 2, the query above gives 3 and two new lifts get
            // 3 and 4. For an object without lifts MAX is NULL, and COALESCE makes the first
            // position 0.
            std::vector<store::Value> values{id, who.company_id, object_id, position++, now, now};
            for (const auto& change : lift.changes) values.push_back(change.second);
            const std::string extra_columns = column_list(lift.changes, ", ", "");
            std::string placeholders;
            // One placeholder per change. Column names, placeholders and values all follow the
            // order of lift.changes; two changes give eight columns, eight question marks and
            // eight values.
            for (std::size_t i = 0; i < lift.changes.size(); ++i) placeholders += ", ?";
            // The comma before the extra columns is added only when there are some, otherwise the
            // column list would end in a stray comma.
            services.db.execute("INSERT INTO lifts (id, company_id, object_id, position, created_at, updated_at" +
                                    (extra_columns.empty() ? "" : ", " + extra_columns) + ") VALUES (?, ?, ?, ?, ?, ?" +
                                    placeholders + ")",
                                values);
            ids.push_back(id);
        }
        tx.commit();

        json created = json::array();
        // Reads the stored rows back in request order, so the response carries what the database
        // holds and not an echo of the input.
        for (const auto& id : ids) created.push_back(*reg.lift(id));
        // Sent after the commit, so listeners that reload on it can already find the new rows.
        announce(services, who.company_id, "lifts", {{"objectId", object_id}, {"ids", ids}});
        return http::json_response(201, created);
    });

    router.add("PATCH", "/lifts/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.lift.update"});
        const auto changes = lift_changes(http::json_body(call.request));
        const std::string id = call.param("id");
        Register reg(services.db, who.company_id);
        // Serves twice: an empty result means the lift is not found, and the object id goes into
        // the announcement.
        const auto object_id = reg.lift_object(id);
        if (!object_id) throw lift_not_found();
        // With no changes the statement would start "SET , updated_at" and be invalid SQL.
        // Skipping it also leaves updated_at alone and announces nothing; the caller still gets
        // the current lift.
        if (!changes.empty()) {
            std::vector<store::Value> values;
            for (const auto& change : changes) values.push_back(change.second);
            // Appended in the order of the last three placeholders: updated_at, company_id, id.
            // For one changed column the statement binds four values.
            values.insert(values.end(), {now_iso(), who.company_id, id});
            services.db.execute(
                "UPDATE lifts SET " + column_list(changes, ", ", " = ?") + ", updated_at = ? WHERE company_id = ? AND id = ?",
                values);
            announce(services, who.company_id, "lifts", {{"id", id}, {"objectId", *object_id}});
        }
        return http::json_response(*reg.lift(id));
    });

    router.add("DELETE", "/lifts/{id}", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.lift.delete"});
        const std::string id = call.param("id");
        Register reg(services.db, who.company_id);
        auto tx = services.db.transaction();
        // Read before the delete, because the announcement needs the object id after the row is
        // gone.
        const auto object_id = reg.lift_object(id);
        if (!object_id) throw lift_not_found();
        // Checked inside the write transaction, so no referring row can slip in before the delete.
        if (const auto reason = lift_reference(services.db, who.company_id, id)) {
            throw http::ApiError(409, "objects/lift_in_use", *reason, {{"error", "lift is referenced by records"}});
        }
        // A portal row points at its lift by kind and id, so it is removed together with the lift.
        // The literal 'lift' has to match the kind used in add_portal_routes.
        services.db.execute("DELETE FROM public_portals WHERE company_id = ? AND target_kind = 'lift' AND target_id = ?",
                            {who.company_id, id});
        services.db.execute("DELETE FROM lifts WHERE company_id = ? AND id = ?", {who.company_id, id});
        tx.commit();
        announce(services, who.company_id, "lifts", {{"id", id}, {"objectId", *object_id}, {"deleted", true}});
        return http::no_content();
    });

    router.add("PUT", "/objects/{id}/lifts/order", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        require_any(services, who, {"objects.lift.update", "objects.reorder"});
        const auto ids = id_list(http::json_body(call.request), "ids");
        const std::string object_id = call.param("id");
        Register reg(services.db, who.company_id);
        auto tx = services.db.transaction();
        if (!reg.has_object(object_id)) throw object_not_found();
        // Read inside the transaction, so the list compared here is the one the updates below
        // renumber.
        const auto current = reg.lift_ids(object_id);
        const std::set<std::string> sent(ids.begin(), ids.end());
        // The size test catches repeats: a, a, b is three ids but a set of two. The set comparison
        // catches missing, removed and foreign ids. Passing both means the request is a
        // permutation of the current lifts.
        if (sent.size() != ids.size() || sent != std::set<std::string>(current.begin(), current.end())) {
            throw http::ApiError(400, "objects/order_mismatch", "Список лифтов изменился. Обновите страницу.",
                                 {{"field", "ids"}, {"error", "ids must name every lift of the object once"}});
        }
        // Positions become 0 to n-1 in the order sent: c, a, b gives c 0, a 1, b 2. This also
        // closes gaps left by deleted lifts.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            services.db.execute("UPDATE lifts SET position = ? WHERE company_id = ? AND id = ?",
                                {static_cast<std::int64_t>(i), who.company_id, ids[i]});
        }
        tx.commit();
        announce(services, who.company_id, "lifts", {{"objectId", object_id}, {"order", true}});
        return http::no_content();
    });
}

void add_portal_routes(http::Router& router, Services& services) {
    // What differs between the two portal routes: the path, the kind passed to the portal
    // functions, the existence check and the error for a missing target. The lambdas in the table
    // capture nothing, which lets them convert to function pointers.
    struct Target {
        const char* collection;
        const char* kind;
        bool (*exists)(Register&, const std::string&);
        http::ApiError (*missing)();
    };
    // Has to stay static: the handlers below keep references to these elements, and a local array
    // would be gone by the time a request arrives.
    static const Target targets[] = {
        {"/lifts/{id}/public-portal", "lift", [](Register& reg, const std::string& id) { return reg.lift_object(id).has_value(); },
         lift_not_found},
        {"/objects/{id}/public-portal", "object", [](Register& reg, const std::string& id) { return reg.has_object(id); },
         object_not_found},
    };
    for (const auto& target : targets) {
        router.add("GET", target.collection, http::Access::Member, [&services, &target](http::Call& call) {
            const auto& who = call.who();
            require_any(services, who, {"objects.list"});
            Register reg(services.db, who.company_id);
            if (!target.exists(reg, call.param("id"))) throw target.missing();
            return http::json_response(portal_view(services.db, who.company_id, target.kind, call.param("id")));
        });
        router.add("PUT", target.collection, http::Access::Member, [&services, &target](http::Call& call) {
            const auto& who = call.who();
            require_any(services, who, {"objects.create"});
            const auto body = http::json_body(call.request);
            const auto enabled = body.find("enabled");
            // There is no default here: a missing field, null or a number is refused, so a
            // malformed body cannot switch a portal on or off.
            if (enabled == body.end() || !enabled->is_boolean()) {
                throw invalid("enabled", "field must be a boolean", "Некорректные данные запроса.");
            }
            Register reg(services.db, who.company_id);
            if (!target.exists(reg, call.param("id"))) throw target.missing();
            auto view = set_portal(services.db, who.company_id, target.kind, call.param("id"), enabled->get<bool>());
            // Sent after each successful call, even when the portal was already in the requested
            // state.
            announce(services, who.company_id, "public_portal", {{"kind", target.kind}, {"id", call.param("id")}});
            return http::json_response(view);
        });
    }
}

}  // namespace

// The only function here visible to other code. Services is held by reference in the registered
// handlers, so it has to live as long as the router serves calls.
void add_routes(http::Router& router, Services& services) {
    add_object_routes(router, services);
    add_lift_routes(router, services);
    add_portal_routes(router, services);
    add_room_routes(router, services);
}

}  // namespace velmo::objects
