#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace velmo {

// Where a channel lives: a web view and the document in it that created the channel.
struct ChannelScope {
    std::uint64_t view = 0;
    std::string document;
    friend auto operator<=>(const ChannelScope&, const ChannelScope&) = default;
};

class ChannelHub;

// The native end of a page's channel: messages (JSON texts) in the order sent, then the end marker.
// Sends after the end, or after the page went away, are dropped.
class Channel {
  public:
    void send(const std::string& message);
    void end();

  private:
    friend class ChannelHub;
    struct State;
    explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Queues channel messages until the page asks for them. The page keeps one pull open per channel;
// a pull is answered with everything queued so far (a JSON array of {"m": message} and, last,
// {"end": true}), so each message reaches the page once and in order.
class ChannelHub {
  public:
    using Waiter = std::function<void(std::string batch)>;

    std::shared_ptr<Channel> open(const ChannelScope& scope, std::uint64_t id);
    // Answers at once when messages are queued, else when the next one is sent. A second pull of the
    // same channel replaces the first, which is never answered.
    void pull(const ChannelScope& scope, std::uint64_t id, Waiter waiter);
    // The page's documents in this view are gone: their channels and open pulls are dropped.
    void dropView(std::uint64_t view);
    std::size_t size() const;

  private:
    friend class Channel;
    void deliver(const std::shared_ptr<Channel::State>& state);

    mutable std::mutex mutex_;
    std::map<std::tuple<std::uint64_t, std::string, std::uint64_t>, std::shared_ptr<Channel::State>>
        channels_;
};

}  // namespace velmo
