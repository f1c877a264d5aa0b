#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/errors.h"
#include "store/database.h"

namespace velmo::files {
class FileStore;
}

namespace velmo::objects {

// A 400 naming the field, with an English reason and the Russian text.
http::ApiError invalid(const char* field, const char* reason, std::string message);

// A column (a fixed name, never input) and the checked value to write there.
using Change = std::pair<const char*, store::Value>;

// Text: trimmed, "" and null read as nothing; not text, unclean or longer than `max` characters is a 400.
std::optional<std::string> text_field(const nlohmann::json& body, const char* field, std::size_t max);
// A whole number within [min, max]; null reads as `fallback`; anything else is a 400 with `message`.
std::int64_t number_field(const nlohmann::json& body, const char* field, std::int64_t min, std::int64_t max,
                          std::int64_t fallback, const std::string& message);
// One of `allowed`; null or "" read as `fallback` (nothing when it is empty).
std::optional<std::string> choice_field(const nlohmann::json& body, const char* field,
                                        const std::vector<std::string>& allowed, const char* fallback,
                                        const std::string& message);

// The lift fields present in `body`, as column changes.
std::vector<Change> lift_changes(const nlohmann::json& body);

// Stored file keys from a list of keys or "/api/v1/files/KEY" addresses. Each must be a file of the
// company: a key of another company, or one never stored, is refused like a broken one.
std::vector<std::string> own_file_keys(files::FileStore& files, const std::string& company_id,
                                       const nlohmann::json& body, const char* field, std::size_t max_count);

// A list of ids (strings) in the field; a 400 otherwise.
std::vector<std::string> id_list(const nlohmann::json& body, const char* field);

store::Value nullable(const std::optional<std::string>& text);

}  // namespace velmo::objects
