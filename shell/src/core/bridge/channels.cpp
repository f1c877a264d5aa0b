/*
 * Holds messages from native code until the page's pull collects them as one JSON array. Sending,
 * ending and pulling each change the channel's state under the hub's mutex and then call deliver,
 * so whichever of message and waiter arrives second releases the batch. Channel handles and the
 * hub's map share the state, but its pointer to the hub is a raw one: the hub must outlive every
 * handle still in use.
 */
#include "core/bridge/channels.h"

namespace velmo {

struct Channel::State {
    ChannelHub* hub = nullptr;
    std::tuple<std::uint64_t, std::string, std::uint64_t> key;
    std::deque<std::string> queue;  // entries of the next batch, already in their JSON form
    bool ended = false;             // the end marker has been queued
    bool dropped = false;
    ChannelHub::Waiter waiter;
};

void Channel::send(const std::string& message) {
    {
        std::lock_guard lock(state_->hub->mutex_);
        if (state_->ended || state_->dropped) return;
        // The message is spliced in as it is, so it must already be valid JSON: the text 5 gives
        // {"m":5}.
        state_->queue.push_back("{\"m\":" + message + "}");
    }
    // deliver locks the same non-recursive mutex, so the lock above has to be released first.
    state_->hub->deliver(state_);
}

void Channel::end() {
    {
        std::lock_guard lock(state_->hub->mutex_);
        if (state_->ended || state_->dropped) return;
        state_->ended = true;
        state_->queue.push_back("{\"end\":true}");
    }
    state_->hub->deliver(state_);
}

std::shared_ptr<Channel> ChannelHub::open(const ChannelScope& scope, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto key = std::make_tuple(scope.view, scope.document, id);
    // The first use of a key creates an empty pointer that is filled below; later calls get the
    // same state, so open and pull may come in either order.
    auto& state = channels_[key];
    if (!state) {
        state = std::make_shared<Channel::State>();
        state->hub = this;
        state->key = key;
    }
    return std::shared_ptr<Channel>(new Channel(state));
}

void ChannelHub::pull(const ChannelScope& scope, std::uint64_t id, Waiter waiter) {
    std::shared_ptr<Channel::State> state = open(scope, id)->state_;
    {
        std::lock_guard lock(mutex_);
        state->waiter = std::move(waiter);
    }
    deliver(state);
}

void ChannelHub::deliver(const std::shared_ptr<Channel::State>& state) {
    Waiter waiter;
    std::string batch;
    {
        std::lock_guard lock(mutex_);
        if (state->dropped || !state->waiter || state->queue.empty()) return;
        batch.push_back('[');
        for (auto& entry : state->queue) {
            if (batch.size() > 1) batch.push_back(',');
            batch.append(entry);
        }
        batch.push_back(']');
        state->queue.clear();
        waiter = std::move(state->waiter);
        // A moved-from std::function has an unspecified value, so it is cleared explicitly to show
        // that no pull is waiting.
        state->waiter = nullptr;
        // The end marker has gone out with this batch: the channel is released.
        if (state->ended) {
            state->dropped = true;
            channels_.erase(state->key);
        }
    }
    // Called outside the lock, so the waiter may pull or send again without a deadlock.
    waiter(std::move(batch));
}

void ChannelHub::dropView(std::uint64_t view) {
    std::lock_guard lock(mutex_);
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (std::get<0>(it->first) == view) {
            // Handles can outlive the map entry; this flag makes their later sends do nothing.
            it->second->dropped = true;
            it->second->waiter = nullptr;
            it = channels_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t ChannelHub::size() const {
    std::lock_guard lock(mutex_);
    return channels_.size();
}

}  // namespace velmo
