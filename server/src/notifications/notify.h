#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "app/services.h"
#include "notifications/web_push.h"

namespace velmo::notifications {

// Kinds of notifications; the first four follow the person's switches, the rest always arrive.
inline constexpr const char* kTicketNew = "ticket_new";
inline constexpr const char* kTicketStatus = "ticket_status";
inline constexpr const char* kChat = "chat";
inline constexpr const char* kReaction = "reaction";
inline constexpr const char* kPlan = "plan";
inline constexpr const char* kAlert = "alert";
inline constexpr const char* kSystem = "system";

// Writes one notification for each of `people` who is an active member of the company and whose
// preferences let this kind through, and tells each of them on the live channel. Call it after the
// change it reports has committed. Returns the ids written.
std::vector<std::string> notify(Services& services, const std::string& company_id,
                                const std::vector<std::int64_t>& people, const std::string& kind,
                                const std::string& title, const std::string& body = "");

// A chat message as a push announces it.
struct ChatPush {
    std::string chat_id;
    std::string message_id;
    std::string title;
    std::string body;
    std::int64_t unread = 0;
    bool direct = true;  // a direct chat; false: a group
};

// Sends a chat Web Push to the person's subscriptions unless their chat switch is off (the message text
// only when their preview switch for that kind of chat is on). Each push is also written to the outbox.
// The futures resolve when the push services answered.
std::vector<std::future<Delivery>> push_chat_message(Services& services, const std::string& company_id,
                                                     std::int64_t user_id, const ChatPush& message);

}  // namespace velmo::notifications
