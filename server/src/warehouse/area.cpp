/*
 * Serves the stock list and the movement history of a company, and supplies the tables and demo
 * data behind them. Both routes demand the "warehouse.view" right, start from a query bound to the
 * caller's company, add the filters the request names and turn rows into JSON. An item's quantity
 * is stored beside its movements rather than summed from them, so code that writes a movement also
 * has to update the item, as the demo seed does.
 */
#include "warehouse/area.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"

namespace velmo::warehouse {

namespace {

using nlohmann::json;

// The CHECK on type limits movements to four kinds. The maintenance and ticket columns are plain
// text without a foreign key, so the database does not verify that the named record exists. The
// indexes start with company_id because the queries here filter on it first.
std::vector<store::Migration> migrations() {
    return {
        // Quantities are decimal (metres of cable, litres of oil). A movement may name what it was spent
        // on: a maintenance record or a ticket.
        store::Migration{1200, R"sql(
CREATE TABLE warehouse_items (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  unit TEXT NOT NULL,
  sku TEXT,
  quantity REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);
CREATE INDEX warehouse_items_company ON warehouse_items(company_id, name);

CREATE TABLE warehouse_transactions (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  item_id TEXT NOT NULL REFERENCES warehouse_items(id),
  type TEXT NOT NULL CHECK (type IN ('receipt', 'writeoff', 'adjust', 'reserve')),
  quantity REAL NOT NULL,
  maintenance_record_id TEXT,
  ticket_id TEXT,
  note TEXT,
  created_by INTEGER,
  created_by_name TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX warehouse_transactions_record ON warehouse_transactions(company_id, maintenance_record_id);
CREATE INDEX warehouse_transactions_ticket ON warehouse_transactions(company_id, ticket_id);
CREATE INDEX warehouse_transactions_time ON warehouse_transactions(company_id, created_at);
)sql"},
    };
}

json text_or_null(const store::Row& row, std::size_t column) {
    const auto value = row.optional_text(column);
    return value ? json(*value) : json(nullptr);
}

// Whole numbers travel as integers, the rest as they are.
json quantity(double value) {
    // The round trip through an integer shows whether there is a fraction: 2.0 becomes 2 and
    // compares equal, so it is sent as 2; 1.5 becomes 1, differs, and is sent as 1.5.
    const auto whole = static_cast<std::int64_t>(value);
    return static_cast<double>(whole) == value ? json(whole) : json(value);
}

// Splits on commas and drops empty parts, so "a,,b" gives "a" and "b". For "a,b" the first comma
// is at 1 and the search resumes at 2; no further comma is found, so the end, 3, stands in for it,
// and the next start, 4, ends the loop. Spaces are kept as part of an id.
std::vector<std::string> split_ids(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at <= text.size();) {
        const auto comma = std::min(text.find(',', at), text.size());
        if (comma > at) out.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

// The message for the user is the same for every field; the details name the field and the reason.
http::ApiError invalid(const std::string& field, const std::string& reason) {
    return {400,
            "request/invalid_field",
            "Проверьте введенные данные",
            {{"field", field}, {"error", "invalid " + field + ": " + reason}}};
}

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/warehouse/items", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"warehouse.view"});
        const auto query = call.query();
        std::string sql =
            "SELECT id, name, unit, sku, quantity, created_at FROM warehouse_items WHERE company_id = ?";
        // Parameters are bound by position, so each condition added to the text below must push
        // its values in the same order. The company comes first.
        std::vector<store::Value> params{who.company_id};
        // A missing or empty "ids" means no filter. A value such as "," is not empty but yields no
        // ids, and is refused instead of producing an empty IN list.
        if (const auto it = query.find("ids"); it != query.end() && !it->second.empty()) {
            const auto ids = split_ids(it->second);
            if (ids.empty() || ids.size() > 500) throw invalid("ids", "1 to 500 ids");
            std::string marks;
            // One placeholder per id, so three ids give "?, ?, ?". The ids themselves travel as
            // parameters and do not enter the SQL text.
            for (const auto& id : ids) {
                marks += marks.empty() ? "?" : ", ?";
                params.push_back(id);
            }
            sql += " AND id IN (" + marks + ")";
        }
        // The id settles the order of items that share a name, so repeated reads list them alike.
        sql += " ORDER BY name, id";
        json items = json::array();
        // Columns are read by position: a change to the SELECT list above has to be matched here.
        for (const auto& row : services.db.query(sql, params)) {
            items.push_back({{"id", row.text(0)},
                             {"name", row.text(1)},
                             {"unit", row.text(2)},
                             {"sku", text_or_null(row, 3)},
                             {"quantity", quantity(row.real(4))},
                             {"createdAt", row.text(5)}});
        }
        return http::json_response({{"items", std::move(items)}});
    });

    router.add("GET", "/warehouse/transactions", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        objects::require_any(services, who, {"warehouse.view"});
        const auto query = call.query();
        std::string sql =
            "SELECT id, type, item_id, quantity, maintenance_record_id, ticket_id, note, created_by, "
            "created_by_name, created_at FROM warehouse_transactions WHERE company_id = ?";
        std::vector<store::Value> params{who.company_id};
        // Pairs the query parameter with its column. The column name is joined into the SQL, which
        // works because it comes from this fixed list; the request's value is bound. Several
        // filters narrow the result together, and a type outside the table's four kinds finds no
        // rows.
        for (const auto& [field, column] :
             {std::pair{"maintenanceRecordId", "maintenance_record_id"}, std::pair{"ticketId", "ticket_id"},
              std::pair{"itemId", "item_id"}, std::pair{"type", "type"}}) {
            if (const auto it = query.find(field); it != query.end() && !it->second.empty()) {
                sql += std::string(" AND ") + column + " = ?";
                params.push_back(it->second);
            }
        }
        std::int64_t limit = 500;
        if (const auto it = query.find("limit"); it != query.end() && !it->second.empty()) {
            try {
                limit = std::stoll(it->second);
            } catch (const std::exception&) {
                // Text that is no number and a number too large for the type both throw; zero then
                // fails the range check below, so they get the same 400 as a limit of 0 or 501.
                limit = 0;
            }
            if (limit < 1 || limit > 500) throw invalid("limit", "must be 1 to 500");
        }
        // Newest first, so the limit cuts off the oldest movements. The id decides between equal
        // times, which keeps that cut repeatable. The limit is the last placeholder and so the
        // last parameter pushed.
        sql += " ORDER BY created_at DESC, id LIMIT ?";
        params.push_back(limit);
        json list = json::array();
        for (const auto& row : services.db.query(sql, params)) {
            list.push_back({{"id", row.text(0)},
                            {"type", row.text(1)},
                            {"itemId", row.text(2)},
                            {"quantity", quantity(row.real(3))},
                            {"maintenanceRecordId", text_or_null(row, 4)},
                            {"ticketId", text_or_null(row, 5)},
                            {"note", text_or_null(row, 6)},
                            {"createdBy", row.is_null(7) ? json(nullptr) : json(row.integer(7))},
                            {"createdByName", text_or_null(row, 8)},
                            {"createdAt", row.text(9)}});
        }
        return http::json_response({{"transactions", std::move(list)}});
    });
}

// A few stock items; what mechanic1 spent on his latest completed work and ticket written off against them.
void seed_demo(const app::SeedContext& seed) {
    auto& db = seed.db;
    const std::string company = "demo";
    if (!db.query_one("SELECT 1 FROM companies WHERE id = ?", {company})) return;
    // A single item is enough to count as seeded, so a later start neither duplicates the stock
    // nor writes it off again.
    if (db.query_one("SELECT 1 FROM warehouse_items WHERE company_id = ?", {company})) return;
    // Items, movements and reduced quantities are committed together. A half-finished seed would
    // otherwise leave items behind, and the check above would then skip the rest for good.
    auto tx = db.transaction();
    const auto now = now_iso();
    struct Item {
        const char* name;
        const char* unit;
        const char* sku;
        double stock;
    };
    const Item items[] = {{"Масло индустриальное И-40А", "л", "MS-40", 36},
                          {"Лампа светодиодная кабины 12 Вт", "шт", "LMP-12", 24},
                          {"Башмак направляющий кабины", "шт", "BSH-16", 8}};
    // Kept in the order of the items array, since the write-offs below pick an item by index: 0 is
    // the oil, 1 the lamps.
    std::vector<std::string> ids;
    for (const auto& item : items) {
        ids.push_back(new_uuid());
        db.execute(
            "INSERT INTO warehouse_items (id, company_id, name, unit, sku, quantity, created_at) VALUES (?, "
            "?, ?, ?, "
            "?, ?, ?)",
            {ids.back(), company, std::string(item.name), std::string(item.unit), std::string(item.sku),
             item.stock, now});
        // The opening stock is also recorded as a receipt, so the history accounts for the
        // quantity. If both write-off blocks below run, oil goes 36 - 1.5 - 0.5 = 34 and lamps 24
        // - 2 - 1 - 1 = 20.
        db.execute(
            "INSERT INTO warehouse_transactions (id, company_id, item_id, type, quantity, note, created_at) "
            "VALUES "
            "(?, ?, ?, 'receipt', ?, ?, ?)",
            {new_uuid(), company, ids.back(), item.stock, std::string("Начальный остаток"), now});
    }
    const auto record = db.query_one(
        "SELECT r.id, r.performer_id, r.performer_name, r.signed_at FROM maintenance_records r JOIN users u "
        "ON "
        "u.id = r.performer_id WHERE r.company_id = ? AND r.status = 'completed' AND u.email = ? ORDER BY "
        "r.signed_at DESC LIMIT 1",
        {company, std::string("mechanic1@demo.velmo.test")});
    // Without a matching record the stock is still seeded, only without these movements.
    if (record) {
        // Item index and amount: 1.5 litres of oil and 2 lamps. The amount is stored as a positive
        // number, with the type saying that it left the stock, and the movement takes the record's
        // performer and signing time.
        for (const auto& [index, amount] : {std::pair{0, 1.5}, std::pair{1, 2.0}}) {
            db.execute(
                "INSERT INTO warehouse_transactions (id, company_id, item_id, type, quantity, "
                "maintenance_record_id, "
                "note, created_by, created_by_name, created_at) VALUES (?, ?, ?, 'writeoff', ?, ?, ?, ?, ?, "
                "?)",
                {new_uuid(), company, ids[index], amount, record->text(0), std::string("Списано на ТО"),
                 record->integer(1), record->text(2), record->text(3)});
            // The table does not derive the quantity from movements, so it is lowered here by the
            // amount just written off.
            db.execute("UPDATE warehouse_items SET quantity = quantity - ? WHERE company_id = ? AND id = ?",
                       {amount, company, ids[index]});
        }
    }
    // mechanic1's latest completed ticket: the lamps went in two goes, plus some oil.
    const auto ticket = db.query_one(
        "SELECT t.id, t.assigned_mechanic_id, t.assigned_mechanic_name, t.created_at FROM tickets t JOIN users u ON "
        "u.id = t.assigned_mechanic_id WHERE t.company_id = ? AND t.status = 'completed' AND t.deleted_at IS NULL AND "
        "u.email = ? ORDER BY t.created_at DESC LIMIT 1",
        {company, std::string("mechanic1@demo.velmo.test")});
    if (ticket) {
        // In milliseconds, hence the factor 60'000 for minutes below. A creation time that cannot
        // be parsed falls back to the current time.
        const auto created = parse_iso_instant(ticket->text(3)).value_or(now_millis());
        struct Spent {
            std::size_t item;
            double amount;
            std::int64_t after_minutes;
        };
        // Item index, amount and minutes after the ticket was created. For a ticket opened at
        // 09:00 the movements fall at 09:50, 09:55 and 10:10.
        for (const auto& spent : {Spent{1, 1, 50}, Spent{0, 0.5, 55}, Spent{1, 1, 70}}) {
            db.execute(
                "INSERT INTO warehouse_transactions (id, company_id, item_id, type, quantity, ticket_id, note, "
                "created_by, created_by_name, created_at) VALUES (?, ?, ?, 'writeoff', ?, ?, ?, ?, ?, ?)",
                {new_uuid(), company, ids[spent.item], spent.amount, ticket->text(0), std::string("Списано по заявке"),
                 ticket->integer(1), ticket->text(2), iso_instant(created + spent.after_minutes * 60'000)});
            db.execute("UPDATE warehouse_items SET quantity = quantity - ? WHERE company_id = ? AND id = ?",
                       {spent.amount, company, ids[spent.item]});
        }
    }
    tx.commit();
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "warehouse",
        .migrations = migrations(),
        .seed = seed_demo,
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::warehouse
