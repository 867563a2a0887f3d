/*
 * Deleters that pair each GLib handle type with its release call, so unique_ptr frees GObjects,
 * GErrors, g_malloc memory, hash tables and GBytes. SourceId is a move-only owner of a main-loop
 * source id.
 */
#pragma once
// Owning pointers for GLib/GObject handles.
#include <glib-object.h>

#include <memory>

namespace quavel::server {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GHashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableUnref>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A GLib main-loop source removed when the owner goes away.
class SourceId {
public:
    SourceId() = default;
    explicit SourceId(guint id) : id_(id) {}
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    SourceId(SourceId&& other) noexcept : id_(other.release()) {}
    // The source held before is removed first; then the other's id is taken and the other is left
    // empty.
    SourceId& operator=(SourceId&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = other.release();
        }
        return *this;
    }
    ~SourceId() { reset(); }
    // Id 0 stands for no source, since GLib never hands out 0, so an empty or released owner
    // removes nothing.
    void reset() {
        if (id_) g_source_remove(id_);
        id_ = 0;
    }
    // Forget the id without removing it (the source removed itself).
    guint release() {
        const guint id = id_;
        id_ = 0;
        return id;
    }

private:
    guint id_ = 0;
};

} // namespace quavel::server
