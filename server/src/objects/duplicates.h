#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace velmo::objects {

// Lift numbers compare with all white space removed and in lower case (Latin and Cyrillic letters).
std::string duplicate_number_key(std::string_view number);

struct NewLiftNumbers {
    std::optional<std::string> factory;
    std::optional<std::string> registration;
};

// One entry per new lift whose factory or registration number is already used by a lift in service of
// the company ({index, number, existingObjectTitle}) or by an earlier lift of the same request
// ({index, number}).
nlohmann::json find_duplicates(store::Database& db, const std::string& company_id,
                               const std::vector<NewLiftNumbers>& lifts);

}  // namespace velmo::objects
