/*
 * Works out which edition of each legal document is in force or pending, and reads and writes the
 * acceptances. Everything rests on editions_of, which picks the two editions of a type by the
 * clock; the view and the accepting functions then compare or store version strings. Scope decides
 * where an acceptance lives: a company's in company_acceptances, a person's on the membership row.
 * accepted and record must branch on scope the same way, or an acceptance written by one is not
 * found by the other.
 */
#include "org/legal.h"

#include <vector>

#include "common/clock.h"

namespace velmo::org {

namespace {

using nlohmann::json;

// A null url leaves the document's own url in use; a null effective_from means the edition counts
// from its published_at.
struct Edition {
    std::string version;
    std::optional<std::string> url;
    std::optional<std::string> effective_from;
};

// Either side may be empty: a type with no edition yet has neither, and one with nothing scheduled
// has no pending edition.
struct Editions {
    std::optional<Edition> current;
    std::optional<Edition> pending;
};

// The edition in force now (the latest to take effect) and the pending one (the latest published of
// those that take effect later). Instants are fixed-width UTC text, so they compare as text.
Editions editions_of(store::Database& db, const std::string& doc_type) {
    // Read once for both queries, so that an edition taking effect between them is not returned as
    // both current and pending.
    const std::string now = now_iso();
    Editions out;
    // With effective_from null the publication time stands in: an offer published at
    // 2025-01-15T00:00:00.000Z is in force from that instant. When two editions take effect at the
    // same instant, the one published later wins.
    if (const auto row =
            db.query_one("SELECT version, url, effective_from FROM legal_editions WHERE doc_type = ? AND "
                         "COALESCE(effective_from, published_at) <= ? "
                         "ORDER BY COALESCE(effective_from, published_at) DESC, published_at DESC LIMIT 1",
                         {doc_type, now})) {
        out.current = Edition{row->text(0), row->optional_text(1), row->optional_text(2)};
    }
    // Sorted by publication first, unlike the query above: of two future editions the one
    // published last is pending, even if the other takes effect sooner.
    if (const auto row =
            db.query_one("SELECT version, url, effective_from FROM legal_editions WHERE doc_type = ? AND "
                         "COALESCE(effective_from, published_at) > ? ORDER BY published_at DESC, "
                         "effective_from DESC LIMIT 1",
                         {doc_type, now})) {
        out.pending = Edition{row->text(0), row->optional_text(1), row->optional_text(2)};
    }
    return out;
}

// For the company scope user_id plays no part: one member's acceptance counts for the whole
// company. For the person scope doc_type is not consulted, because the membership has a single
// column for the accepted version.
bool accepted(store::Database& db, const std::string& scope, const std::string& doc_type,
              const std::string& company_id, std::int64_t user_id, const std::string& version) {
    if (scope == "company") {
        return db
            .query_one(
                "SELECT 1 FROM company_acceptances WHERE company_id = ? AND doc_type = ? AND version = ?",
                {company_id, doc_type, version})
            .has_value();
    }
    // The person's acceptances of the policy live on the membership.
    return db
        .query_one(
            "SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ? AND pdn_accepted_version = ?",
            {company_id, user_id, version})
        .has_value();
}

void record(store::Database& db, const std::string& scope, const std::string& doc_type,
            const std::string& company_id, std::int64_t user_id, const std::string& version) {
    // The key is company, document and version, so accepting the same edition again is ignored and
    // the first accepted_by and accepted_at stay. Other versions get rows of their own.
    if (scope == "company") {
        db.execute(
            "INSERT OR IGNORE INTO company_acceptances (company_id, doc_type, version, accepted_by, "
            "accepted_at) "
            "VALUES (?, ?, ?, ?, ?)",
            {company_id, doc_type, version, user_id, now_iso()});
        return;
    }
    // The membership holds one version, so this replaces the one accepted before. Without a
    // membership row nothing is written.
    db.execute(
        "UPDATE memberships SET pdn_accepted_version = ?, pdn_accepted_at = ? WHERE company_id = ? AND "
        "user_id = ?",
        {version, now_iso(), company_id, user_id});
}

}  // namespace

std::optional<std::string> document_scope(store::Database& db, const std::string& doc_type) {
    const auto row = db.query_one("SELECT scope FROM legal_documents WHERE doc_type = ?", {doc_type});
    if (!row) return std::nullopt;
    return row->text(0);
}

json consent_view(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    json documents = json::array();
    for (const auto& doc :
         db.query("SELECT doc_type, title, url, scope FROM legal_documents ORDER BY position")) {
        const std::string type = doc.text(0);
        const std::string scope = doc.text(3);
        const auto editions = editions_of(db, type);
        // Each entry starts with every key set, so the cabinet gets the same shape for a document
        // without editions; the blocks below overwrite what is known.
        json entry{{"doc_type", type},
                   {"title", doc.text(1)},
                   {"url", doc.text(2)},
                   {"scope", scope},
                   {"version", nullptr},
                   {"bound", false},
                   {"pending_version", nullptr},
                   {"pending_accepted", false},
                   {"pending_effective_from", nullptr}};
        if (editions.current) {
            entry["version"] = editions.current->version;
            entry["bound"] = accepted(db, scope, type, company_id, user_id, editions.current->version);
            if (editions.current->url) entry["url"] = *editions.current->url;
        }
        if (editions.pending) {
            entry["pending_version"] = editions.pending->version;
            entry["pending_accepted"] =
                accepted(db, scope, type, company_id, user_id, editions.pending->version);
            entry["pending_effective_from"] = editions.pending->effective_from.value_or("");
            // Comes after the current edition's url on purpose of order: the link ends up as the
            // pending edition's, else the current one's, else the document's.
            if (editions.pending->url) entry["url"] = *editions.pending->url;
        }
        documents.push_back(std::move(entry));
    }
    // Asks for any accepted version, not the one in force. After a new policy edition takes
    // effect, `bound` turns false while `needs_pdn` stays false.
    const bool consented =
        db.query_one(
              "SELECT 1 FROM memberships WHERE company_id = ? AND user_id = ? AND pdn_accepted_version IS "
              "NOT NULL",
              {company_id, user_id})
            .has_value();
    return {{"needs_pdn", !consented}, {"documents", std::move(documents)}};
}

AcceptResult accept_edition(store::Database& db, const std::string& company_id, std::int64_t user_id,
                            const std::string& doc_type, const std::string& version) {
    const auto scope = document_scope(db, doc_type);
    if (!scope) return AcceptResult::NotPending;
    // The checks and the write share one transaction. The early returns below leave it
    // uncommitted, with nothing written yet.
    auto tx = db.transaction();
    const auto editions = editions_of(db, doc_type);
    // The version must match one of the two editions exactly. If a newer edition has replaced the
    // one the caller names, the result is NotPending and no other version is accepted in its
    // place.
    const bool shown = (editions.current && editions.current->version == version) ||
                       (editions.pending && editions.pending->version == version);
    if (!shown) return AcceptResult::NotPending;
    if (accepted(db, *scope, doc_type, company_id, user_id, version)) return AcceptResult::AlreadyAccepted;
    record(db, *scope, doc_type, company_id, user_id, version);
    tx.commit();
    return AcceptResult::Accepted;
}

// Does nothing when no policy edition is in force yet. Accepting the same edition again renews the
// acceptance time.
void accept_current_pdn(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    const auto editions = editions_of(db, "pdn_policy");
    if (!editions.current) return;
    record(db, "person", "pdn_policy", company_id, user_id, editions.current->version);
}

// The offer is company-wide; user_id is kept as the person who accepted, and a repeat leaves the
// first one in place.
void accept_current_offer(store::Database& db, const std::string& company_id, std::int64_t user_id) {
    const auto editions = editions_of(db, "offer");
    if (!editions.current) return;
    record(db, "company", "offer", company_id, user_id, editions.current->version);
}

void publish_edition(store::Database& db, const std::string& doc_type, const std::string& version,
                     const std::optional<std::string>& effective_from,
                     const std::optional<std::string>& url) {
    // Publishing an existing version again updates its url and dates and moves published_at to
    // now. Acceptances refer to the version string, so those already given for it still count.
    db.execute(
        "INSERT INTO legal_editions (doc_type, version, url, effective_from, published_at) VALUES (?, ?, ?, "
        "?, ?) "
        "ON CONFLICT (doc_type, version) DO UPDATE SET url = excluded.url, effective_from = "
        "excluded.effective_from, published_at = excluded.published_at",
        {doc_type, version, url ? store::Value(*url) : store::Value(nullptr),
         effective_from ? store::Value(*effective_from) : store::Value(nullptr), now_iso()});
}

}  // namespace velmo::org
