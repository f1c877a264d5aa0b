#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace velmo::registration {

// An INN of an organisation (10 digits) or of a sole trader (12 digits).
bool inn_shaped(const std::string& inn);

// Company requisites by INN: inn, legal_name, short_name, kpp, ogrn, legal_address, director_full_name,
// director_post, status ("ACTIVE" or "LIQUIDATED"). The register of legal entities is not reachable from
// this machine; a small table of fictitious companies stands in for it.
std::optional<nlohmann::json> requisites_by_inn(const std::string& inn);

// Requisites a person sent with a new company: the known fields as clean short texts, digits where the
// register has digits. Nothing when a field is malformed.
std::optional<nlohmann::json> clean_requisites(const nlohmann::json& given);

}  // namespace velmo::registration
