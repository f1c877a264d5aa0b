#pragma once

#include <functional>
#include <string>
#include <vector>

#include "journals/document.h"
#include "store/database.h"

namespace velmo::journals {

// The company profile keeps who certifies the journals; the journals only read them through here, so
// printing does not depend on how the profile stores them. Without a reader, or with blank names, the
// sheet prints both roles with empty lines.
using SignatoryReader = std::function<std::vector<Signatory>(store::Database& db, const std::string& company_id)>;

void set_signatory_reader(SignatoryReader reader);

// The two roles in print order ("operation", then "maintenance"), names filled where known.
std::vector<Signatory> signatories(store::Database& db, const std::string& company_id);

}  // namespace velmo::journals
