/*
 * Makes writes repeatable by keeping successful answers in the idempotency_keys table and
 * replaying them. repeat_key yields a key in the form run takes; run compares the request's
 * fingerprint with the stored one, then replays, refuses, waits or calls the handler. Requests in
 * progress are tracked in running_ under mutex_, finished answers in the database. A row has to be
 * written before its slot leaves running_, or a waiting repeat would run the handler again.
 */
#include "http/idempotency.h"

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"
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
            // The same four lines per part as in the branch above, so a form gives one fingerprint
            // whether it was spooled to disk or parsed from memory.
            material += part.name + "\n" + part.filename.value_or("") + "\n" + part.content_type + "\n" +
                        sha256_hex(part.data) + "\n";
        }
    } else {
        material += sha256_hex(request.body);
    }
    return sha256_hex(material);
}

std::optional<std::string> repeat_key(const Request& request, std::string_view client_id_field) {
    const auto well_formed = [](std::string_view key) {
        return !key.empty() && key.size() <= 200 &&
               key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:") ==
                   std::string_view::npos;
    };
    if (!client_id_field.empty()) {
        // With exceptions off, broken JSON becomes a discarded value, which is not an object;
        // then, as when the id is missing or not a string, the header decides.
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        const auto id = body.is_object() ? body.find(client_id_field) : body.end();
        if (body.is_object() && id != body.end() && id->is_string()) {
            // Id a1 at path /tasks becomes "id /tasks a1"; spaces are outside the alphabet of
            // header keys, so the two kinds cannot collide.
            const auto& text = id->get_ref<const std::string&>();
            if (!well_formed(text)) {
                throw errors::invalid_field(std::string(client_id_field), "Некорректный идентификатор.");
            }
            // Per path: the same id may name rows of different kinds.
            return "id " + request.path + " " + text;
        }
    }
    if (!request.has_header("idempotency-key")) return std::nullopt;
    const std::string_view key = trim(request.header("idempotency-key"));
    if (!well_formed(key)) {
        throw ApiError(400, "request/invalid_idempotency_key", "Некорректный ключ повтора запроса.");
    }
    return std::string(key);
}

Response Idempotency::run(const Caller& caller, const std::string& key, const Request& request,
                          const std::function<Response()>& handler) {
    const std::string fingerprint = request_fingerprint(request);
    const std::string slot = caller.company_id + "\n" + std::to_string(caller.user_id) + "\n" + key;
    {
        // The table is read and the slot claimed under one lock. Erasing a slot needs the same
        // lock, so if an answer is stored just after the read, its slot is still taken here and
        // the loop reads the table again after the wait.
        std::unique_lock lock(mutex_);
        // Fixed once, so wake-ups meant for other slots do not extend the total wait.
        const auto deadline = std::chrono::steady_clock::now() + wait_limit_;
        while (true) {
            if (const auto stored =
                    db_.query_one("SELECT fingerprint, status, content_type, body FROM idempotency_keys "
                                  "WHERE company_id = ? AND user_id = ? AND key = ?",
                                  {caller.company_id, caller.user_id, key})) {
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
            if (running_.insert(slot).second) break;
            // The first is still running: its answer is the one to give (or, if it fails, this one runs).
            if (finished_.wait_until(lock, deadline) == std::cv_status::timeout && running_.contains(slot)) {
                throw ApiError(409, "request/idempotency_in_progress", "Такой запрос уже выполняется.");
            }
        }
    }
    // Frees the slot on each way out of run, exceptions included, and wakes all waiters, since
    // they share one condition variable but may wait for different slots.
    struct Release {
        Idempotency& self;
        const std::string& slot;
        ~Release() {
            {
                const std::lock_guard lock(self.mutex_);
                self.running_.erase(slot);
            }
            self.finished_.notify_all();
        }
    } release{*this, slot};

    Response response;
    try {
        response = handler();
    } catch (const ApiError& error) {
        response = error_response(error);
    }
    // A refusal thrown as ApiError has become a response by now and is returned without being
    // stored.
    if (response.status >= 200 && response.status < 300) {
        db_.execute(
            "INSERT OR REPLACE INTO idempotency_keys (company_id, user_id, key, fingerprint, status, "
            "content_type, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {caller.company_id, caller.user_id, key, fingerprint, std::int64_t{response.status},
             std::string(response.get("Content-Type").value_or("")), response.body, now_iso()});
    }
    return response;
}

void Idempotency::prune() {
    // The cutoff, 604800 seconds back, is compared with created_at values from now_iso, so both
    // helpers must write the same sortable format.
    db_.execute("DELETE FROM idempotency_keys WHERE created_at < ?", {iso_after_seconds(-kKeepSeconds)});
}

}  // namespace velmo::http
