/*
 * Wraps an AssetStream in a GObject type derived from GInputStream, so that GIO code can read it.
 * Blocking and non-blocking reads both end in readBytes, which decodes straight into the caller's
 * buffer. The polling hooks report data as ready at all times, since a read does its work on the
 * spot.
 */
#include "platform/asset_input_stream.h"

#include <string>

namespace velmo::platform {
namespace {

// GObject allocates this struct as raw zeroed memory and runs no C++ constructors, hence the bare
// owning pointer. The parent must stay the first member for the casts to hold.
struct VelmoAssetInputStream {
    GInputStream parent;
    AssetStream* stream;
};

struct VelmoAssetInputStreamClass {
    GInputStreamClass parent;
};

GType velmo_asset_input_stream_get_type();
void velmo_asset_input_stream_pollable_init(GPollableInputStreamInterface* iface);

// The macro finds the init and class_init functions by this name prefix and defines the
// parent_class pointer that finalize uses.
G_DEFINE_TYPE_WITH_CODE(VelmoAssetInputStream, velmo_asset_input_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM,
                                              velmo_asset_input_stream_pollable_init))

VelmoAssetInputStream* self(gpointer object) { return reinterpret_cast<VelmoAssetInputStream*>(object); }

// Follows the GInputStream contract: the byte count, 0 at the end, or -1 with the error set.
gssize readBytes(GInputStream* object, void* buffer, gsize count, GCancellable*, GError** error) {
    std::size_t got = 0;
    std::string reason;
    if (!self(object)->stream->read({static_cast<std::uint8_t*>(buffer), count}, got, reason)) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "failed to decompress %s: %s",
                    std::string(self(object)->stream->key()).c_str(), reason.c_str());
        return -1;
    }
    return static_cast<gssize>(got);
}

gssize readNonblocking(GPollableInputStream* object, void* buffer, gsize count, GError** error) {
    return readBytes(G_INPUT_STREAM(object), buffer, count, nullptr, error);
}

gboolean alwaysReadable(GPollableInputStream*) { return TRUE; }

GSource* readySource(GPollableInputStream* object, GCancellable* cancellable) {
    // A zero timeout is due at once, so the reader is called back on the next loop turn. The
    // pollable source keeps its own reference to it.
    GSource* ready = g_timeout_source_new(0);
    GSource* source = g_pollable_source_new_full(object, ready, cancellable);
    g_source_unref(ready);
    return source;
}

void velmo_asset_input_stream_pollable_init(GPollableInputStreamInterface* iface) {
    iface->can_poll = [](GPollableInputStream*) -> gboolean { return TRUE; };
    iface->is_readable = alwaysReadable;
    iface->create_source = readySource;
    iface->read_nonblocking = readNonblocking;
}

void velmo_asset_input_stream_init(VelmoAssetInputStream* stream) { stream->stream = nullptr; }

void velmo_asset_input_stream_finalize(GObject* object) {
    delete self(object)->stream;
    G_OBJECT_CLASS(velmo_asset_input_stream_parent_class)->finalize(object);
}

void velmo_asset_input_stream_class_init(VelmoAssetInputStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = velmo_asset_input_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = readBytes;
}

}  // namespace

GInputStream* assetInputStreamNew(std::unique_ptr<AssetStream> stream) {
    auto* object = self(g_object_new(velmo_asset_input_stream_get_type(), nullptr));
    // From here on the object owns the stream, and finalize deletes it.
    object->stream = stream.release();
    return G_INPUT_STREAM(object);
}

}  // namespace velmo::platform
