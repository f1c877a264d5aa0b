/*
 * Tracks, per session id, the parts being written, the writers waiting and the closers, so that
 * different parts run side by side while a closer gets the session to itself. `mutex_` guards
 * these counts, and `changed_` wakes both kinds of waiters. A Writer leaves by its destructor, but
 * each `close` needs its own `open`.
 */
#include "files/session_writers.h"

#include <utility>

namespace velmo::files {

SessionWriters::Writer::Writer(SessionWriters* owner, std::string id, std::int64_t part,
                               std::shared_ptr<Entry> entry)
    : owner_(owner), id_(std::move(id)), part_(part), entry_(std::move(entry)) {}

SessionWriters::Writer::Writer(Writer&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      id_(std::move(other.id_)),
      part_(other.part_),
      entry_(std::move(other.entry_)) {}

SessionWriters::Writer::~Writer() {
    if (owner_) owner_->leave(id_, part_);
}

std::mutex& SessionWriters::Writer::file_lock() const { return entry_->file_lock; }

SessionWriters::Writer SessionWriters::enter(const std::string& id, std::int64_t part) {
    std::unique_lock lock(mutex_);
    auto& slot = sessions_[id];
    if (!slot) slot = std::make_shared<Entry>();
    const auto entry = slot;
    // The wait releases the mutex; this count keeps the entry in the map meanwhile, so later
    // callers share it instead of starting a fresh one.
    ++entry->waiting;
    changed_.wait(lock, [&] { return entry->closers > 0 || !entry->parts.contains(part); });
    --entry->waiting;
    if (entry->closers > 0) {
        drop_if_idle(id);
        return {};
    }
    entry->parts.insert(part);
    return {this, id, part, entry};
}

void SessionWriters::leave(const std::string& id, std::int64_t part) {
    std::lock_guard lock(mutex_);
    if (const auto it = sessions_.find(id); it != sessions_.end()) it->second->parts.erase(part);
    drop_if_idle(id);
    changed_.notify_all();
}

void SessionWriters::close(const std::string& id) {
    std::unique_lock lock(mutex_);
    auto& slot = sessions_[id];
    if (!slot) slot = std::make_shared<Entry>();
    const auto entry = slot;
    ++entry->closers;
    changed_.notify_all();
    // Counting itself as a closer first means the set of parts can only shrink here. A thread
    // still holding a Writer of this session would wait forever.
    changed_.wait(lock, [&] { return entry->parts.empty(); });
}

void SessionWriters::open(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (const auto it = sessions_.find(id); it != sessions_.end()) --it->second->closers;
    drop_if_idle(id);
    changed_.notify_all();
}

void SessionWriters::drop_if_idle(const std::string& id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    const auto& entry = *it->second;
    if (entry.closers == 0 && entry.parts.empty() && entry.waiting == 0) sessions_.erase(it);
}

}  // namespace velmo::files
