#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::accounts {

// Every right key the cabinet knows, in the order of the roles screens.
const std::vector<std::string_view>& all_rights();
bool is_known_right(std::string_view key);

struct DefaultRole {
    std::string_view slug;
    std::string_view name;
    bool performer;
    std::vector<std::string_view> rights;
};

// The roles every new company starts with, and what each may do.
const std::vector<DefaultRole>& default_roles();

}  // namespace velmo::accounts
