// A contiguous buffer of an array (shapely's coordinates and results, the
// module's own scratch arrays), held while the handle lives.
#pragma once

#include <Python.h>

#include <cstring>

#include "frame/ref.h"

namespace orb::topology {

class BufferView {
public:
    BufferView(PyObject* o, int flags) {
        if (PyObject_GetBuffer(o, &b_, flags) < 0) throw PyError{};
    }
    ~BufferView() { PyBuffer_Release(&b_); }
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
    // Whether it holds `n` items of `size` bytes whose format is one of
    // `formats` (a missing format means unsigned bytes).
    bool holds(size_t n, size_t size, const char* formats) const {
        const char* f = b_.format ? b_.format : "B";
        if (f[0] == '=' || f[0] == '@' || f[0] == '<') ++f;
        return static_cast<size_t>(b_.itemsize) == size && static_cast<size_t>(b_.len) == n * size &&
               f[0] != '\0' && f[1] == '\0' && std::strchr(formats, f[0]) != nullptr;
    }
    void* data() const noexcept { return b_.buf; }
    size_t bytes() const noexcept { return static_cast<size_t>(b_.len); }

private:
    Py_buffer b_;
};

}  // namespace orb::topology
