#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace velmo::shifts {

// The longest shift there is: 24 hours plus slack for a clock change inside it.
constexpr std::int64_t kMaxShiftMillis = std::int64_t{48} * 3600 * 1000;

// One shift as written (times as unix millis).
struct Shift {
    std::string id;
    std::int64_t user_id = 0;
    std::string employee_name;
    std::string role;
    std::string type;
    std::int64_t start = 0;
    std::int64_t end = 0;
    int color_index = 0;  // the employee's, read with the shift
};

bool is_shift_type(const std::string& type);

// The colour an employee has before anyone chose one; the client computes the same.
int default_color(std::int64_t user_id);
// The employee's colour: the chosen one, else the default.
int color_of(store::Database& db, const std::string& company_id, std::int64_t user_id);
void set_color(store::Database& db, const std::string& company_id, std::int64_t user_id, int color_index);

// Name and role as the shift shows them, read from the person's record; nothing when the person is not
// an active member of the company.
struct Person {
    std::string name;
    std::string role;  // role slugs joined by ",", "mechanic" when none
};
std::optional<Person> person_of(store::Database& db, const std::string& company_id, std::int64_t user_id);

std::optional<Shift> find(store::Database& db, const std::string& company_id, const std::string& id);
// Shifts overlapping [start, end), by start.
std::vector<Shift> overlapping(store::Database& db, const std::string& company_id, std::int64_t start,
                               std::int64_t end, std::optional<std::int64_t> user_id);

void insert(store::Database& db, const std::string& company_id, const Shift& shift, std::int64_t created_by);
void update(store::Database& db, const std::string& company_id, const Shift& shift);

// ShiftRecord of API.md.
nlohmann::json view(const Shift& shift);

}  // namespace velmo::shifts
