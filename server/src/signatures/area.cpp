/*
 * Stores one handwritten signature image per person and company and serves it to its owner. PUT
 * runs the body through png_of, upserts the text, announces the change and answers with the row
 * read back; GET uses the same reader, signature_of. No route takes a user id, so a caller reaches
 * just the row of their own company and id. The handlers keep a reference to Services, which must
 * outlive the router.
 */
#include "signatures/area.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "common/clock.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "objects/access.h"

namespace velmo::signatures {

namespace {

// Limits the decoded image, 524288 bytes, not the base64 text, which is about a third longer.
constexpr std::size_t kMaxPngBytes = std::size_t{512} * 1024;
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kDataPrefix{"data:image/png;base64,"};

// Versions 1250–1299.
std::vector<store::Migration> migrations() {
    // The primary key lets one person keep a different signature in each company, and it is the
    // conflict target the PUT upsert relies on.
    return {
        {1250, R"sql(
-- Kept as the base64 text the client sends and reads back.
CREATE TABLE user_signatures (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id INTEGER NOT NULL,
  png_base64 TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (company_id, user_id)
);
)sql"},
    };
}

// Builds the error code by putting the reason behind "signatures/", so "not_png" becomes
// "signatures/not_png". The English phrase travels in the details as "error", beside the Russian
// message.
http::ApiError refusal(int status, const std::string& reason, const std::string& phrase,
                       const std::string& message) {
    return {status, "signatures/" + reason, message, {{"error", phrase}}};
}

// With no stored row both fields come back as null rather than as an error, so clients get the
// same two keys either way.
nlohmann::json signature_of(store::Database& db, const http::Caller& who) {
    const auto row = db.query_one(
        "SELECT png_base64, updated_at FROM user_signatures WHERE company_id = ? AND user_id = ?",
        {who.company_id, who.user_id});
    if (!row) return {{"signaturePng", nullptr}, {"updatedAt", nullptr}};
    return {{"signaturePng", row->text(0)}, {"updatedAt", row->text(1)}};
}

// The checked base64 text of a PNG.
std::string png_of(const nlohmann::json& body) {
    const auto it = body.find("signaturePng");
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw http::ApiError(400, "request/invalid_field", "Подпись не нарисована.",
                             {{"field", "signaturePng"}, {"error", "invalid signaturePng"}});
    }
    std::string_view text = it->get_ref<const std::string&>();
    // Browsers' data URLs are accepted too, but the prefix must go before decoding and is not
    // stored.
    if (text.substr(0, kDataPrefix.size()) == kDataPrefix) text.remove_prefix(kDataPrefix.size());
    // Too long to hold a small enough image, whatever it decodes to.
    if (text.size() > (kMaxPngBytes + 2) / 3 * 4)
        throw refusal(413, "too_large", "signature too large", "Подпись слишком большая.");
    const auto bytes = base64_decode(text);
    if (!bytes) throw refusal(422, "not_base64", "signature is not valid base64", "Файл подписи поврежден.");
    // The text limit rounds up to whole groups of four: (524288 + 2) / 3 * 4 = 699052 characters,
    // which can decode to 524289 bytes. That one byte over is caught here.
    if (bytes->size() > kMaxPngBytes)
        throw refusal(413, "too_large", "signature too large", "Подпись слишком большая.");
    if (bytes->substr(0, kPngSignature.size()) != kPngSignature)
        throw refusal(422, "not_png", "signature is not a PNG image", "Подпись должна быть изображением PNG.");
    // The view points into the request body, so the result is copied out before the body goes
    // away.
    return std::string(text);
}

void announce(Services& services, const http::Caller& who) {
    objects::announce(services, who.company_id, "signature", {{"userId", who.user_id}});
}

void add_routes(http::Router& router, Services& services) {
    router.add("GET", "/users/me/signature", http::Access::Member, [&services](http::Call& call) {
        return http::json_response(signature_of(services.db, call.who()));
    });
    router.add(
        "PUT", "/users/me/signature", http::Access::Member,
        [&services](http::Call& call) {
            const auto& who = call.who();
            const auto png = png_of(http::json_body(call.request));
            services.db.execute(
                "INSERT INTO user_signatures (company_id, user_id, png_base64, updated_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (company_id, user_id) DO UPDATE SET png_base64 = excluded.png_base64, "
                "updated_at = excluded.updated_at",
                {who.company_id, who.user_id, png, now_iso()});
            announce(services, who);
            return http::json_response(signature_of(services.db, who));
        },
        // Room for the largest image in base64, so that it is refused with its own reason.
        std::size_t{1024} * 1024);
    router.add("DELETE", "/users/me/signature", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        // Deleting a signature that does not exist still succeeds, but nothing is announced
        // because nothing changed.
        if (services.db.execute("DELETE FROM user_signatures WHERE company_id = ? AND user_id = ?",
                                {who.company_id, who.user_id}) > 0) {
            announce(services, who);
        }
        return http::no_content();
    });
}

}  // namespace

app::Area area(const app::AreaContext& /*context*/) {
    return {
        .name = "signatures",
        .migrations = migrations(),
        .seed = {},
        .routes = add_routes,
        .test_routes = {},
    };
}

}  // namespace velmo::signatures
