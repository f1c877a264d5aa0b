/*
 * Parses a multipart form as its bytes arrive, keeping text fields in memory and writing file
 * parts to disk. feed gathers bytes in pending_ and repeats step, which moves from the first
 * delimiter through each part's head and data to Done. begin_part, data and end_part work on the
 * last entry of parts_, with fd_ and hash_ belonging to the file being written. A malformed or
 * oversized form ends in Broken, while a disk error only sets failed_ and parsing goes on.
 */
#include "http/form_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/crypto.h"
#include "common/encoding.h"
#include "http/multipart.h"

namespace velmo::http {

namespace {

constexpr std::size_t kMaxHead = std::size_t{16} * 1024;
// Shared by all text fields of the form, not granted to each.
constexpr std::size_t kMaxFieldBytes = std::size_t{64} * 1024;
constexpr std::size_t kMaxParts = 16;
constexpr std::size_t kMaxFileParts = 4;
constexpr std::uint64_t kSyncStep = std::uint64_t{4} * 1024 * 1024;

}  // namespace

// The first delimiter opens the body with no line break before it; later ones follow the part's
// data after one, hence the two forms.
FormSpool::FormSpool(std::filesystem::path folder, std::string boundary)
    : folder_(std::move(folder)), delimiter_("--" + boundary), separator_("\r\n" + delimiter_) {}

// Deletes every file that was not taken, and closes the one left open when a form stops midway.
FormSpool::~FormSpool() {
    if (fd_ >= 0) ::close(fd_);
    for (const auto& part : parts_) {
        std::error_code ignored;
        if (!part.path.empty()) std::filesystem::remove(part.path, ignored);
    }
}

// Emptying the path hands the file to the caller, as the destructor then skips it.
std::filesystem::path FormSpool::take(SpooledPart& part) {
    std::filesystem::path taken;
    taken.swap(part.path);
    return taken;
}

void FormSpool::feed(std::string_view bytes) {
    if (state_ == State::Done || state_ == State::Broken) return;
    pending_.append(bytes);
    while (step()) {
    }
}

// True means a stage was finished and the next may already be in the buffer; false means wait for
// more bytes or stop. A break out of the switch marks the form as broken.
bool FormSpool::step() {
    switch (state_) {
        case State::Start:
            if (pending_.size() < delimiter_.size()) return false;
            if (pending_.compare(0, delimiter_.size(), delimiter_) != 0) break;
            pending_.erase(0, delimiter_.size());
            state_ = State::AfterDelimiter;
            return true;
        case State::AfterDelimiter:
            if (pending_.size() < 2) return false;
            if (pending_.compare(0, 2, "--") == 0) {
                state_ = State::Done;  // what follows the closing delimiter is ignored
                pending_.clear();
                return false;
            }
            if (pending_.compare(0, 2, "\r\n") != 0) break;
            pending_.erase(0, 2);
            state_ = State::Head;
            return true;
        case State::Head: {
            const size_t end = pending_.find("\r\n\r\n");
            if (end == std::string::npos) {
                // Bounds what is buffered while the blank line that ends the head has not arrived.
                if (pending_.size() > kMaxHead) break;
                return false;
            }
            if (!begin_part(std::string_view(pending_).substr(0, end))) break;
            pending_.erase(0, end + 4);
            state_ = State::Data;
            return true;
        }
        case State::Data: {
            const size_t end = pending_.find(separator_);
            if (end == std::string::npos) {
                // The tail may be the start of a separator: keep it for the next bytes.
                const size_t keep = std::min(pending_.size(), separator_.size() - 1);
                // With a 10-byte separator and 100 bytes pending, 91 are passed on and 9 stay.
                data(std::string_view(pending_).substr(0, pending_.size() - keep));
                pending_.erase(0, pending_.size() - keep);
                return false;
            }
            data(std::string_view(pending_).substr(0, end));
            end_part();
            pending_.erase(0, end + separator_.size());
            // data may have hit the field limit; without this check the next line would revive a
            // broken form.
            if (state_ == State::Broken) return false;
            state_ = State::AfterDelimiter;
            return true;
        }
        case State::Done:
        case State::Broken:
            return false;
    }
    state_ = State::Broken;
    pending_.clear();
    return false;
}

bool FormSpool::begin_part(std::string_view head) {
    auto part = parse_part_head(head);
    if (!part || parts_.size() >= kMaxParts) return false;
    SpooledPart spooled{part->name, part->filename, part->content_type, {}, {}, 0, {}};
    if (spooled.filename) {
        std::size_t files = 0;
        for (const auto& p : parts_) files += p.filename ? 1 : 0;
        if (files >= kMaxFileParts) return false;
        // The name is random and takes nothing from the client's file name; O_EXCL makes the open
        // fail rather than reuse an existing file.
        spooled.path = folder_ / ("upload-" + hex_encode(random_bytes(12)));
        fd_ = ::open(spooled.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            failed_ = true;
            spooled.path.clear();
        }
        // Created even when the open failed, because end_part reads the hash of each file part.
        hash_ = std::make_unique<Sha256>();
        unsynced_from_ = 0;
    }
    parts_.push_back(std::move(spooled));
    return true;
}

void FormSpool::data(std::string_view bytes) {
    if (bytes.empty()) return;
    SpooledPart& part = parts_.back();
    if (!part.filename) {
        field_bytes_ += bytes.size();
        if (field_bytes_ > kMaxFieldBytes) {
            state_ = State::Broken;
            return;
        }
        part.value.append(bytes);
        return;
    }
    if (fd_ < 0) return;  // failed: the rest of the part is dropped
    hash_->update(bytes);
    // write may accept only some of the bytes, so the loop goes on with the rest, and size counts
    // what was written.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n <= 0) {
            failed_ = true;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        part.size += static_cast<std::uint64_t>(n);
    }
#ifdef __linux__
    // Start writing what has gathered to disk now rather than at the final sync.
    if (part.size - unsynced_from_ >= kSyncStep) {
        ::sync_file_range(fd_, static_cast<off_t>(unsynced_from_),
                          static_cast<off_t>(part.size - unsynced_from_), SYNC_FILE_RANGE_WRITE);
        // The next early write starts here, so each range is submitted once.
        unsynced_from_ = part.size;
    }
#endif
}

void FormSpool::end_part() {
    if (state_ == State::Broken) return;
    SpooledPart& part = parts_.back();
    if (!part.filename) return;
    if (fd_ >= 0) {
        // close can report a write error that earlier calls did not.
        if (::close(fd_) != 0) failed_ = true;
        fd_ = -1;
    }
    // After a write error the hash may cover bytes the file lacks; failed_ records that. A part
    // cut off before its separator never gets a hash.
    part.sha256 = hash_->hex();
    hash_.reset();
}

}  // namespace velmo::http
