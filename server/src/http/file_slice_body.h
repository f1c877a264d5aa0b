#pragma once

#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "http/open_file.h"

namespace velmo::http {

// A Beast body that sends a slice of an open file, read in blocks as the socket takes them: memory per
// download is one block, whatever the file's size.
struct FileSliceBody {
    using value_type = FileSlice;

    static std::uint64_t size(const value_type& body) { return body.length; }

    class writer {
      public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body)
            : body_(body), position_(body.offset), left_(body.length) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            if (left_ == 0) return boost::none;
            if (!block_) block_ = std::make_unique<char[]>(kBlock);
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kBlock));
            ssize_t got = 0;
            do {
                got = ::pread(body_.file->descriptor(), block_.get(), want, static_cast<off_t>(position_));
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                // The file shrank or failed under us: the connection is closed mid-body.
                ec = boost::beast::error_code(got < 0 ? errno : EIO, boost::system::system_category());
                return boost::none;
            }
            position_ += static_cast<std::uint64_t>(got);
            left_ -= static_cast<std::uint64_t>(got);
            return {{const_buffers_type(block_.get(), static_cast<std::size_t>(got)), left_ > 0}};
        }

      private:
        static constexpr std::size_t kBlock = std::size_t{256} * 1024;
        const value_type& body_;
        std::uint64_t position_;
        std::uint64_t left_;
        std::unique_ptr<char[]> block_;
    };
};

}  // namespace velmo::http
