#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/database.h"

namespace velmo::org {

// The consent state of a member: `needs_pdn` (the person never consented to the personal-data policy)
// and `documents`, each with `doc_type`, `title`, `url`, `scope` ("company" or "person"), `version`
// (the edition in force), `bound` (that edition is accepted), `pending_version` (a published edition
// that comes into force later, or null), `pending_accepted`, `pending_effective_from`.
nlohmann::json consent_view(store::Database& db, const std::string& company_id, std::int64_t user_id);

// The scope of a document type, or nothing for an unknown type.
std::optional<std::string> document_scope(store::Database& db, const std::string& doc_type);

enum class AcceptResult { Accepted, AlreadyAccepted, NotPending };

// Accepts exactly this edition: the offer for the company, the personal-data policy for the person.
// Only the edition in force or the pending one can be accepted; any other is NotPending.
AcceptResult accept_edition(store::Database& db, const std::string& company_id, std::int64_t user_id,
                            const std::string& doc_type, const std::string& version);

// The person's consent to the personal-data policy edition in force.
void accept_current_pdn(store::Database& db, const std::string& company_id, std::int64_t user_id);

// Publishes an edition (tests; later the service's back office). `effective_from`: an ISO instant, or
// nothing for "in force from now".
void publish_edition(store::Database& db, const std::string& doc_type, const std::string& version,
                     const std::optional<std::string>& effective_from, const std::optional<std::string>& url);

// The company accepts the offer edition in force (seeds).
void accept_current_offer(store::Database& db, const std::string& company_id, std::int64_t user_id);

}  // namespace velmo::org
