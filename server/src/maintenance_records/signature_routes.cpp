/*
 * Lets a member read, replace and delete their own drawn signature, kept as one row per company
 * and user. PUT decodes the base64 only to check it, then stores the trimmed text itself, so GET
 * returns the same text without encoding it again. The row is always picked by the ids of the
 * caller, never by anything in the request.
 */
#include "common/clock.h"
#include "common/encoding.h"
#include "http/json.h"
#include "maintenance_records/records.h"
#include "maintenance_records/routes.h"

namespace velmo::maintenance_records {

namespace {

using nlohmann::json;

// Counted on the decoded image, not on the text: 524288 bytes take 699052 base64 characters.
constexpr std::size_t kMaxSignatureBytes = 512 * 1024;

// Standard base64 (with "+", "/" and padding) decoded; nothing for anything else.
std::optional<std::string> base64_decode(std::string_view text) {
    // The loop below turns "+" and "/" into these two characters, so they must be refused first or
    // both alphabets would pass.
    if (text.find_first_of("-_") != std::string_view::npos) return std::nullopt;
    std::string url;
    url.reserve(text.size());
    for (const char c : text) {
        // Padding is dropped and the rest mapped to the url alphabet: "+/8=" is decoded as "-_8".
        if (c == '=') break;
        url.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    return base64url_decode(url);
}

json signature_view(const std::optional<store::Row>& row) {
    // A member without a signature gets both keys as null, not an error.
    if (!row) return {{"signaturePng", nullptr}, {"updatedAt", nullptr}};
    return {{"signaturePng", row->text(0)}, {"updatedAt", row->text(1)}};
}

}  // namespace

void add_signature_routes(http::Router& router, Services& services) {
    router.add("GET", "/users/me/signature", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        return http::json_response(signature_view(services.db.query_one(
            "SELECT png, updated_at FROM user_signatures WHERE company_id = ? AND user_id = ?",
            {who.company_id, who.user_id})));
    });

    // A PNG drawn by hand, up to 512 KiB: its base64 fits the usual JSON body limit.
    router.add("PUT", "/users/me/signature", http::Access::Member, [&services](http::Call& call) {
            const auto& who = call.who();
            const auto body = http::json_body(call.request);
            const auto text = std::string(trim(http::required_string(body, "signaturePng", "Подпись не нарисована")));
            const auto bytes = base64_decode(text);
            static constexpr std::string_view kPng{"\x89PNG\r\n\x1a\n", 8};
            // An image shorter than eight bytes gives a shorter substr, which simply compares
            // unequal, so empty input ends here too.
            if (!bytes || bytes->substr(0, kPng.size()) != kPng) {
                throw http::ApiError(400, "signature/not_png", "Подпись должна быть изображением PNG.",
                                     {{"error", "invalid signaturePng: not a PNG image"}, {"field", "signaturePng"}});
            }
            if (bytes->size() > kMaxSignatureBytes) {
                throw http::ApiError(413, "signature/too_large", "Подпись слишком большая.",
                                     {{"error", "signature too large"}});
            }
            // One timestamp serves the row and the answer, so a later GET shows the same
            // updatedAt.
            const auto now = now_iso();
            services.db.execute(
                "INSERT INTO user_signatures (company_id, user_id, png, updated_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (company_id, user_id) DO UPDATE SET png = excluded.png, updated_at = excluded.updated_at",
                {who.company_id, who.user_id, text, now});
            return http::json_response({{"signaturePng", text}, {"updatedAt", now}});
    });

    router.add("DELETE", "/users/me/signature", http::Access::Member, [&services](http::Call& call) {
        const auto& who = call.who();
        services.db.execute("DELETE FROM user_signatures WHERE company_id = ? AND user_id = ?",
                            {who.company_id, who.user_id});
        return http::no_content();
    });
}

}  // namespace velmo::maintenance_records
