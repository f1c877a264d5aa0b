#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velmo::files {

// Who is writing into which session file. Parts of one session are written at once into the same
// file, so whatever moves or removes the file first closes the session: new writers are kept out and
// the running ones are waited for. Two writes of the same part never overlap.
class SessionWriters {
  public:
    class Entry;

    // A writer inside a session, let out when destroyed.
    class Writer {
      public:
        Writer() = default;
        Writer(SessionWriters* owner, std::string id, std::int64_t part, std::shared_ptr<Entry> entry);
        Writer(Writer&& other) noexcept;
        Writer& operator=(Writer&&) = delete;
        ~Writer();

        explicit operator bool() const { return owner_ != nullptr; }
        // Held while the session file is replaced or a part is recorded as stored in it.
        std::mutex& file_lock() const;

      private:
        SessionWriters* owner_ = nullptr;
        std::string id_;
        std::int64_t part_ = 0;
        std::shared_ptr<Entry> entry_;
    };

    // Lets a writer of part `part` in, after an earlier write of the same part has ended; an empty
    // writer while the session is closed.
    Writer enter(const std::string& id, std::int64_t part);

    // Keeps new writers out and waits until the running ones have left.
    void close(const std::string& id);
    // Lets writers in again once every close is matched by an open.
    void open(const std::string& id);

  private:
    void leave(const std::string& id, std::int64_t part);
    void drop_if_idle(const std::string& id);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<Entry>> sessions_;
};

class SessionWriters::Entry {
  public:
    std::mutex file_lock;
    std::set<std::int64_t> parts;  // being written
    int waiting = 0;               // writers waiting for their part
    int closers = 0;               // closed while above zero
};

}  // namespace velmo::files
