#include "http/idempotency.h"

#include "common/clock.h"
#include "common/crypto.h"
#include "http/errors.h"
#include "http/form_spool.h"
#include "http/multipart.h"

namespace velmo::http {

std::string request_fingerprint(const Request& request) {
    std::string material = request.method + "\n" + request.path + "\n";
    if (request.form) {  // received to disk: the same material, files hashed as they arrived
        for (const auto& part : request.form->parts()) {
            material += part.name + "\n" + part.filename.value_or("") + "\n" + part.content_type + "\n" +
                        (part.filename ? part.sha256 : sha256_hex(part.value)) + "\n";
        }
    } else if (auto parts = parse_multipart(request.header("content-type"), request.body)) {
        for (const auto& part : *parts) {
            material += part.name + "\n" + part.filename.value_or("") + "\n" + part.content_type + "\n" +
                        sha256_hex(part.data) + "\n";
        }
    } else {
        material += sha256_hex(request.body);
    }
    return sha256_hex(material);
}

Response Idempotency::run(const Caller& caller, std::string_view key, const Request& request,
                          const std::function<Response()>& handler) {
    if (key.empty() || key.size() > 200 ||
        key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:") !=
            std::string_view::npos) {
        throw ApiError(400, "request/invalid_idempotency_key", "Некорректный ключ повтора запроса.");
    }
    const std::string key_text(key);
    const std::string fingerprint = request_fingerprint(request);
    const std::string slot = caller.company_id + "\n" + std::to_string(caller.user_id) + "\n" + key_text;
    {
        const std::lock_guard lock(mutex_);
        if (const auto stored =
                db_.query_one("SELECT fingerprint, status, content_type, body FROM idempotency_keys "
                              "WHERE company_id = ? AND user_id = ? AND key = ?",
                              {caller.company_id, caller.user_id, key_text})) {
            if (stored->text(0) != fingerprint) {
                throw ApiError(422, "request/idempotency_mismatch",
                               "Ключ повтора уже использован для другого запроса.");
            }
            Response replay;
            replay.status = static_cast<int>(stored->integer(1));
            if (!stored->text(2).empty()) replay.set("Content-Type", stored->text(2));
            replay.set("Idempotent-Replayed", "true");
            replay.body = stored->text(3);
            return replay;
        }
        if (!running_.insert(slot).second) {
            throw ApiError(409, "request/idempotency_in_progress", "Такой запрос уже выполняется.");
        }
    }
    struct Release {
        Idempotency& self;
        const std::string& slot;
        ~Release() {
            const std::lock_guard lock(self.mutex_);
            self.running_.erase(slot);
        }
    } release{*this, slot};

    Response response;
    try {
        response = handler();
    } catch (const ApiError& error) {
        response = error_response(error);
    }
    if (response.status < 500) {
        db_.execute(
            "INSERT OR REPLACE INTO idempotency_keys (company_id, user_id, key, fingerprint, status, "
            "content_type, "
            "body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {caller.company_id, caller.user_id, key_text, fingerprint, std::int64_t{response.status},
             std::string(response.get("Content-Type").value_or("")), response.body, now_iso()});
    }
    return response;
}

void Idempotency::prune() {
    db_.execute("DELETE FROM idempotency_keys WHERE created_at < ?",
                {iso_after_seconds(std::int64_t{-24} * 3600)});
}

}  // namespace velmo::http
