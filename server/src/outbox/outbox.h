#pragma once

#include <atomic>
#include <filesystem>
#include <string>

namespace velmo::outbox {

// Messages to people (e-mails) are not sent anywhere: each becomes one JSON file in the outbox folder,
// where a person or a test reads it.
class Outbox {
  public:
    explicit Outbox(std::filesystem::path folder);

    // Writes {kind, to, subject, text, created_at}; returns the file written.
    std::filesystem::path write(const std::string& kind, const std::string& to, const std::string& subject,
                                const std::string& text);

  private:
    std::filesystem::path folder_;
    std::atomic<unsigned> sequence_{0};
};

}  // namespace velmo::outbox
