/*
 * Passes each buffer that Beast reads for a request body on to the shared FormSpool and keeps no
 * bytes itself. The message's body must hold a spool before the first put, which dereferences it.
 */
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>

#include "http/form_spool.h"

namespace velmo::http {

// A Beast body that hands a multipart request body to a FormSpool as it arrives.
struct FormSpoolBody {
    using value_type = std::shared_ptr<FormSpool>;

    class reader {
      public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
            // No error is raised here and each buffer counts as fully taken, so Beast goes on
            // reading after a broken form or a failed write; the outcome has to be read from
            // complete() and failed().
            ec = {};
            std::size_t taken = 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                body_->feed(std::string_view(static_cast<const char*>(buffer.data()), buffer.size()));
                taken += buffer.size();
            }
            return taken;
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

      private:
        value_type& body_;
    };
};

}  // namespace velmo::http
