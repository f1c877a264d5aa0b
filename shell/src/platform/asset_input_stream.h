#pragma once

#include <gio/gio.h>

#include <memory>

#include "core/assets/asset_stream.h"

namespace velmo::platform {

// A GInputStream over one table entry that decodes into the reader's own buffer. It is pollable and
// always readable, so the web view's asynchronous reads decode in place on its thread instead of
// going through a thread pool chunk by chunk.
GInputStream* assetInputStreamNew(std::unique_ptr<AssetStream> stream);

}  // namespace velmo::platform
