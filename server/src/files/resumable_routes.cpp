/*
 * Serves uploads in parts over HTTP. A client opens a session with init, sends numbered parts in
 * the size that init answered, and calls complete to have them stored as one file; state tells it
 * which parts have arrived, so that it can resume. Handlers check the request and the session's
 * status, while UploadSessions keeps the sessions and parts and FileStore the files. If resumable
 * uploads are disabled, the same paths answer 501.
 */
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/services.h"
#include "files/contexts.h"
#include "files/file_store.h"
#include "files/routes.h"
#include "files/upload_sessions.h"
#include "http/errors.h"
#include "http/json.h"

namespace velmo::files {

namespace {

constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
constexpr std::int64_t kDefaultPartSize = 8 * kMiB;
constexpr std::int64_t kMinPartSize = kMiB / 4;
// Also the body limit of the part route, so the largest part that init can agree to fits in one
// request.
constexpr std::int64_t kMaxPartSize = 16 * kMiB;

// Shared by the instant, the first and the repeated answer to a finished upload, so they have the
// same fields.
nlohmann::json file_answer(const StoredFile& file) {
    const std::string url = "/api/v1/files/" + file.key;
    return {{"key", file.key},   {"fileKey", file.key}, {"url", url},
            {"name", file.name}, {"size", file.size},   {"contentType", file.content_type}};
}

// An absent field and an explicit null both give the fallback. Numbers with a fraction part are
// refused, even 8.0, and so are negative ones; the fallback itself is not checked, so init can
// pass -1 to notice a missing size.
std::int64_t integer_field(const nlohmann::json& body, const char* field, std::int64_t fallback) {
    const auto it = body.find(field);
    if (it == body.end() || it->is_null()) return fallback;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
        throw http::errors::invalid_field(field,
                                          std::string("Поле «") + field + "» должно быть целым числом.");
    }
    return it->get<std::int64_t>();
}

// A content hash the client may send to skip uploading a file the company already has.
std::optional<std::string> content_hash(const nlohmann::json& body) {
    auto hash = http::optional_string(body, "sha256");
    if (!hash) return std::nullopt;
    std::string lower;
    // Only A to F are lowered, since stored hashes are lower-case and the query compares them
    // exactly; any other letter is left for the check below to refuse.
    for (char c : *hash) lower += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (lower.size() != 64 || lower.find_first_not_of("0123456789abcdef") != std::string::npos) {
        throw http::errors::invalid_field("sha256", "Некорректная контрольная сумма файла.");
    }
    return lower;
}

// Answers both a status that does not allow the request and a refusal by UploadSessions after that
// status was read.
http::ApiError busy() {
    return {409, "files/upload_busy", "Файл уже собирается из частей. Повторите позже."};
}

// One instance serves all the routes. It keeps no state of a single request: each handler looks
// its session up again from the id in the path.
class ResumableApi {
  public:
    // The limit becomes signed here so that it compares directly with sizes from JSON.
    ResumableApi(Services& services, const ResumableOptions& options)
        : services_(services),
          limit_(static_cast<std::int64_t>(options.upload_limit)),
          sessions_(options.root, services.db, services.files, options.session_ttl) {}

    // Ends in one of two ways: 200 with a finished file when the company already holds the
    // content, or 201 with a new session. All fields are checked before either happens.
    http::Response init(http::Call& call) {
        const auto& who = call.who();
        const auto body = http::json_body(call.request);
        const auto size = integer_field(body, "size", -1);
        // A size of 0 is accepted; only the -1 of a missing field ends here.
        if (size < 0) throw http::errors::invalid_field("size", "Не указан размер файла.");
        if (size > limit_) {
            throw http::ApiError(
                413, "files/too_large",
                "Файл больше допустимого размера (" + std::to_string(limit_ / kMiB) + " МБ).");
        }
        NewSession fresh;
        fresh.context = upload_context(http::optional_string(body, "context").value_or(""));
        fresh.name = FileStore::clean_name(http::optional_string(body, "filename").value_or(""));
        fresh.content_type = FileStore::clean_content_type(
            http::optional_string(body, "contentType").value_or(""), fresh.name);
        // The client's wish is brought into range, not refused: 100 bytes become 262144, and 64
        // MiB become 16 MiB.
        fresh.chunk_size =
            std::clamp(integer_field(body, "chunkSize", kDefaultPartSize), kMinPartSize, kMaxPartSize);
        fresh.size = size;

        // Hash and size must both match. The result is a separate file with its own key, name and
        // type, no session is created, and "instant" tells the client that there is nothing to
        // send.
        if (const auto hash = content_hash(body)) {
            if (const auto held = services_.files.find_by_content(who.company_id, *hash, size)) {
                const auto copy = services_.files.save_copy(*held, who.user_id, fresh.context, fresh.name,
                                                            fresh.content_type);
                auto answer = file_answer(copy);
                answer["instant"] = true;
                return http::json_response(200, answer);
            }
        }
        sessions_.prune();
        const auto session = sessions_.create(who.company_id, who.user_id, fresh);
        // The client must cut the file by this chunkSize, which can differ from the one it asked
        // for.
        return http::json_response(201, {{"sessionId", session.id},
                                         {"chunkSize", session.chunk_size},
                                         {"partCount", session.part_count()},
                                         {"uploadedParts", nlohmann::json::array()},
                                         {"expiresAt", session.expires_at}});
    }

    // Answers for a completed session too, so a client that missed the reply to complete can still
    // learn the key. An expired one is refused by live_session.
    http::Response state(http::Call& call) {
        const auto session = live_session(call);
        nlohmann::json parts = nlohmann::json::array();
        for (const auto& part : sessions_.parts(session)) {
            parts.push_back({{"partNumber", part.number}, {"size", part.size}});
        }
        nlohmann::json answer = {
            {"sessionId", session.id},         {"status", session.status},          {"size", session.size},
            {"chunkSize", session.chunk_size}, {"partCount", session.part_count()}, {"parts", parts},
            {"expiresAt", session.expires_at}};
        if (session.status == "completed") {
            answer["key"] = session.file_key;
            answer["url"] = "/api/v1/files/" + session.file_key;
        }
        return http::json_response(200, answer);
    }

    // The checks run from the part number to the status to the length, and the body is handed on
    // only after all three.
    http::Response put_part(http::Call& call) {
        const auto session = live_session(call);
        const std::string& text = call.param("n");
        std::int64_t number = 0;
        // The order matters: the digit and length checks come first, so stoll gets at most nine
        // digits and can neither throw nor overflow. Part numbers start at 1.
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
            (number = std::stoll(text)) < 1 || number > session.part_count()) {
            throw http::ApiError(400, "files/invalid_part", "Неверный номер части файла.");
        }
        if (session.status == "completed") {
            throw http::ApiError(409, "files/upload_completed", "Загрузка этого файла уже завершена.");
        }
        if (session.status != "uploading") throw busy();
        const auto& data = call.request.body;
        // The session dictates the length of each part, so a body that was cut short is refused
        // here.
        if (static_cast<std::int64_t>(data.size()) != session.part_size(number)) {
            throw http::ApiError(400, "files/part_size_mismatch",
                                 "Размер части файла не совпадает с ожидаемым.");
        }
        // The status above was read earlier, and another request may have changed the session
        // since; a refusal gives the same 409.
        if (!sessions_.put_part(session, number, data)) throw busy();
        return http::json_response(200, {{"partNumber", number}, {"size", data.size()}});
    }

    // May be repeated: once the session is completed, a further call answers with the file already
    // stored instead of assembling again.
    http::Response complete(http::Call& call) {
        const auto session = live_session(call);
        if (session.status == "completed") return completed_answer(call, session);
        if (session.status != "uploading") throw busy();
        // Three outcomes: no value means busy, a value without a file lists the missing parts, and
        // a value with a file means it is stored.
        const auto outcome = sessions_.complete(session);
        if (!outcome) throw busy();
        if (!outcome->file) {
            // `error` keeps the value clients look for; `code` and `message` are as everywhere.
            return http::json_response(400, {{"code", "files/parts_incomplete"},
                                             {"error", "parts incomplete"},
                                             {"message", "Файл загружен не полностью: не хватает частей."},
                                             {"missing", outcome->missing}});
        }
        return http::json_response(200, file_answer(*outcome->file));
    }

    // Uses find rather than live_session, so an expired session can be deleted as well.
    http::Response remove(http::Call& call) {
        const auto& who = call.who();
        const auto session = sessions_.find(who.company_id, who.user_id, call.param("id"));
        if (!session) throw not_found();
        sessions_.remove(*session);
        return http::no_content();
    }

  private:
    static http::ApiError not_found() {
        return http::errors::not_found("files/upload_not_found", "Сессия загрузки не найдена.");
    }

    // The caller's own session that has not expired.
    UploadSession live_session(http::Call& call) {
        // Company and user both take part in the lookup, so an id that is not the caller's gets
        // the same 404 as an unknown one.
        const auto& who = call.who();
        auto session = sessions_.find(who.company_id, who.user_id, call.param("id"));
        if (!session) throw not_found();
        if (session->status == "expired") {
            throw http::ApiError(410, "files/upload_expired",
                                 "Сессия загрузки истекла. Начните загрузку заново.");
        }
        // A copy of the session as it was at the lookup; its status does not follow later changes.
        return *session;
    }

    // The session holds only the key, so name, size and type come from the file's row; without
    // that row the answer is 404.
    http::Response completed_answer(http::Call& call, const UploadSession& session) {
        const auto file = services_.files.find(call.who().company_id, session.file_key);
        if (!file) throw not_found();
        return http::json_response(200, file_answer(*file));
    }

    // Held by reference: the services must outlive the routes.
    Services& services_;
    std::int64_t limit_;
    UploadSessions sessions_;
};

}  // namespace

void add_resumable_routes(http::Router& router, Services& services, const ResumableOptions& options) {
    constexpr std::string_view base = "/upload/resumable";
    const auto path = [base](std::string_view rest) { return std::string(base) + std::string(rest); };
    // The routes are still registered, so clients get a clear 501 with its own code rather than an
    // unknown path.
    if (!options.enabled) {
        const auto off = [](http::Call&) -> http::Response {
            throw http::ApiError(501, "files/resumable_disabled",
                                 "Загрузка частями на этом сервере выключена.");
        };
        router.add("POST", path("/init"), http::Access::Member, off);
        router.add("GET", path("/{id}"), http::Access::Member, off);
        router.add("PUT", path("/{id}/parts/{n}"), http::Access::Member, off, kMaxPartSize);
        router.add("POST", path("/{id}/complete"), http::Access::Member, off);
        router.add("DELETE", path("/{id}"), http::Access::Member, off);
        return;
    }
    // Each handler holds a share of the object, which keeps it alive as long as any of them
    // exists.
    auto api = std::make_shared<ResumableApi>(services, options);
    router.add("POST", path("/init"), http::Access::Member, [api](http::Call& c) { return api->init(c); });
    router.add("GET", path("/{id}"), http::Access::Member, [api](http::Call& c) { return api->state(c); });
    router.add(
        "PUT", path("/{id}/parts/{n}"), http::Access::Member,
        [api](http::Call& c) { return api->put_part(c); }, kMaxPartSize);
    router.add("POST", path("/{id}/complete"), http::Access::Member,
               [api](http::Call& c) { return api->complete(c); });
    router.add("DELETE", path("/{id}"), http::Access::Member,
               [api](http::Call& c) { return api->remove(c); });
}

}  // namespace velmo::files
