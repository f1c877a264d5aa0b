#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmo {

// A native object handed to a page by its resource id.
struct Resource {
    virtual ~Resource() = default;
};

// The resources of every web view, by view and `rid`. A resource lives until the page closes it or
// its web view goes away. Used from the main thread and the runtime alike.
class ResourceTable {
  public:
    using ViewId = std::uint64_t;

    std::uint32_t add(ViewId view, std::shared_ptr<Resource> resource);
    std::shared_ptr<Resource> get(ViewId view, std::uint32_t rid) const;
    template <class T>
    std::shared_ptr<T> getAs(ViewId view, std::uint32_t rid) const {
        return std::dynamic_pointer_cast<T>(get(view, rid));
    }
    bool close(ViewId view, std::uint32_t rid);
    void closeView(ViewId view);
    std::size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::map<std::pair<ViewId, std::uint32_t>, std::shared_ptr<Resource>> items_;
};

std::string invalidResourceText(std::uint32_t rid);

}  // namespace velmo
