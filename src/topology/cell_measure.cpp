// Measuring the cells of the label search.
//
// A cell's centre is measured twice: shapely's containment test of the
// polygon (a test that fails counts the centre as inside), and its distance
// to the exterior ring, then to each hole taken when strictly nearer.  The
// sign of the distance is the containment's.
//
// While the module global `shapely` still holds shapely's own functions, the
// cells are measured by the compiled functions behind them (the wrappers
// only forward their arguments), on arrays this file fills and reads in
// place, and two things that depend on the polygon's size are added as soon
// as their cost is repaid (each only changes how fast a value comes back,
// never the value):
//
// - containment through the prepared polygon.  The plain test locates a
//   point ring by ring (inside the shell, outside each hole, each by the
//   parity of a ray's crossings with that ring), the prepared one by the
//   parity of its crossings with all the rings together, over an index of
//   the edges.  With one ring that is the same count, valid ring or not,
//   but for a ring of five vertices that folds back along its box, which
//   the prepared test takes for a rectangle (see folded_box); with holes
//   the verdicts agree once every hole lies inside the shell and apart
//   from the other holes (touching at single points at most), which
//   hole_layout.cpp proves from the vertices within a work bound linear in
//   them, or gives up on (then the plain test is kept).  shapely's validity
//   test is not asked: on an outline whose edges' boxes overlap widely (a
//   star whose radius jumps at every vertex) it takes seconds where the
//   search takes milliseconds.  Coordinates where the orientation tests are
//   not exact (see orientation_exact) keep the plain test too, as the two
//   may part there.
// - distances through the outline index.  The distance to a ring is the
//   smallest of the distances to its segments, each measured by one formula
//   whether the segment stands alone or in its ring; measuring the chunks of
//   segments the index names, and no others, gives the same smallest
//   double.  shapely's own nearest-neighbour query of a tree of segments
//   does not: it prunes subtrees by their boxes, which can skip a segment
//   whose measured distance lies an ulp under its box distance (found on
//   densified rectangles), so its distances differ in the last bit.
//
// When the host has replaced one of those functions, or its shape() made a
// stand-in that shapely's functions refuse, the module global's functions
// are called instead, once per batch of cells made together and with
// keywords, and no cell is measured ahead of need.
#include "topology/cell_measure.h"

#include "frame/shortcut.h"
#include "topology/buffer_view.h"
#include "topology/hole_layout.h"
#include "topology/outline_index.h"
#include "topology/ring_crossings.h"
#include "topology/shapely_calls.h"
#include "topology/pyobjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace orb::topology {

namespace {

// Each of these shapely functions only forwards its arguments to the
// compiled function of the same name (points also passes its default rule
// for non-finite coordinates, "allow", which no centre needs), so while the
// module global holds it, the compiled one is called.
const Shortcut kPoints("points");
const Shortcut kDistance("distance");
const Shortcut kExteriorRing("get_exterior_ring");
const Shortcut kInteriorRing("get_interior_ring");
const Shortcut kInteriorRings("get_num_interior_rings");
const Shortcut kCoordinateCount("get_num_coordinates");
// These two are called as shapely's own functions (their arguments take
// more than forwarding); the shortcut only tells that they are.
const Shortcut kCoordinates("get_coordinates");
const Shortcut kLineStrings("linestrings");

// Centres measured by one round of calls: bounds the arrays of a long first
// grid.
constexpr size_t kBlock = 4096;

// Centres counted or looked up between two looks for a pending signal: a
// centre whose ray crosses a thousand edges costs some 10 us.
constexpr size_t kInterruptCells = 256;

// What the steps cost, in nanoseconds, measured with GEOS 3.13 on polygons
// of 5 to 18,000 vertices and up to 1,000 holes.  They only choose when the
// prepared test and the index are made, never a value.
constexpr double kCallCost = 1000;          // a compiled call on a short array
constexpr double kRingReadCost = 3000;      // reading a hole of the polygon
constexpr double kRingPointCost = 150;      // a centre's distance to a ring,
constexpr double kVertexCost = 8;           //   and per vertex of the ring
constexpr double kIndexPointCost = 800;     // a centre's distance through the index
constexpr double kIndexVertexCost = 250;    // making the index, per vertex
constexpr double kRelatePointCost = 400;    // the plain containment test of a centre,
constexpr double kRelateVertexCost = 3;     //   per vertex of its shell
constexpr double kRelateRingCost = 2;       //   and per hole
constexpr double kPreparedPointCost = 100;  // the prepared test of a centre
constexpr double kPrepareCost = 4500;       // reading the outline and preparing,
constexpr double kPrepareVertexCost = 45;   //   per vertex
constexpr double kOutlineReadCost = 8000;   // reading the rings, unless the dict told them
constexpr double kLayoutCost = 3000;        // the proof of the holes' layout,
constexpr double kLayoutVertexCost = 15;    //   per vertex
constexpr double kLayoutRingCost = 600;     //   and per hole
// The prepared test and the index are each made once the plain way has
// cost half their making more than they would have: a search that goes on
// pays for them soon, and one that ends there (a circle of 20,000 vertices
// labelled after seven cells) has lost at most their making.
constexpr double kRepaid = 0.5;

// Both containment tests locate a point by orientation tests, exact in GEOS
// while the products of coordinate differences neither underflow nor
// overflow.  With every coordinate 0 or of magnitude between 2^-300 and
// 2^300, a centre and a vertex differ by 0 or by more than 2^-380 on an axis
// (doubles of magnitude 2^-300 and more are multiples of 2^-352, and a centre
// near 0 is made of cell sides of at least 2^-317), so those products lie
// far inside the range of doubles.  Outside it the two tests part even on a
// valid polygon: the products of a rectangle 1e-200 across underflow to 0, so
// the plain test finds every centre on its outline, while the prepared test
// of a rectangle compares coordinates and finds them inside.
const double kLeastExact = std::ldexp(1.0, -300);
const double kMostExact = std::ldexp(1.0, 300);

bool orientation_exact(const double* xy, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const double c = std::fabs(xy[i]);
        if (c != 0 && !(c >= kLeastExact && c <= kMostExact)) return false;
    }
    return true;
}

// The prepared test takes a ring of five vertices, each at a corner of its
// box and each step along one axis, for a rectangle, and finds every point
// inside the box inside.  Such a ring that runs along an axis and straight
// back (a vertex met again two steps on) is two sides of the box with
// nothing inside them, as the plain test finds: it keeps the plain test.
bool folded_box(const double* xy, size_t vertices) {
    if (vertices != 5) return false;
    for (size_t i = 0; i + 2 < vertices; ++i) {
        if (xy[2 * i] == xy[2 * i + 4] && xy[2 * i + 1] == xy[2 * i + 5]) return true;
    }
    return false;
}

using View = BufferView;

// arr[:n]
Ref head(PyObject* arr, size_t n) {
    Ref end = Ref::steal(PyLong_FromSize_t(n));
    Ref s = Ref::steal(PySlice_New(nullptr, end, nullptr));
    return Ref::steal(PyObject_GetItem(arr, s));
}

// The first n values of a result array as doubles: float64 read in place,
// anything else by the interpreter's float().
void read_doubles(PyObject* values, size_t n, double* out) {
    if (PyObject_CheckBuffer(values)) {
        View v(values, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
        if (v.holds(n, sizeof(double), "d")) {
            std::memcpy(out, v.data(), n * sizeof(double));
            return;
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] = to_double(item_at(values, static_cast<Py_ssize_t>(i)));
}

// The first n values of a result array as truth values: numpy booleans read
// in place, anything else by its truth.
void read_truths(PyObject* values, size_t n, char* out) {
    if (PyObject_CheckBuffer(values)) {
        View v(values, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
        if (v.holds(n, 1, "?")) {
            const unsigned char* b = static_cast<const unsigned char*>(v.data());
            for (size_t i = 0; i < n; ++i) out[i] = b[i] != 0;
            return;
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] = truth(item_at(values, static_cast<Py_ssize_t>(i)));
}

Ref as_list(Ref values) { return call_method(values, ORB_STR("tolist"), {}); }

// polygon.exterior, and polygon.interiors in order.
void read_rings(PyObject* polygon, Ref& exterior, std::vector<Ref>& interiors) {
    exterior = getattr(polygon, "exterior");
    Ref list = Ref::steal(PySequence_List(getattr(polygon, "interiors")));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.get()); ++i)
        interiors.push_back(Ref::borrow(PyList_GET_ITEM(list.get(), i)));
}

// The sign and bound of a measured cell: distance * 1 or * -1 (a centre on
// the outline gives -0.0), then the farthest any point of the cell can lie.
void finish(Cell& c, bool inside, double distance) {
    constexpr double kSqrt2 = 1.4142135623730951;
    c.inside = inside;
    c.distance = inside ? distance : distance * -1.0;
    c.max_distance = c.distance + c.h * kSqrt2;
}

}  // namespace

void swallow_error() {
    if (!PyErr_ExceptionMatches(PyExc_Exception)) throw PyError{};
    PyErr_Clear();
}

void check_interrupt() {
    if (PyErr_CheckSignals() < 0) throw PyError{};
}

// --- the module's functions, as the host holds them ---------------------------

struct CellMeasure::Host {
    Ref polygon;
    Ref points, contains, distance;  // shapely.points, .contains, .distance
    Ref exterior;                    // polygon.exterior
    std::vector<Ref> interiors;      // polygon.interiors, in order

    Host(PyObject* shapely, PyObject* shape) : polygon(Ref::borrow(shape)) {
        points = getattr(shapely, "points");
        contains = getattr(shapely, "contains");
        distance = getattr(shapely, "distance");
        read_rings(shape, exterior, interiors);
    }

    Ref contains_of(PyObject* points_or_point) const {
        return call(contains, {}, {{"a", polygon.get()}, {"b", points_or_point}});
    }

    void measure(Cell* cells, size_t count) {
        const Py_ssize_t n = static_cast<Py_ssize_t>(count);
        Ref centres = Ref::steal(PyList_New(n));
        for (Py_ssize_t i = 0; i < n; ++i)
            PyList_SET_ITEM(centres.get(), i,
                            Ref::steal(Py_BuildValue("[dd]", cells[i].x, cells[i].y)).release());
        Ref pts = call(points, {}, {{"coords", centres.get()}});

        // When the whole batch fails, each centre is asked alone so that
        // only the failing ones count as inside.
        std::vector<char> inside(count, 1);
        Ref all;
        try {
            all = contains_of(pts);
        } catch (const PyError&) {
            swallow_error();
        }
        if (all) {
            Ref verdicts = as_list(all);
            for (Py_ssize_t i = 0; i < n; ++i) inside[i] = truth(item_at(verdicts, i));
        } else {
            for (Py_ssize_t i = 0; i < n; ++i) {
                try {
                    inside[i] = truth(contains_of(item_at(pts, i)));
                } catch (const PyError&) {
                    swallow_error();
                }
            }
        }

        std::vector<double> d(count);
        Ref to_exterior = as_list(call(distance, {}, {{"a", pts.get()}, {"b", exterior.get()}}));
        for (Py_ssize_t i = 0; i < n; ++i) d[i] = to_double(item_at(to_exterior, i));
        for (const Ref& ring : interiors) {
            Ref to_ring = as_list(call(distance, {}, {{"a", pts.get()}, {"b", ring.get()}}));
            for (Py_ssize_t i = 0; i < n; ++i) {
                const double di = to_double(item_at(to_ring, i));
                if (di < d[i]) d[i] = di;
            }
        }
        for (size_t i = 0; i < count; ++i) finish(cells[i], inside[i] != 0, d[i]);
    }
};

// --- shapely's compiled functions ----------------------------------------------

struct CellMeasure::Compiled {
    Ref shapely;
    Ref polygon;
    // The compiled functions (borrowed: the shortcuts keep them for the
    // life of the process).
    PyObject* points;
    PyObject* contains;
    PyObject* distance;
    bool points_take_nan_rule = false;  // shapely 2.1's points(coords, handle_nan)
    Ref allow;                          // its "allow"
    Ref numpy;

    // The centres of a block, written in place: float64 (capacity, 2).
    Ref coords;
    size_t coords_capacity = 0;

    size_t rounds = 0;  // calls of measure so far

    // The polygon's size, known when shapely's counting functions are its
    // own; without it neither the index nor the prepared test is made.
    bool sized = false;
    size_t vertices = 0, rings = 0;

    // Containment: the plain test until its cost passes that of preparing.
    bool prepare_decided = false;
    double containment_spent = 0.0;
    size_t shell_vertices = 0;  // the exterior ring's, once asked

    // Distances: ring by ring until their cost passes that of the index.
    bool rings_read = false;
    Ref exterior;
    std::vector<Ref> interiors;
    bool index_decided = false;
    double distance_spent = 0.0;
    Ref chunks;                    // the index's chunks as shapely lines, in its order; set
                                   // once the distances go through the index

    // The outline as read for the prepared test and the index: every ring's
    // vertices, exterior first (x0, y0, x1, y1, ...), and each ring's count;
    // from the dict the polygon was made of when it told them.
    PlainOutline plain;
    bool outline_read = false, outline_ok = false;
    std::vector<double> outline;
    std::vector<size_t> ring_sizes;
    std::unique_ptr<OutlineIndex> index;  // made of them when first wanted
    // Containment counted here, made when the polygon would be prepared;
    // shapely answers only the centres it leaves untold.
    std::unique_ptr<RingCrossings> crossings;
    std::vector<int64_t> untold;
    Ref untold_positions;
    size_t untold_capacity = 0;
    Ref pair_points, pair_chunks;  // int64: the (centre, chunk) pairs of a block
    size_t pair_capacity = 0;

    // Scratch of a block.
    std::vector<char> inside;
    std::vector<double> distances, measured;
    std::vector<uint32_t> found;
    std::vector<int64_t> pairs_p, pairs_c;
    std::vector<size_t> ends;

    Compiled(PyObject* shapely_module, PyObject* shape, PyObject* points_fn, PyObject* contains_fn,
             PyObject* distance_fn, PlainOutline outline)
        : shapely(Ref::borrow(shapely_module)), polygon(Ref::borrow(shape)), points(points_fn),
          contains(contains_fn), distance(distance_fn), plain(std::move(outline)) {
        points_take_nan_rule = points_inputs(points) == 2;
        allow = integer(0);
        numpy = Ref::steal(PyImport_ImportModule("numpy"));
        PyObject* count = original(kCoordinateCount);
        PyObject* holes = original(kInteriorRings);
        if (count && holes) {
            vertices = as_size(call(count, {shape}));
            rings = 1 + as_size(call(holes, {shape}));
            sized = true;
        }
    }

    // How many inputs the compiled points function takes: 1 (shapely 2.0),
    // 2 (2.1, with the rule for non-finite coordinates), 0 when unknown.
    static Py_ssize_t points_inputs(PyObject* fn) {
        Ref nin = Ref::steal_or_null(PyObject_GetAttrString(fn, "nin"));
        const Py_ssize_t n = nin ? PyNumber_AsSsize_t(nin, nullptr) : 0;
        if (PyErr_Occurred()) swallow_error();
        return n == 1 || n == 2 ? n : 0;
    }

    static size_t as_size(PyObject* value) {
        const Py_ssize_t n = PyNumber_AsSsize_t(value, nullptr);
        check_error();
        return n < 0 ? 0 : static_cast<size_t>(n);
    }

    // The compiled function behind shapely.<name> as read now, or null when
    // the host replaced it.
    PyObject* original(const Shortcut& s) {
        Ref current = Ref::steal_or_null(PyObject_GetAttr(shapely, s.key()));
        if (!current) {
            swallow_error();
            return nullptr;
        }
        return s.is_wrapper(current) ? s.target() : nullptr;
    }

    // numpy.empty(shape, dtype=dtype)
    Ref empty(PyObject* shape, const char* dtype) {
        return call(getattr(numpy, "empty"), {shape}, {{"dtype", text(dtype).get()}});
    }
    Ref empty(size_t n, const char* dtype) { return empty(integer(static_cast<long long>(n)), dtype); }
    Ref empty_pairs(size_t n) {
        Ref shape = Ref::steal(Py_BuildValue("(nn)", static_cast<Py_ssize_t>(n), Py_ssize_t{2}));
        return empty(shape, "float64");
    }

    void measure(Cell* cells, size_t n) {
        for (size_t start = 0; start < n; start += kBlock)
            measure_block(cells + start, std::min(kBlock, n - start));
        ++rounds;
    }

    void measure_block(Cell* cells, size_t n) {
        if (n > coords_capacity) {
            coords_capacity = std::min(kBlock, std::max(n, 2 * coords_capacity));
            coords = empty_pairs(coords_capacity);
        }
        {
            View v(coords, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            if (!v.holds(2 * coords_capacity, sizeof(double), "d")) raise(PyExc_TypeError, "float64");
            double* xy = static_cast<double*>(v.data());
            for (size_t i = 0; i < n; ++i) {
                xy[2 * i] = cells[i].x;
                xy[2 * i + 1] = cells[i].y;
            }
        }
        Ref centres = head(coords, n);
        Ref pts = points_take_nan_rule ? call(points, {centres, allow}) : call(points, {centres});

        // The seeds, the first round, tell nothing of how long the search
        // will be (a small polygon in degrees measures a grid cell or two
        // after them and ends), while their distances ring by ring may
        // already cost more than the index (a polygon of a thousand holes).
        if (rounds > 0) plan_containment(n);
        contain(cells, pts, n);
        plan_distances(n);
        distances.resize(n);
        if (!chunks || !distances_by_index(cells, pts, n)) distances_by_ring(pts, n);
        for (size_t i = 0; i < n; ++i) finish(cells[i], inside[i] != 0, distances[i]);
    }

    // Containment, where an error is swallowed and the centre counts as
    // inside: shapely may refuse to relate a point to an invalid polygon
    // while its distances are still sound.  When the whole batch fails, each
    // centre is asked alone so that only the failing ones count as inside.
    void contain(const Cell* cells, PyObject* pts, size_t n) {
        if (crossings) {
            inside.assign(n, 1);
            untold.clear();
            for (size_t i = 0; i < n; ++i) {
                if (i % kInterruptCells == kInterruptCells - 1) check_interrupt();
                const RingCrossings::Verdict v = crossings->contains(cells[i].x, cells[i].y);
                if (v == RingCrossings::kUntold)
                    untold.push_back(static_cast<int64_t>(i));
                else
                    inside[i] = v == RingCrossings::kInside;
            }
            if (!untold.empty()) contain_untold(pts);
            return;
        }
        inside.assign(n, 1);
        contain_by_shapely(pts, n, inside.data());
    }

    // The centres the count left untold, by shapely, as contain_by_shapely
    // answers them.
    void contain_untold(PyObject* pts) {
        const size_t k = untold.size();
        if (k > untold_capacity) {
            untold_capacity = std::max(k, 2 * untold_capacity);
            untold_positions = empty(untold_capacity, "int64");
        }
        {
            View v(untold_positions, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            if (!v.holds(untold_capacity, sizeof(int64_t), "lq")) raise(PyExc_TypeError, "int64");
            std::memcpy(v.data(), untold.data(), k * sizeof(int64_t));
        }
        Ref some = call_method(pts, ORB_STR("take"), {head(untold_positions, k)});
        std::vector<char> verdicts(k, 1);
        contain_by_shapely(some, k, verdicts.data());
        for (size_t j = 0; j < k; ++j) inside[static_cast<size_t>(untold[j])] = verdicts[j];
    }

    // shapely's containment test of n centres into out[0, n).
    void contain_by_shapely(PyObject* pts, size_t n, char* out) {
        Ref all;
        try {
            all = call(contains, {polygon, pts});
        } catch (const PyError&) {
            swallow_error();
        }
        if (all) {
            read_truths(all, n, out);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            try {
                out[i] = truth(call(contains, {polygon, item_at(pts, static_cast<Py_ssize_t>(i))}));
            } catch (const PyError&) {
                swallow_error();
            }
        }
    }

    // Prepares the polygon, if its coordinates lie where the two tests are
    // exact and it has no holes or holes proven inside the shell and apart,
    // once the plain test has cost enough (kRepaid).
    void plan_containment(size_t n) {
        if (prepare_decided || !sized) return;
        const double shell = static_cast<double>(shell_size());
        const double extra = n * (kRelatePointCost + shell * kRelateVertexCost +
                                  (rings - 1) * kRelateRingCost - kPreparedPointCost);
        if (containment_spent + extra <= kRepaid * preparing_cost()) {
            containment_spent += extra;
            return;
        }
        prepare_decided = true;
        // A single ring prepared keeps the prepared test: its index of the
        // edges by height costs no more than the count along the ray (a comb
        // of 40 teeth, cut 10 times, by a fifth less).
        if (!prepare_if_proven() || rings > 1) make_crossings();
    }

    // The containment count over the rings, from the outline as read.
    void make_crossings() {
        try {
            if (!read_outline()) return;
            auto made = std::make_unique<RingCrossings>(outline.data(), ring_sizes);
            if (made->usable()) crossings = std::move(made);
        } catch (const PyError&) {
            swallow_error();
        }
    }

    // Prepares the polygon when the prepared test gives the plain one's
    // verdicts: shapely answers the centres the count leaves untold.
    // Whether it was prepared.
    bool prepare_if_proven() {
        PyObject* prepare = original(kPrepare);
        if (!prepare) return false;
        try {
            // With one ring, and no vertices from the dict, its coordinates
            // in one call are all the test needs; with holes the proof reads
            // the outline ring by ring.
            if (rings == 1 && !outline_read && plain.ring_sizes.empty()) {
                Ref coordinates_now = getattr(shapely, "get_coordinates");
                if (!kCoordinates.is_wrapper(coordinates_now)) return false;
                Ref xy = call(coordinates_now, {}, {{"geometry", polygon.get()}});
                View v(xy, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
                if (!v.holds(2 * vertices, sizeof(double), "d")) return false;
                const double* from = static_cast<const double*>(v.data());
                if (!orientation_exact(from, 2 * vertices) || folded_box(from, vertices)) return false;
            } else {
                if (!read_outline() || !orientation_exact(outline.data(), 2 * vertices)) return false;
                if (rings > 1) {
                    const OutlineIndex* made = outline_index();
                    if (!made || !holes_inside_and_apart(*made, ring_sizes, check_interrupt)) return false;
                } else if (folded_box(outline.data(), vertices)) {
                    return false;
                }
            }
            call(prepare, {polygon});
            return true;
        } catch (const PyError&) {
            swallow_error();
            return false;
        }
    }

    // The exterior ring's vertex count, which the plain test walks for every
    // centre (a long coast round a few small lakes walks far more than the
    // average ring); the average when shapely's functions are not its own.
    size_t shell_size() {
        if (shell_vertices == 0) {
            shell_vertices = std::max<size_t>(1, vertices / rings);
            PyObject* exterior_of = original(kExteriorRing);
            PyObject* count_of = original(kCoordinateCount);
            if (rings == 1) {
                shell_vertices = vertices;
            } else if (exterior_of && count_of) {
                try {
                    shell_vertices = as_size(call(count_of, {call(exterior_of, {polygon})}));
                } catch (const PyError&) {
                    swallow_error();
                }
            }
        }
        return shell_vertices;
    }

    // What preparing costs: reading the outline, and for a polygon with
    // holes its rings (unless the dict told them) and the proof of their
    // layout.  The index the proof reads is not counted: beside the fixed
    // part it costs little on a small polygon, and on a large one the
    // distances soon make it anyway.
    double preparing_cost() const {
        double cost = kPrepareCost + vertices * kPrepareVertexCost;
        if (rings > 1) {
            cost += kLayoutCost + vertices * kLayoutVertexCost + (rings - 1) * kLayoutRingCost;
            if (!outline_read && plain.ring_sizes.empty()) cost += kOutlineReadCost;
        }
        return cost;
    }

    // Builds the index once the rings have cost enough (kRepaid).
    void plan_distances(size_t n) {
        if (index_decided || !sized) return;
        const double by_ring = (rings_read ? 0.0 : rings * kRingReadCost) + rings * kCallCost +
                               n * (rings * kRingPointCost + vertices * kVertexCost);
        const double by_index = 3 * kCallCost + n * kIndexPointCost;
        const double making = vertices * kIndexVertexCost + 10 * kCallCost;
        if (distance_spent + by_ring - by_index <= kRepaid * making) {
            distance_spent += by_ring - by_index;
            return;
        }
        index_decided = true;
        try {
            make_chunks();
        } catch (const PyError&) {
            swallow_error();
            chunks = Ref();
        }
    }

    // The polygon's vertices (the exterior ring's, then each hole's) and each
    // ring's count, once: the dict's when it told them, else read from the
    // polygon as get_coordinates lists them.  False when shapely's functions
    // for it are not its own or give something else.
    bool read_outline() {
        if (outline_read) return outline_ok;
        outline_read = true;
        size_t told = 0;
        for (size_t m : plain.ring_sizes) told += m;
        if (plain.ring_sizes.size() == rings && told == vertices && plain.xy.size() == 2 * told) {
            outline = std::move(plain.xy);
            ring_sizes = std::move(plain.ring_sizes);
            return outline_ok = true;
        }
        PyObject* exterior_of = original(kExteriorRing);
        PyObject* interior_of = original(kInteriorRing);
        PyObject* count_of = original(kCoordinateCount);
        Ref coordinates_now = getattr(shapely, "get_coordinates");
        if (!exterior_of || !interior_of || !count_of || !kCoordinates.is_wrapper(coordinates_now))
            return false;

        std::vector<size_t> sizes(rings);
        sizes[0] = as_size(call(count_of, {call(exterior_of, {polygon})}));
        if (rings > 1) {
            Ref positions = call(getattr(numpy, "arange"), {integer(static_cast<long long>(rings - 1))},
                                 {{"dtype", text("intc").get()}});
            Ref counts = call(count_of, {call(interior_of, {polygon, positions})});
            View v(counts, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
            if (!v.holds(rings - 1, sizeof(int), "i")) return false;
            const int* c = static_cast<const int*>(v.data());
            for (size_t r = 1; r < rings; ++r) sizes[r] = c[r - 1] < 0 ? 0 : static_cast<size_t>(c[r - 1]);
        }
        size_t total = 0;
        for (size_t m : sizes) total += m;
        if (total != vertices) return false;
        Ref xy = call(coordinates_now, {}, {{"geometry", polygon.get()}});
        View v(xy, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
        if (!v.holds(2 * total, sizeof(double), "d")) return false;
        const double* from = static_cast<const double*>(v.data());
        outline.assign(from, from + 2 * total);
        ring_sizes = std::move(sizes);
        return outline_ok = true;
    }

    // The index of the outline, made once; null when the outline cannot be
    // read or the index does not hold for its coordinates.
    const OutlineIndex* outline_index() {
        if (!index) {
            if (!read_outline()) return nullptr;
            index = std::make_unique<OutlineIndex>(outline.data(), ring_sizes);
        }
        return index->usable() ? index.get() : nullptr;
    }

    // The index's chunks as shapely lines of the very same vertices, for the
    // distances.
    void make_chunks() {
        Ref lines_now = getattr(shapely, "linestrings");
        if (!kLineStrings.is_wrapper(lines_now)) return;
        const OutlineIndex* built = outline_index();
        if (!built) return;
        const size_t count = built->chunk_count();
        size_t chunk_vertices = 0;
        for (size_t c = 0; c < count; ++c) chunk_vertices += built->last_vertex(c) - built->first_vertex(c) + 1;
        Ref line_xy = empty_pairs(chunk_vertices);
        Ref line_of = empty(chunk_vertices, "int64");
        {
            View out(line_xy, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            View ids(line_of, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            if (!out.holds(2 * chunk_vertices, sizeof(double), "d") ||
                !ids.holds(chunk_vertices, sizeof(int64_t), "lq"))
                return;
            const double* from = built->vertices();
            double* to = static_cast<double*>(out.data());
            int64_t* id = static_cast<int64_t*>(ids.data());
            size_t k = 0;
            for (size_t c = 0; c < count; ++c) {
                for (size_t v = built->first_vertex(c); v <= built->last_vertex(c); ++v, ++k) {
                    to[2 * k] = from[2 * v];
                    to[2 * k + 1] = from[2 * v + 1];
                    id[k] = static_cast<int64_t>(c);
                }
            }
        }
        Ref lines = call(lines_now, {}, {{"coords", line_xy.get()}, {"indices", line_of.get()}});
        if (PyObject_Length(lines) != static_cast<Py_ssize_t>(count)) {
            check_error();
            return;
        }
        chunks = lines;
    }

    // The distances of a block through the index; false (nothing measured)
    // when the index names no chunk for a centre (one beyond its range).
    bool distances_by_index(const Cell* cells, PyObject* pts, size_t n) {
        pairs_p.clear();
        pairs_c.clear();
        ends.resize(n);
        int32_t near = -1;
        for (size_t i = 0; i < n; ++i) {
            if (i % kInterruptCells == kInterruptCells - 1) check_interrupt();
            found.clear();
            near = index->candidates(cells[i].x, cells[i].y, near, found);
            if (found.empty()) return false;
            for (uint32_t c : found) {
                pairs_p.push_back(static_cast<int64_t>(i));
                pairs_c.push_back(c);
            }
            ends[i] = pairs_p.size();
        }
        const size_t k = pairs_p.size();
        if (k > pair_capacity) {
            pair_capacity = std::max(k, 2 * pair_capacity);
            pair_points = empty(pair_capacity, "int64");
            pair_chunks = empty(pair_capacity, "int64");
        }
        {
            View vp(pair_points, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            View vc(pair_chunks, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT | PyBUF_WRITABLE);
            if (!vp.holds(pair_capacity, sizeof(int64_t), "lq") ||
                !vc.holds(pair_capacity, sizeof(int64_t), "lq"))
                return false;
            std::memcpy(vp.data(), pairs_p.data(), k * sizeof(int64_t));
            std::memcpy(vc.data(), pairs_c.data(), k * sizeof(int64_t));
        }
        Ref a = call_method(pts, ORB_STR("take"), {head(pair_points, k)});
        Ref b = call_method(chunks, ORB_STR("take"), {head(pair_chunks, k)});
        measured.resize(k);
        read_doubles(call(distance, {a, b}), k, measured.data());
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            double d = std::numeric_limits<double>::infinity();
            for (; j < ends[i]; ++j)
                if (measured[j] < d) d = measured[j];
            distances[i] = d;
        }
        return true;
    }

    // The distance to the exterior ring, then to each hole taken when
    // strictly nearer.
    void distances_by_ring(PyObject* pts, size_t n) {
        if (!rings_read) {
            read_rings(polygon, exterior, interiors);
            rings_read = true;
        }
        read_doubles(call(distance, {pts, exterior}), n, distances.data());
        measured.resize(n);
        for (const Ref& ring : interiors) {
            read_doubles(call(distance, {pts, ring}), n, measured.data());
            for (size_t i = 0; i < n; ++i)
                if (measured[i] < distances[i]) distances[i] = measured[i];
        }
    }
};

// --- choosing ---------------------------------------------------------------------

CellMeasure::CellMeasure(PyObject* shapely, PyObject* polygon, PlainOutline outline) {
    Ref points = getattr(shapely, "points");
    Ref contains = getattr(shapely, "contains");
    Ref distance = getattr(shapely, "distance");
    if (plain_geometry(polygon) && kPoints.is_wrapper(points) && kContains.is_wrapper(contains) &&
        kDistance.is_wrapper(distance) && Compiled::points_inputs(kPoints.target()) != 0)
        compiled_ = std::make_unique<Compiled>(shapely, polygon, kPoints.target(), kContains.target(),
                                               kDistance.target(), std::move(outline));
    else
        host_ = std::make_unique<Host>(shapely, polygon);
}

CellMeasure::~CellMeasure() = default;

void CellMeasure::measure(Cell* cells, size_t n) {
    if (n == 0) return;
    if (compiled_)
        compiled_->measure(cells, n);
    else
        host_->measure(cells, n);
}

bool CellMeasure::compiled() const noexcept { return compiled_ != nullptr; }

}  // namespace orb::topology
