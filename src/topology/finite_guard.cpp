// Guards in front of the GEOS calls that crash or never return when a
// coordinate is not finite (GEOS 3.13, as shapely 2.1 ships it).
//
// A coordinate is valid for GEOS when x and y are both finite.  The checks
// below follow what GEOS does with the parts of a geometry, in its order,
// so that a call GEOS would have answered, or refused with an exception of
// its own, still reaches it:
//
// - buffer drops the invalid and repeated vertices of each line and ring.
//   A line left with none is buffered as a point at its first vertex, which
//   is read from the empty sequence (a round or square cap).  Holes go the
//   same way unless an outward buffer has eroded them first, a polygon
//   whose shell an inward buffer erodes is skipped, and a shell left with
//   no vertex is GEOS's own exception, which ends the call.
// - the prepared nearest points split each line and ring into runs of at
//   most seven vertices, index the runs whose box holds a number, and take
//   the nearest pair of runs.  A pair of lines where no segment pair gave a
//   distance (every segment of one run has an end that is not finite) has
//   an infinite distance and no location, which GEOS reads all the same; it
//   can be taken only when no pair has a finite distance, that is when one
//   geometry has neither a run with a segment of valid ends nor a valid
//   point.  Ends beyond 2^510 overflow into the same NaN distances and
//   count as not finite there.
// - clip_by_rect with a NaN side may loop round a polygon for ever, one
//   with an infinite vertex or one of finite coordinates crossing that
//   side: a polygon with a NaN side is refused.
#include "topology/finite_guard.h"

#include "topology/buffer_view.h"
#include "topology/pyobjects.h"
#include "topology/shapely_calls.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orb::topology {

namespace {

// GEOS runs of the prepared nearest points: a run starts every 6 vertices
// and holds 7, the last run taking a single vertex left over.
constexpr size_t kRunStep = 6;

using View = BufferView;

// Whether `v` holds pairs of doubles.
bool pairs_of_doubles(const View& v) {
    return v.holds(v.bytes() / sizeof(double), sizeof(double), "d") && v.bytes() % (2 * sizeof(double)) == 0;
}

// x and y of every vertex of `geometry`, as shapely.get_coordinates lists
// them; false when the answer is not an array of pairs of doubles.
bool read_xy(PyObject* geometry, std::vector<double>& xy) {
    Ref coordinates = call(shapely_fn(ORB_STR("get_coordinates")), {geometry});
    if (!PyObject_CheckBuffer(coordinates.get())) return false;
    View v(coordinates, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
    if (!pairs_of_doubles(v)) return false;
    const double* from = static_cast<const double*>(v.data());
    xy.assign(from, from + v.bytes() / sizeof(double));
    return true;
}

bool valid(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// Coordinates whose differences, their squares and products stay finite:
// below 2^510 in magnitude, differences stay below 2^511 and the sum of two
// squares below 2^1023.  From 2^510 on a segment's length can overflow,
// and GEOS's distances turn NaN as they do for an infinite vertex (a line
// from (1e300, 500) to (500, 0) crashes the nearest points as one from
// (inf, 500) does).
const double kLargestSafe = std::ldexp(1.0, 510);

bool safe(const double* p) { return std::fabs(p[0]) < kLargestSafe && std::fabs(p[1]) < kLargestSafe; }

// Whether some coordinate of `geometry` is not finite, or, with `huge`,
// not below kLargestSafe: one pass over an array of its coordinates, the
// whole cost of the guards on other input.
bool any_invalid(PyObject* geometry, bool huge = false) {
    if (geometry == Py_None) return false;
    Ref coordinates = call(shapely_fn(ORB_STR("get_coordinates")), {geometry});
    if (!PyObject_CheckBuffer(coordinates.get())) return false;
    View v(coordinates, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT);
    if (!pairs_of_doubles(v)) return false;
    // The biased exponents of the values, compared as integers, so that the
    // loop runs many values to an instruction: 0x7ff is NaN or an infinity,
    // and above 1023 + 509 a magnitude of 2^510 or more.
    const size_t n = v.bytes() / sizeof(double);
    const double* values = static_cast<const double*>(v.data());
    const uint64_t limit = huge ? 1023 + 509 : 0x7fe;
    uint64_t largest = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        const uint64_t exponent = (bits >> 52) & 0x7ff;
        largest = exponent > largest ? exponent : largest;
    }
    return largest > limit;
}

bool type_is(PyObject* type, const char* name) {
    return PyUnicode_Check(type) && PyUnicode_CompareWithASCIIString(type, name) == 0;
}

// One line or ring: its vertices and its place.
struct Sequence {
    std::vector<double> xy;
    size_t size() const { return xy.size() / 2; }
    const double* at(size_t i) const { return &xy[2 * i]; }
};

// Calls line(Sequence) for each line and polygon(shell, holes) for each
// polygon of `geometry`, parts in order, and point(Sequence) for each point
// when given; a visitor that returns true stops the walk.  False when a
// part cannot be read.
template <class Line, class Polygon, class Point = Line>
bool walk(PyObject* geometry, Line& line, Polygon& polygon, bool& stop, Point* point = nullptr) {
    Ref type = getattr(geometry, "geom_type");
    if (type_is(type, "Point")) {
        if (!point) return true;
        Sequence s;
        if (!read_xy(geometry, s.xy)) return false;
        stop = (*point)(s);
        return true;
    }
    if (type_is(type, "LineString") || type_is(type, "LinearRing")) {
        Sequence s;
        if (!read_xy(geometry, s.xy)) return false;
        stop = line(s);
        return true;
    }
    if (type_is(type, "Polygon")) {
        Sequence shell;
        if (!read_xy(getattr(geometry, "exterior"), shell.xy)) return false;
        std::vector<Sequence> holes;
        Ref interiors = Ref::steal(PySequence_List(getattr(geometry, "interiors")));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(interiors.get()); ++i) {
            holes.emplace_back();
            if (!read_xy(PyList_GET_ITEM(interiors.get(), i), holes.back().xy)) return false;
        }
        stop = polygon(shell, holes);
        return true;
    }
    if (type_is(type, "MultiPoint") || type_is(type, "MultiLineString") ||
        type_is(type, "MultiPolygon") || type_is(type, "GeometryCollection")) {
        Ref parts = Ref::steal(PySequence_List(getattr(geometry, "geoms")));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(parts.get()) && !stop; ++i) {
            if (!walk(PyList_GET_ITEM(parts.get(), i), line, polygon, stop, point)) return false;
        }
    }
    return true;
}

// The vertices GEOS keeps for a buffer: valid ones, none equal to the one
// kept before it.
size_t kept_for_buffer(const Sequence& s) {
    size_t kept = 0;
    const double* last = nullptr;
    for (size_t i = 0; i < s.size(); ++i) {
        const double* p = s.at(i);
        if (!valid(p)) continue;
        if (last && last[0] == p[0] && last[1] == p[1]) continue;
        last = p;
        ++kept;
    }
    return kept;
}

double distance(const double* p, const double* q) {
    const double dx = p[0] - q[0];
    const double dy = p[1] - q[1];
    return std::sqrt(dx * dx + dy * dy);
}

// GEOS's distance from p to the segment ab.
double point_to_segment(const double* p, const double* a, const double* b) {
    if (a[0] == b[0] && a[1] == b[1]) return distance(p, a);
    const double len2 = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]);
    const double r = ((p[0] - a[0]) * (b[0] - a[0]) + (p[1] - a[1]) * (b[1] - a[1])) / len2;
    if (r <= 0.0) return distance(p, a);
    if (r >= 1.0) return distance(p, b);
    const double s = ((a[1] - p[1]) * (b[0] - a[0]) - (a[0] - p[0]) * (b[1] - a[1])) / len2;
    return std::fabs(s) * std::sqrt(len2);
}

// GEOS's test that a buffer of `d` leaves nothing of a ring: too few
// vertices, a triangle whose in-circle the buffer covers, or a box whose
// narrower side is less than twice the distance (a box of GEOS's own, which
// starts afresh at each vertex while its largest x is NaN).
bool ring_eroded(const Sequence& s, bool hole, double d) {
    const size_t n = s.size();
    if (n < 4) return true;
    if (n == 4) {
        const double *p0 = s.at(0), *p1 = s.at(1), *p2 = s.at(2);
        const double len0 = distance(p1, p2), len1 = distance(p0, p2), len2 = distance(p0, p1);
        const double circum = len0 + len1 + len2;
        const double centre[2] = {(len0 * p0[0] + len1 * p1[0] + len2 * p2[0]) / circum,
                                  (len0 * p0[1] + len1 * p1[1] + len2 * p2[1]) / circum};
        return point_to_segment(centre, p0, p1) < std::fabs(d);
    }
    if ((hole && d > 0) || (!hole && d < 0)) {
        double minx = NAN, maxx = NAN, miny = NAN, maxy = NAN;
        for (size_t i = 0; i < n; ++i) {
            const double x = s.at(i)[0], y = s.at(i)[1];
            if (std::isnan(maxx)) {
                minx = maxx = x;
                miny = maxy = y;
            } else {
                if (x < minx) minx = x;
                if (x > maxx) maxx = x;
                if (y < miny) miny = y;
                if (y > maxy) maxy = y;
            }
        }
        const bool null_box = std::isnan(maxx);
        const double width = null_box ? 0 : maxx - minx;
        const double height = null_box ? 0 : maxy - miny;
        const double narrower = width < height ? width : height;
        if (2 * std::fabs(d) > narrower) return true;
    }
    return false;
}

// What the nearest-point search can meet in one geometry: a run of a line
// GEOS indexes; such a run that has no segment of two safe, distinct ends
// (dead: its distance to any run may be NaN or infinite, and then it finds
// no location); and something that has a finite distance to the other
// geometry's like (a live run, a safe point).
struct Runs {
    bool indexed = false;
    bool dead = false;
    bool live = false;
};

void scan_runs(const Sequence& s, Runs& runs) {
    const size_t n = s.size();
    if (n == 1 && safe(s.at(0))) runs.live = true;
    if (n < 2) return;  // a point is a run of its own, measured without segments
    for (size_t i = 0; i <= n - 1; i += kRunStep) {
        size_t end = i + kRunStep + 1;
        if (end >= n - 1) end = n;
        double maxx = NAN;
        bool live = false;
        for (size_t k = i; k < end; ++k) {
            const double x = s.at(k)[0];
            if (std::isnan(maxx) || x > maxx) maxx = x;
            if (k + 1 < end) {
                const double *p = s.at(k), *q = s.at(k + 1);
                if (safe(p) && safe(q) && !(p[0] == q[0] && p[1] == q[1])) live = true;
            }
        }
        if (std::isnan(maxx)) continue;  // a run whose box is null is not indexed
        runs.indexed = true;
        if (live) runs.live = true;
        else runs.dead = true;
    }
}

bool scan_geometry(PyObject* geometry, Runs& runs) {
    if (geometry == Py_None) return true;
    auto line = [&](const Sequence& s) {
        scan_runs(s, runs);
        return false;
    };
    auto point = [&](const Sequence& s) {
        scan_runs(s, runs);
        return false;
    };
    auto polygon = [&](const Sequence& shell, const std::vector<Sequence>& holes) {
        scan_runs(shell, runs);
        for (const Sequence& h : holes) scan_runs(h, runs);
        return false;
    };
    bool stop = false;
    return walk(geometry, line, polygon, stop, &point);
}

}  // namespace

[[noreturn]] void refuse_geometry() { raise(PyExc_Exception, "Invalid [geometry] parameter."); }

BufferRisk buffer_at_risk(PyObject* geometry, double d, PyObject* single_sided) {
    // A buffer of 0, of NaN or of an infinite distance builds no curve.
    if (geometry == Py_None || d == 0 || !std::isfinite(d)) return BufferRisk::None;
    if (!any_invalid(geometry)) return BufferRisk::None;
    BufferRisk risk = BufferRisk::None;
    auto line = [&](const Sequence& s) {
        // A line of no width (an inward buffer on both sides) has no curve.
        if (s.size() == 0 || (d < 0 && !truth(single_sided))) return false;
        const size_t kept = kept_for_buffer(s);
        if (kept == 0) {
            risk = BufferRisk::ReadsPoint;
        } else if (d < 0 && kept >= 2 && std::isnan(s.at(0)[0])) {
            // A one-sided buffer on the right of a line whose first x is
            // NaN and that keeps a segment crashes GEOS whatever the cap
            // (found by the sweep of the tests; a NaN elsewhere, or an
            // infinity, it refuses itself).
            risk = BufferRisk::Always;
        }
        return risk != BufferRisk::None;
    };
    auto polygon = [&](const Sequence& shell, const std::vector<Sequence>& holes) {
        if (shell.size() == 0) return false;
        if (d < 0 && ring_eroded(shell, false, d)) return false;
        const size_t kept = kept_for_buffer(shell);
        if (kept == 0) return true;  // GEOS refuses the shell: the call ends there
        if (d <= 0 && kept < 3) return false;
        for (const Sequence& h : holes) {
            if (d > 0 && ring_eroded(h, true, d)) continue;
            if (h.size() > 0 && kept_for_buffer(h) == 0) {
                risk = BufferRisk::ReadsPoint;
                return true;
            }
        }
        return false;
    };
    bool stop = false;
    if (!walk(geometry, line, polygon, stop)) return BufferRisk::None;
    return risk;
}

void guard_nearest(PyObject* a, PyObject* b) {
    if (a == Py_None || b == Py_None) return;
    if (!any_invalid(a, true) && !any_invalid(b, true)) return;
    Runs ra, rb;
    if (!scan_geometry(a, ra) || !scan_geometry(b, rb)) return;
    // A live pair has a finite distance and ends the search before any
    // dead run is taken.
    if (ra.live && rb.live) return;
    if ((ra.dead && rb.indexed) || (rb.dead && ra.indexed)) refuse_geometry();
}

bool polygon_finite(PyObject* rings) {
    if (!PyList_Check(rings)) return true;
    for (Py_ssize_t r = 0; r < PyList_GET_SIZE(rings); ++r) {
        PyObject* ring = PyList_GET_ITEM(rings, r);
        if (!PyList_Check(ring)) continue;
        for (Py_ssize_t v = 0; v < PyList_GET_SIZE(ring); ++v) {
            PyObject* vertex = PyList_GET_ITEM(ring, v);
            if (!PyList_Check(vertex)) continue;
            for (Py_ssize_t k = 0; k < 2 && k < PyList_GET_SIZE(vertex); ++k) {
                PyObject* value = PyList_GET_ITEM(vertex, k);
                if (PyFloat_Check(value) && !std::isfinite(PyFloat_AS_DOUBLE(value))) return false;
            }
        }
    }
    return true;
}

void guard_clip(PyObject* geometry, const double* sides) {
    if (geometry == Py_None) return;
    if (!(std::isnan(sides[0]) || std::isnan(sides[1]) || std::isnan(sides[2]) ||
          std::isnan(sides[3])))
        return;
    // A rectangle empty on the axis it can be judged on GEOS refuses itself.
    if (sides[0] >= sides[2] || sides[1] >= sides[3]) return;
    // Round a polygon GEOS walks the rectangle's sides, which a NaN leaves
    // it no way to place: a ring with an infinite vertex, or one that
    // merely crosses the rectangle's NaN side, and it never returns.
    bool risk = false;
    auto line = [](const Sequence&) { return false; };
    auto polygon = [&](const Sequence& shell, const std::vector<Sequence>&) {
        risk = shell.size() > 0;
        return risk;
    };
    bool stop = false;
    if (walk(geometry, line, polygon, stop) && risk) refuse_geometry();
}

}  // namespace orb::topology
