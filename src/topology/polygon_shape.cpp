// shape() of a Polygon dict makes each ring a LinearRing of a float64 array
// built from its vertices ([float(c) for c in vertex], one interpreted loop
// per vertex) and then the polygon of those rings with shapely.polygons.
//
// While the module global `shapely` holds shapely's own geometry.shape,
// linearrings and polygons, a dict of exactly the type the module itself
// makes (exact dict, "type" exactly "Polygon", every ring an exact list of
// at least four vertices, each an exact list or tuple of two finite exact
// floats, the last vertex the first again to the bit) is made here: one
// linearrings call over the same doubles of every ring (no ring needs the
// closing vertex shapely would add, whichever way it is called), then
// polygons of the first ring and the others, as shape() calls it.  The same
// polygon comes back, without the loop over every coordinate, once the
// polygon is large enough for that to pay (kLeastWorth).  Any other
// dict, and any error on the way, goes to shape() itself, so its result and
// its errors are shape()'s.
//
// A polygon with an x or y that is not finite is refused with "Invalid
// geometric shape in [coordinates] parameter.": the search would run to its
// cap of cells on it.  The pass over a plain dict finds it among the
// vertices it reads anyway; any other polygon is read once more from the
// array of its coordinates, after shape().
#include "topology/polygon_shape.h"

#include "frame/shortcut.h"
#include "topology/buffer_view.h"
#include "topology/cell_measure.h"
#include "topology/pyobjects.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace orb::topology {

namespace {

const Shortcut kLinearRings("linearrings");
const Shortcut kPolygons("polygons");

// Twenty for each ring and one for each vertex: the least for which making
// the polygon here is quicker than shape().
constexpr size_t kLeastWorth = 64;

// The vertex `v` as two finite exact floats; `not_finite` is set when they
// are exact floats and one of them is NaN or infinite.
bool plain_vertex(PyObject* v, double& x, double& y, bool& not_finite) {
    PyObject* const* items;
    if (PyList_CheckExact(v)) {
        if (PyList_GET_SIZE(v) != 2) return false;
        items = &PyList_GET_ITEM(v, 0);
    } else if (PyTuple_CheckExact(v)) {
        if (PyTuple_GET_SIZE(v) != 2) return false;
        items = &PyTuple_GET_ITEM(v, 0);
    } else {
        return false;
    }
    if (!PyFloat_CheckExact(items[0]) || !PyFloat_CheckExact(items[1])) return false;
    x = PyFloat_AS_DOUBLE(items[0]);
    y = PyFloat_AS_DOUBLE(items[1]);
    not_finite = !(std::isfinite(x) && std::isfinite(y));
    return !not_finite;
}

// The coordinates of every ring of `rings` into `xy`, with the number of
// each vertex's ring in `ring_of` and each ring's count in `sizes`; false
// when any ring or vertex is not of the plain kind.  Nothing here runs the interpreter's code, so the
// caller's lists stay as they are while they are read.
bool plain_rings(PyObject* rings, std::vector<double>& xy, std::vector<int64_t>& ring_of,
                 std::vector<size_t>& sizes, bool& not_finite) {
    if (!PyList_CheckExact(rings) || PyList_GET_SIZE(rings) == 0) return false;
    const Py_ssize_t count = PyList_GET_SIZE(rings);
    for (Py_ssize_t r = 0; r < count; ++r) {
        PyObject* ring = PyList_GET_ITEM(rings, r);
        if (!PyList_CheckExact(ring) || PyList_GET_SIZE(ring) < 4) return false;
        const Py_ssize_t n = PyList_GET_SIZE(ring);
        sizes.push_back(static_cast<size_t>(n));
        const size_t first = xy.size();
        for (Py_ssize_t i = 0; i < n; ++i) {
            double x, y;
            if (!plain_vertex(PyList_GET_ITEM(ring, i), x, y, not_finite)) return false;
            xy.push_back(x);
            xy.push_back(y);
            ring_of.push_back(r);
        }
        const double* a = &xy[first];
        const double* b = &xy[xy.size() - 2];
        if (std::signbit(a[0]) != std::signbit(b[0]) || std::signbit(a[1]) != std::signbit(b[1]) ||
            a[0] != b[0] || a[1] != b[1])
            return false;
    }
    return true;
}

// numpy.frombuffer(bytes, dtype=dtype)
Ref array_of(PyObject* numpy, const void* data, size_t size, const char* dtype) {
    Ref bytes = Ref::steal(PyBytes_FromStringAndSize(static_cast<const char*>(data),
                                                     static_cast<Py_ssize_t>(size)));
    return call(getattr(numpy, "frombuffer"), {bytes}, {{"dtype", text(dtype).get()}});
}

// The polygon made as shape() makes it, or null when the dict is not of
// the plain kind or too small to be worth it.  `outline` receives the
// vertices of a dict of the plain kind either way.
Ref plain_polygon(PyObject* shapely, PyObject* polygon, PlainOutline& outline) {
    if (!PyDict_CheckExact(polygon)) return Ref();
    PyObject* found = PyDict_GetItemWithError(polygon, ORB_STR("type"));
    if (!found) {
        if (PyErr_Occurred()) throw PyError{};
        return Ref();
    }
    const Ref type = Ref::borrow(found);
    if (!PyUnicode_CheckExact(type.get()) || PyUnicode_CompareWithASCIIString(type, "Polygon") != 0)
        return Ref();
    Ref rings = get(polygon, ORB_STR("coordinates"));
    std::vector<double> xy;
    std::vector<int64_t> ring_of;
    std::vector<size_t> sizes;
    if (!plain_rings(rings, xy, ring_of, sizes, outline.not_finite)) return Ref();
    // shape() makes its rings and polygon through these two, so only while
    // they are shapely's own does its polygon hold the dict's vertices.
    Ref linearrings = getattr(shapely, kLinearRings.key());
    Ref polygons = getattr(shapely, kPolygons.key());
    if (!kLinearRings.is_wrapper(linearrings) || !kPolygons.is_wrapper(polygons)) return Ref();
    outline.ring_sizes = std::move(sizes);
    // shape() costs some 7 us a ring and 0.3 us a vertex, the calls here
    // some 20 us whatever the polygon: a small one goes to shape().
    if (20 * (static_cast<size_t>(ring_of.back()) + 1) + ring_of.size() < kLeastWorth) {
        outline.xy = std::move(xy);
        return Ref();
    }

    Ref numpy = Ref::steal(PyImport_ImportModule("numpy"));
    Ref coords = array_of(numpy, xy.data(), xy.size() * sizeof(double), "float64");
    outline.xy = std::move(xy);
    coords = call_method(coords, ORB_STR("reshape"), {integer(-1), integer(2)});
    Ref index = array_of(numpy, ring_of.data(), ring_of.size() * sizeof(int64_t), "int64");
    Ref made = call(linearrings, {}, {{"coords", coords.get()}, {"indices", index.get()}});
    Ref shell = item_at(made, 0);
    // shape() hands polygons no holes (None) when the dict has one ring.
    if (ring_of.back() == 0) return call(polygons, {}, {{"geometries", shell.get()}});
    Ref from = integer(1);
    Ref rest = Ref::steal(PySlice_New(from, nullptr, nullptr));
    Ref holes = Ref::steal(PyObject_GetItem(made, rest));
    return call(polygons, {}, {{"geometries", shell.get()}, {"holes", holes.get()}});
}

// Whether shapely's coordinates of `shape` hold a value that is not
// finite; false when they cannot be read as an array of doubles.
bool shape_not_finite(PyObject* shapely, PyObject* shape) {
    try {
        Ref xy = call(getattr(shapely, "get_coordinates"), {shape});
        BufferView v(xy, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
        const size_t n = v.bytes() / sizeof(double);
        if (!v.holds(n, sizeof(double), "d")) return false;
        const double* values = static_cast<const double*>(v.data());
        bool finite = true;
        for (size_t i = 0; i < n; ++i) finite &= std::isfinite(values[i]);
        return !finite;
    } catch (const PyError&) {
        swallow_error();
        return false;
    }
}

[[noreturn]] void refuse_not_finite() {
    raise(PyExc_Exception, "Invalid geometric shape in [coordinates] parameter.");
}

}  // namespace

Ref polygon_shape(PyObject* shapely, PyObject* geometry, PyObject* polygon, PlainOutline& outline) {
    Ref shape = getattr(geometry, ORB_STR("shape"));
    if (shapely_shape(shape)) {
        try {
            if (Ref made = plain_polygon(shapely, polygon, outline)) return made;
        } catch (const PyError&) {
            swallow_error();
            outline = PlainOutline();
        }
        // The pass over a plain dict's vertices met a float that is not
        // finite: refused before a polygon is made of it.
        if (outline.not_finite) refuse_not_finite();
    }
    Ref made = call(shape, {polygon});
    // Any other dict: its polygon's coordinates, read once as an array.
    if (made.get() != Py_None && shape_not_finite(shapely, made)) refuse_not_finite();
    return made;
}

}  // namespace orb::topology
