/*
 * Lets a test drive the notification code over HTTP and see what came of it. One route turns a
 * bearer token into a caller, queues a chat push for that person and collects the delivery
 * results; the other finds a user by login and raises a notification for that one person. Both
 * hand over to the functions of the notification code and only prepare input and report output.
 */
#include <chrono>
#include <nlohmann/json.hpp>

#include "accounts/directory.h"
#include "accounts/sessions.h"
#include "common/encoding.h"
#include "http/errors.h"
#include "http/json.h"
#include "notifications/notify.h"
#include "notifications/routes.h"

namespace velmo::notifications {

void add_test_routes(http::Router& router, Services& services) {
    // A chat push to the caller's own subscriptions, through the path real messages take; answers once
    // the push services have answered, so a browser test can wait on it.
    // Loopback only like every test route, and for the person whose bearer token comes with it.
    router.add("POST", "/_test/web-push", http::Access::TestControl, [&services](http::Call& call) {
        const std::string_view header = trim(call.request.header("authorization"));
        // Seven is the length of "bearer " with its space, so a header with nothing after the
        // scheme is refused. The scheme matches in any letter case.
        if (header.size() <= 7 || to_lower_ascii(header.substr(0, 7)) != "bearer ")
            throw http::errors::unauthorized();
        const http::Caller who = services.sessions.authenticate(trim(header.substr(7)));
        const auto body = http::json_body(call.request);
        ChatPush message;
        message.chat_id = http::optional_string(body, "chat_id").value_or("test-chat");
        message.message_id = http::optional_string(body, "message_id").value_or("test-message");
        message.title = http::optional_string(body, "title").value_or("Проверка");
        message.body = http::optional_string(body, "body").value_or("Тестовое сообщение");
        // The type of the default decides what value() converts to: a plain 1 would read the count
        // as int.
        message.unread = body.value("unread", std::int64_t{1});
        message.direct = body.value("direct", true);
        nlohmann::json deliveries = nlohmann::json::array();
        for (auto& future : push_chat_message(services, who.company_id, who.user_id, message)) {
            // Each future gets its own 15 seconds, one after another, so three that never finish
            // hold the request for 45. A timeout is reported with a null endpoint, because the
            // endpoint is only known from the result.
            if (future.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
                deliveries.push_back({{"endpoint", nullptr}, {"status", 0}, {"removed", false}});
                continue;
            }
            // get() may be called only once per future, and it does not block here because the
            // wait above found the result ready.
            const auto delivery = future.get();
            deliveries.push_back({{"endpoint", delivery.endpoint},
                                  {"status", delivery.status},
                                  {"removed", delivery.removed}});
        }
        return http::json_response({{"deliveries", std::move(deliveries)}});
    });

    // {login, company, kind, title, body?}: a notification through notify(), preferences and all.
    router.add("POST", "/_test/notifications", http::Access::TestControl, [&services](http::Call& call) {
        const auto body = http::json_body(call.request);
        accounts::Directory directory(services.db);
        // Trimmed and put in lower case before the lookup, so " Anna " is searched as "anna".
        const auto login = to_lower_ascii(trim(http::required_string(body, "login", "login is required")));
        const auto user = directory.user_by_login(login);
        if (!user) throw http::errors::not_found("users/not_found", "Пользователь не найден.");
        // The company comes from the request as sent and is not derived from the user that was
        // found.
        const auto ids = notify(services, http::required_string(body, "company", "company is required"),
                                {user->id}, http::required_string(body, "kind", "kind is required"),
                                http::required_string(body, "title", "title is required"),
                                http::optional_string(body, "body").value_or(""));
        return http::json_response({{"ids", ids}});
    });
}

}  // namespace velmo::notifications
