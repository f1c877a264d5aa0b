#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {
class Sha256;
}

namespace velmo::http {

// One part of a form received by a FormSpool.
struct SpooledPart {
    std::string name;
    std::optional<std::string> filename;  // present for file fields
    std::string content_type;             // as sent; empty when the part had none
    std::string value;                    // a field's text; empty for file fields
    std::filesystem::path path;           // a file field's bytes on disk
    std::uint64_t size = 0;               // of a file field
    std::string sha256;                   // of a file field, lower-case hex
};

// A multipart/form-data body received straight to disk as it arrives: each file field goes to its own
// file in `folder` (hashed on the way, its writeback started early so the final sync has little left),
// other fields stay in memory. Uploads are then never held whole in memory and their disk writes overlap
// the network. Files nobody takes are removed with the spool.
class FormSpool {
  public:
    FormSpool(std::filesystem::path folder, std::string boundary);
    ~FormSpool();
    FormSpool(const FormSpool&) = delete;
    FormSpool& operator=(const FormSpool&) = delete;

    // Takes the next bytes of the body. A malformed form is noted (complete() stays false) and the rest
    // is ignored, so the request is still read to its end and answered.
    void feed(std::string_view bytes);

    // The closing delimiter arrived and every part was well formed.
    bool complete() const { return state_ == State::Done; }
    // Writing a file field failed (disk full, folder gone).
    bool failed() const { return failed_; }

    std::vector<SpooledPart>& parts() { return parts_; }
    // A file field's bytes for the caller to keep: no longer removed with the spool.
    std::filesystem::path take(SpooledPart& part);

  private:
    enum class State { Start, AfterDelimiter, Head, Data, Done, Broken };
    bool step();  // one move of the parser; false when it needs more bytes
    bool begin_part(std::string_view head);
    void data(std::string_view bytes);
    void end_part();

    std::filesystem::path folder_;
    std::string delimiter_;  // "--" boundary
    std::string separator_;  // CRLF "--" boundary
    State state_ = State::Start;
    std::string pending_;  // received, not yet parsed
    std::vector<SpooledPart> parts_;
    std::size_t field_bytes_ = 0;
    int fd_ = -1;  // of the file field being received
    std::uint64_t unsynced_from_ = 0;
    std::unique_ptr<Sha256> hash_;
    bool failed_ = false;
};

}  // namespace velmo::http
