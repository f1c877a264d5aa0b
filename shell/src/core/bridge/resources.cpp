/*
 * Keeps native objects under a pair of view and id, with a mutex around each access. Since the
 * view is part of the key, an id works just for the view it was added for.
 */
#include "core/bridge/resources.h"

namespace velmo {

std::uint32_t ResourceTable::add(ViewId view, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    std::uint32_t rid = next_++;
    items_[{view, rid}] = std::move(resource);
    return rid;
}

std::shared_ptr<Resource> ResourceTable::get(ViewId view, std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({view, rid});
    return it == items_.end() ? nullptr : it->second;
}

bool ResourceTable::close(ViewId view, std::uint32_t rid) {
    // Locals are destroyed in reverse order, so this must be declared before the lock guard.
    std::shared_ptr<Resource> gone;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    auto it = items_.find({view, rid});
    if (it == items_.end()) return false;
    gone = std::move(it->second);
    items_.erase(it);
    return true;
}

void ResourceTable::closeView(ViewId view) {
    std::lock_guard lock(mutex_);
    // Keys sort by view first, so a view's entries are adjacent.
    auto it = items_.lower_bound({view, 0});
    while (it != items_.end() && it->first.first == view) it = items_.erase(it);
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::string invalidResourceText(std::uint32_t rid) {
    return "resource id " + std::to_string(rid) + " is invalid";
}

}  // namespace velmo
