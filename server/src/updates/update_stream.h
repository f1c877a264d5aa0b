#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updates/update_log.h"

namespace velmo::live {
class Hub;
}

namespace velmo::updates {

// Writes updates to the log and announces them on the live connections of the people they concern.
// The messenger publishes through this; tests do through the control routes.
class UpdateStream {
  public:
    UpdateStream(store::Database& db, live::Hub& hub) : db_(db), hub_(hub) {}

    // Appends to one person's stream; `announce` false leaves the live connections unaware (a missed
    // event, as after a dropped connection).
    std::vector<Update> publish(const std::string& company_id, std::int64_t user_id,
                                const std::vector<NewUpdate>& updates, bool announce = true);

    // Gives the chat its own box (when it has none) with these members; each new member's stream
    // hears "chat_new" with the box's number.
    void open_box(const std::string& company_id, const std::string& chat_id,
                  const std::vector<std::int64_t>& members);
    // Appends to the chat's box and sends "chat_updates" to its members.
    std::vector<Update> publish_to_box(const std::string& company_id, const std::string& chat_id,
                                       const std::vector<NewUpdate>& updates, bool announce = true);

  private:
    store::Database& db_;
    live::Hub& hub_;
};

}  // namespace velmo::updates
