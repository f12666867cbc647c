// The proof that a polygon's holes lie inside its shell and apart from one
// another.
//
// Why the label search wants it.  shapely's plain containment test locates a
// point ring by ring: inside the shell, then outside each hole, each by the
// parity of the crossings of a ray with that ring alone.  The prepared test
// counts the crossings with all the rings together.  At a point off the
// outline the two agree when the point lies inside no ring, inside the shell
// alone, or inside the shell and one hole; they part when it lies inside a
// hole and not the shell, or inside two holes.  So they agree everywhere
// when every hole's inside lies within the shell's and no two holes' insides
// meet, whatever else the polygon gets wrong; with no holes they count the
// very same crossings.
//
// What is shown.  (1) The rings meet at most at single points: each pair of
// chunks of different rings whose boxes meet is looked at, and each pair of
// their segments is shown apart by their boxes or by the signs of
// orientation tests (both ends of one strictly on one side of the other's
// line), or shown to meet only at an end of one of them (an end of both, or
// an end of one exactly on the other, its other end off that line, or a
// segment of no length on the other; two segments from one vertex along one
// line meet there only when they leave it in opposite directions).  Two rings meet at one point at most,
// and each of them passes it once, at a vertex (repeated or not) or inside
// a segment.  (2) A vertex of each hole on no other ring
// lies inside the shell and outside every other hole: by the parity of the
// crossings of a ray from it with each ring whose box holds it (a ring whose
// box does not hold the point has it outside).  The ray runs east, north,
// west or south, whichever leaves the shell's box soonest.
//
// Why that suffices.  Parity changes only across a ring, and a ring less the
// one point where it may touch another is still connected, so it lies wholly
// inside or wholly outside the other ring, as its tested vertex does.  Taken
// mod 2, the boundary of the common inside of rings a and b is the part of a
// inside b plus the part of b inside a (a point where they touch bounds
// nothing).  Two holes each outside the other: no boundary, so no common
// inside.  A hole inside the shell, with the shell outside the hole: the
// boundary is the hole alone, so the common inside is the hole's whole
// inside.  And the shell is outside a hole inside it with no test: a point
// inside a ring lies strictly within the ring's box (a ray any way leaves it
// by an odd number of crossings), so with each ring but for one shared
// point inside the other, each box would lie within the other's, every edge
// of both met only at that point: two rings shrunk to a point.
//
// Certainty.  An orientation's sign is taken from the float determinant
// when that exceeds the bound on its rounding error, Shewchuk's first-stage
// bound (3 + 16 eps) eps (|left term| + |right term|), which holds while no
// product of coordinate differences overflows or underflows (the caller's
// range), and is otherwise computed exactly, by the same determinant summed
// without rounding.  Rings that cross, overlap along an edge or meet twice,
// a hole outside the shell or inside another hole: the proof ends with
// false, and the caller keeps the plain test, which is never wrong.
//
// Cost.  Every box compared and every segment pair tested is counted; past
// kLayoutWorkPerVertex per vertex and kLayoutWorkPerHole per hole the proof
// gives up.  Only the holes' chunks look for neighbours, so a long jagged
// shell around a few small holes costs little; a hole in a long row of
// holes casts its ray across the row until the rays have cost as much as
// the chunks number, and then, unless another hole's box holds its vertex,
// through a tree of the shell alone.
#include "topology/hole_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace orb::topology {

namespace {

const double kEpsilon = std::ldexp(1.0, -53);
// Shewchuk's ccwerrboundA: the rounding error of the float determinant is
// below this times the sum of the magnitudes of its two products.
const double kOrientationBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;

// The sign of the orientation of c to the line from a to b: +1 when c lies to
// its left (counter-clockwise), -1 to its right, 0 when the float
// determinant cannot tell (on the line, or too near it).
int float_orientation(const double* a, const double* b, const double* c) {
    const double left = (b[0] - a[0]) * (c[1] - a[1]);
    const double right = (b[1] - a[1]) * (c[0] - a[0]);
    const double det = left - right;
    const double bound = kOrientationBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return 0;
}

// Error-free transformations (Shewchuk, "Adaptive precision floating-point
// arithmetic and fast robust geometric predicates", 1997): a + b = s + e and
// a * b = p + e exactly, p and s rounded, while nothing overflows or
// underflows (in the caller's range every term stays above 2^-800).
void two_sum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

void two_product(double a, double b, double& p, double& e) {
    // Veltkamp's split of each factor into two halves of 26 bits.
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    auto split = [](double v, double& hi, double& lo) {
        const double c = kSplitter * v;
        hi = c - (c - v);
        lo = v - hi;
    };
    p = a * b;
    double ahi, alo, bhi, blo;
    split(a, ahi, alo);
    split(b, bhi, blo);
    e = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
}

// The exact sign of the orientation of c to the line from a to b: each
// difference is taken as two doubles, each product of them as two more, and
// the 32 terms are summed into a nonoverlapping expansion (Shewchuk's
// grow-expansion, zeros dropped), whose largest term carries the sign.  Used
// only where the float determinant cannot tell.
int exact_orientation(const double* a, const double* b, const double* c) {
    double dx1[2], dy1[2], dx2[2], dy2[2];
    two_sum(b[0], -a[0], dx1[0], dx1[1]);
    two_sum(b[1], -a[1], dy1[0], dy1[1]);
    two_sum(c[0], -a[0], dx2[0], dx2[1]);
    two_sum(c[1], -a[1], dy2[0], dy2[1]);
    double h[33];
    int n = 0;
    auto grow = [&](double x) {
        int k = 0;
        for (int i = 0; i < n; ++i) {
            double e;
            two_sum(x, h[i], x, e);
            if (e != 0) h[k++] = e;
        }
        if (x != 0) h[k++] = x;
        n = k;
    };
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            double p, e;
            two_product(dx1[i], dy2[j], p, e);
            grow(p);
            grow(e);
            two_product(dy1[i], dx2[j], p, e);
            grow(-p);
            grow(-e);
        }
    }
    return n == 0 ? 0 : (h[n - 1] > 0 ? 1 : -1);
}

// The sign of the orientation of c to the line from a to b (+1 left, -1
// right, 0 on it), by the float determinant where that is certain, else
// exactly.
int orientation_sign(const double* a, const double* b, const double* c) {
    const int side = float_orientation(a, b, c);
    return side != 0 ? side : exact_orientation(a, b, c);
}

// Whether the segments a-b and c-d share no point, shown by their boxes or by
// both ends of one lying strictly on one side of the other's line.
bool apart(const double* a, const double* b, const double* c, const double* d) {
    if (std::fmax(a[0], b[0]) < std::fmin(c[0], d[0]) || std::fmax(c[0], d[0]) < std::fmin(a[0], b[0]) ||
        std::fmax(a[1], b[1]) < std::fmin(c[1], d[1]) || std::fmax(c[1], d[1]) < std::fmin(a[1], b[1]))
        return true;
    const int c_side = orientation_sign(a, b, c);
    if (c_side != 0 && c_side == orientation_sign(a, b, d)) return true;
    const int a_side = orientation_sign(c, d, a);
    return a_side != 0 && a_side == orientation_sign(c, d, b);
}

bool same_point(const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1]; }

// Whether p lies on the segment u-v strictly between its ends.
bool inside_segment(const double* p, const double* u, const double* v) {
    if (same_point(p, u) || same_point(p, v)) return false;
    if (p[0] < std::fmin(u[0], v[0]) || p[0] > std::fmax(u[0], v[0]) || p[1] < std::fmin(u[1], v[1]) ||
        p[1] > std::fmax(u[1], v[1]))
        return false;
    return exact_orientation(u, v, p) == 0;
}

// Where segments a-b and c-d meet at one point only, an end of one of them
// (an end of both, or an end of one inside the other), that point, and true;
// false when they meet otherwise or the signs cannot tell.
bool touch(const double* a, const double* b, const double* c, const double* d, const double*& at) {
    // A segment of no length (a vertex repeated) that is not apart from the
    // other lies on it: its one point is where they meet.
    if (same_point(a, b) || same_point(c, d)) {
        at = same_point(a, b) ? a : c;
        return true;
    }
    const int shared = same_point(a, c) + same_point(a, d) + same_point(b, c) + same_point(b, d);
    if (shared > 1) return false;
    if (shared == 1) {
        const double* q = same_point(a, c) || same_point(a, d) ? a : b;
        const double* s_end = q == a ? b : a;
        const double* t_end = same_point(q, c) ? d : c;
        // On one line through q they meet only at q when they leave it in
        // opposite directions: the signs of the differences tell that
        // exactly, along x unless the line is upright.
        if (orientation_sign(q, s_end, t_end) == 0) {
            const int k = s_end[0] != q[0] ? 0 : 1;
            if ((s_end[k] > q[k]) == (t_end[k] > q[k])) return false;
        }
        at = q;
        return true;
    }
    // An end of one segment inside the other, its other end off that line.
    const double* ends[4][4] = {{c, a, b, d}, {d, a, b, c}, {a, c, d, b}, {b, c, d, a}};
    for (const auto& e : ends) {
        if (inside_segment(e[0], e[1], e[2]) && orientation_sign(e[1], e[2], e[3]) != 0) {
            at = e[0];
            return true;
        }
    }
    return false;
}

// A point where two rings touch, and the chunks of each whose segments meet
// there.
struct Touch {
    size_t ring, other;
    double x, y;
    uint32_t chunk, other_chunk;
};

struct Box {
    double minx, miny, maxx, maxy;
    bool holds(const double* p) const noexcept {
        return p[0] >= minx && p[0] <= maxx && p[1] >= miny && p[1] <= maxy;
    }
};

// The work done so far against the work allowed.
class Budget {
public:
    Budget(size_t allowed, const std::function<void()>& poll) : left_(allowed), poll_(poll) {}
    size_t left() const noexcept { return left_; }
    // Spends n; false once more than allowed has been spent.  Calls the
    // caller's poll after every kLayoutPollWork units.
    bool spend(size_t n) {
        if (n > left_) {
            left_ = 0;
            return false;
        }
        left_ -= n;
        since_poll_ += n;
        if (since_poll_ >= kLayoutPollWork && poll_) {
            since_poll_ = 0;
            poll_();
        }
        return true;
    }

private:
    size_t left_;
    size_t since_poll_ = 0;
    const std::function<void()>& poll_;
};

// Chunks of one hole looked for together: consecutive along the hole, their
// boxes' union stays small, so a hole far from every other ring costs one
// query of the tree per run.
constexpr size_t kRunChunks = 8;

// The segments of chunk c against those of chunk d: apart, or touching at
// vertices of both (each such point goes to `touches`).
bool chunks_apart(const OutlineIndex& index, size_t c, size_t d, Budget& budget, std::vector<Touch>& touches) {
    const double* xy = index.vertices();
    double minx, miny, maxx, maxy;
    index.chunk_box(d, minx, miny, maxx, maxy);
    const size_t first = index.first_vertex(d), last = index.last_vertex(d);
    for (size_t s = index.first_vertex(c); s < index.last_vertex(c); ++s) {
        const double* a = xy + 2 * s;
        const double* b = a + 2;
        if (std::fmax(a[0], b[0]) < minx || std::fmin(a[0], b[0]) > maxx || std::fmax(a[1], b[1]) < miny ||
            std::fmin(a[1], b[1]) > maxy)
            continue;
        if (!budget.spend(last - first)) return false;
        for (size_t t = first; t < last; ++t) {
            const double* p = xy + 2 * t;
            if (apart(a, b, p, p + 2)) continue;
            const double* at;
            if (!touch(a, b, p, p + 2, at)) return false;
            touches.push_back(Touch{index.chunk_ring(c), index.chunk_ring(d), at[0], at[1],
                                    static_cast<uint32_t>(c), static_cast<uint32_t>(d)});
        }
    }
    return true;
}

// (1): no segment of a hole meets a segment of another ring, except at
// vertices of both, where the two rings touch; each such point goes to
// `touches`, once for each pair of segments that meet there.
bool rings_apart(const OutlineIndex& index, Budget& budget, std::vector<Touch>& touches) {
    std::vector<uint32_t> holes;
    for (size_t c = 0; c < index.chunk_count(); ++c) {
        if (index.chunk_ring(c) != 0) holes.push_back(static_cast<uint32_t>(c));
    }
    std::sort(holes.begin(), holes.end(),
              [&](uint32_t a, uint32_t b) { return index.first_vertex(a) < index.first_vertex(b); });
    std::vector<uint32_t> found;
    for (size_t k = 0; k < holes.size();) {
        const size_t ring = index.chunk_ring(holes[k]);
        Box run;
        index.chunk_box(holes[k], run.minx, run.miny, run.maxx, run.maxy);
        size_t end = k + 1;
        for (; end < holes.size() && end - k < kRunChunks && index.chunk_ring(holes[end]) == ring; ++end) {
            Box b;
            index.chunk_box(holes[end], b.minx, b.miny, b.maxx, b.maxy);
            run = Box{std::fmin(run.minx, b.minx), std::fmin(run.miny, b.miny), std::fmax(run.maxx, b.maxx),
                      std::fmax(run.maxy, b.maxy)};
        }
        found.clear();
        if (!budget.spend(index.chunks_meeting(run.minx, run.miny, run.maxx, run.maxy, found))) return false;
        for (uint32_t d : found) {
            // Each pair of rings once: a hole looks at the shell and at the
            // holes after it.
            const size_t other = index.chunk_ring(d);
            if (other == ring || (other != 0 && other < ring)) continue;
            Box db;
            index.chunk_box(d, db.minx, db.miny, db.maxx, db.maxy);
            if (!budget.spend(end - k)) return false;
            for (size_t j = k; j < end; ++j) {
                Box cb;
                index.chunk_box(holes[j], cb.minx, cb.miny, cb.maxx, cb.maxy);
                if (cb.maxx < db.minx || cb.minx > db.maxx || cb.maxy < db.miny || cb.miny > db.maxy) continue;
                if (!chunks_apart(index, holes[j], d, budget, touches)) return false;
            }
        }
        k = end;
    }
    return true;
}

// Points in the order (x, then y); equal points compare equal.
struct Point {
    double x, y;
    bool operator<(const Point& o) const noexcept { return x < o.x || (x == o.x && y < o.y); }
    bool operator==(const Point& o) const noexcept { return x == o.x && y == o.y; }
};

bool holds_point(const std::vector<Point>& sorted, const double* p) {
    const Point q{p[0], p[1]};
    auto it = std::lower_bound(sorted.begin(), sorted.end(), q);
    return it != sorted.end() && *it == q;
}

// Each pair of rings that touch does so at one point, which each of the two
// passes once (at one vertex, or a run of a repeated one, or inside one
// segment): each ring less that point is then one connected line apart
// from the other ring.  Fills `points_of` with every ring's touching points,
// sorted.
bool touches_single(const OutlineIndex& index, const std::vector<size_t>& ring_sizes,
                    const std::vector<size_t>& start, std::vector<Touch>& touches,
                    std::vector<std::vector<Point>>& points_of, Budget& budget) {
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
        return a.ring < b.ring || (a.ring == b.ring && a.other < b.other);
    });
    for (size_t k = 1; k < touches.size(); ++k) {
        const Touch& t = touches[k];
        const Touch& before = touches[k - 1];
        if (before.ring == t.ring && before.other == t.other && !(before.x == t.x && before.y == t.y))
            return false;
    }
    // Every segment of a ring through a point where it touches another ring
    // meets every segment of that ring through the point, and each such pair
    // was met in rings_apart: the chunks noted with the touches are all the
    // chunks of the ring that pass the point.
    struct Passing {
        size_t ring;
        Point q;
        uint32_t chunk;
        bool operator<(const Passing& o) const noexcept {
            return ring < o.ring || (ring == o.ring && (q < o.q || (q == o.q && chunk < o.chunk)));
        }
        bool operator==(const Passing& o) const noexcept {
            return ring == o.ring && q == o.q && chunk == o.chunk;
        }
    };
    std::vector<Passing> passing;
    passing.reserve(2 * touches.size());
    for (const Touch& t : touches) {
        passing.push_back(Passing{t.ring, Point{t.x, t.y}, t.chunk});
        passing.push_back(Passing{t.other, Point{t.x, t.y}, t.other_chunk});
    }
    std::sort(passing.begin(), passing.end());
    passing.erase(std::unique(passing.begin(), passing.end()), passing.end());
    // Ring r passes the point q once for each vertex at q (its closing
    // vertex repeats its first) and each segment with q strictly inside.
    const double* xy = index.vertices();
    std::vector<size_t> at;
    for (size_t k = 0; k < passing.size();) {
        const size_t r = passing[k].ring;
        const Point q = passing[k].q;
        points_of[r].push_back(q);
        if (ring_sizes[r] < 2) return false;
        const size_t closing = start[r] + ring_sizes[r] - 1;
        const double p[2] = {q.x, q.y};
        at.clear();
        size_t through = 0;
        for (; k < passing.size() && passing[k].ring == r && passing[k].q == q; ++k) {
            const uint32_t d = passing[k].chunk;
            if (!budget.spend(index.last_vertex(d) - index.first_vertex(d) + 1)) return false;
            for (size_t v = index.first_vertex(d); v <= index.last_vertex(d); ++v) {
                if (v != closing && same_point(xy + 2 * v, p)) at.push_back(v);
                if (v < index.last_vertex(d) && inside_segment(p, xy + 2 * v, xy + 2 * v + 2)) ++through;
            }
        }
        // A run of vertices at q (a vertex repeated, the closing vertex
        // after the last) is one pass.
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        size_t passes = through;
        for (size_t v : at) {
            const size_t before = v == start[r] ? closing - 1 : v - 1;
            if (!std::binary_search(at.begin(), at.end(), before)) ++passes;
        }
        if (passes != 1) return false;
    }
    return true;
}

// The four ways a ray can run, as the quarter turns that bring each to the
// east: (x, y) turned is (x, y), (y, -x), (-x, -y), (-y, x).  A quarter
// turn swaps and negates coordinates, so it is exact and keeps the sign of
// every orientation.
enum class Way { East, North, West, South };

void turned(Way way, const double* p, double* out) {
    switch (way) {
        case Way::East: out[0] = p[0], out[1] = p[1]; break;
        case Way::North: out[0] = p[1], out[1] = -p[0]; break;
        case Way::West: out[0] = -p[0], out[1] = -p[1]; break;
        case Way::South: out[0] = -p[1], out[1] = p[0]; break;
    }
}

// Whether the segment u-v crosses the ray running east from p, by the
// half-open rule (an end on the ray's line counts as above it when its y is
// greater); `certain` turns false when p lies on the segment.
bool crosses_east(const double* u, const double* v, const double* p, bool& certain) {
    if ((u[1] > p[1]) == (v[1] > p[1])) return false;
    if (u[0] > p[0] && v[0] > p[0]) return true;
    if (u[0] < p[0] && v[0] < p[0]) return false;
    // The crossing lies east of p when p is left of the segment taken
    // upward; p on the segment is not a crossing to tell.
    const int side = orientation_sign(u, v, p);
    if (side == 0) {
        certain = false;
        return false;
    }
    return v[1] > u[1] ? side > 0 : side < 0;
}

// The rings inside which a point lies, by the parity of the crossings of a
// ray from it with each ring but `own` (the point's own ring, the point on
// no other).  Only a ring whose box holds the point can have it inside.
class RayParity {
public:
    RayParity(const OutlineIndex& index, std::vector<Box> boxes)
        : index_(index), boxes_(std::move(boxes)), odd_(boxes_.size(), 0), seen_(boxes_.size(), 0) {}

    const Box& box(size_t ring) const noexcept { return boxes_[ring]; }

    // Fills inside() for the point p and a ray running `way`; false when a
    // crossing cannot be told or the work allowed runs out.
    bool cast(const double* p, size_t own, Way way, Budget& budget) {
        for (size_t r : seen_list_) odd_[r] = seen_[r] = 0;
        seen_list_.clear();
        inside_.clear();
        found_.clear();
        const double* xy = index_.vertices();
        const double inf = std::numeric_limits<double>::infinity();
        const double x = p[0], y = p[1];
        size_t compared = 0;
        switch (way) {
            case Way::East: compared = index_.chunks_meeting(x, y, inf, y, found_); break;
            case Way::North: compared = index_.chunks_meeting(x, y, x, inf, found_); break;
            case Way::West: compared = index_.chunks_meeting(-inf, y, x, y, found_); break;
            case Way::South: compared = index_.chunks_meeting(x, -inf, x, y, found_); break;
        }
        if (!budget.spend(compared)) return false;
        double q[2], u[2], v[2];
        turned(way, p, q);
        for (uint32_t d : found_) {
            const size_t r = index_.chunk_ring(d);
            if (r == own || !boxes_[r].holds(p)) continue;
            const size_t first = index_.first_vertex(d), last = index_.last_vertex(d);
            if (!budget.spend(last - first)) return false;
            if (!seen_[r]) {
                seen_[r] = 1;
                seen_list_.push_back(r);
            }
            bool certain = true;
            turned(way, xy + 2 * first, v);
            for (size_t s = first; s < last; ++s) {
                u[0] = v[0], u[1] = v[1];
                turned(way, xy + 2 * s + 2, v);
                if (crosses_east(u, v, q, certain)) odd_[r] ^= 1;
            }
            if (!certain) return false;
        }
        for (size_t r : seen_list_) {
            if (odd_[r]) inside_.push_back(r);
        }
        return true;
    }
    const std::vector<size_t>& inside() const noexcept { return inside_; }

private:
    const OutlineIndex& index_;
    std::vector<Box> boxes_;
    std::vector<char> odd_, seen_;
    std::vector<size_t> seen_list_, inside_;
    std::vector<uint32_t> found_;
};

// The vertex of a ring on no other ring, and the way from it, whose ray
// leaves the shell's box soonest: it meets the fewest rings on the way (a
// hole in a long row of holes looks across the row, not along it).  Such a
// vertex is the ring's farthest in some way, so only the chunks on the edge
// of the ring's box are read; every vertex is, when those all touch other
// rings.  False when every vertex of the ring is on another ring.
bool shortest_ray(const OutlineIndex& index, const std::vector<uint32_t>& chunks, size_t first, size_t count,
                  const Box& ring, const std::vector<Point>& touching, const Box& shell, size_t& vertex,
                  Way& way) {
    const double* xy = index.vertices();
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    auto consider = [&](size_t v) {
        const double* p = xy + 2 * v;
        if (holds_point(touching, p)) return;
        const double reach[4] = {shell.maxx - p[0], shell.maxy - p[1], p[0] - shell.minx, p[1] - shell.miny};
        for (int k = 0; k < 4; ++k) {
            if (!found || reach[k] < best) {
                best = reach[k];
                vertex = v;
                way = static_cast<Way>(k);
                found = true;
            }
        }
    };
    for (uint32_t c : chunks) {
        Box b;
        index.chunk_box(c, b.minx, b.miny, b.maxx, b.maxy);
        if (b.maxx < ring.maxx && b.maxy < ring.maxy && b.minx > ring.minx && b.miny > ring.miny) continue;
        for (size_t v = index.first_vertex(c); v <= index.last_vertex(c); ++v) consider(v);
    }
    for (size_t v = first; !found && v < first + count; ++v) consider(v);
    return found;
}

// (2): a vertex of each hole on no other ring lies inside the shell and
// outside every other hole.
bool holes_placed(const OutlineIndex& index, const std::vector<size_t>& ring_sizes,
                  const std::vector<size_t>& start, const std::vector<std::vector<Point>>& points_of,
                  Budget& budget) {
    const double* xy = index.vertices();
    const size_t rings = ring_sizes.size();
    const double inf = std::numeric_limits<double>::infinity();
    // Each ring's chunks and box (the union of theirs).
    std::vector<std::vector<uint32_t>> chunks_of(rings);
    std::vector<Box> boxes(rings, Box{inf, inf, -inf, -inf});
    for (size_t c = 0; c < index.chunk_count(); ++c) {
        const size_t r = index.chunk_ring(c);
        Box b;
        index.chunk_box(c, b.minx, b.miny, b.maxx, b.maxy);
        Box& u = boxes[r];
        u = Box{std::fmin(u.minx, b.minx), std::fmin(u.miny, b.miny), std::fmax(u.maxx, b.maxx),
                std::fmax(u.maxy, b.maxy)};
        chunks_of[r].push_back(static_cast<uint32_t>(c));
    }
    if (chunks_of[0].empty()) return false;
    const Box shell = boxes[0];
    RayParity ray(index, boxes);
    // A ray through all the chunks counts every box it passes, a whole row
    // of holes for a hole in a grid of them.  Once the rays have cost as much
    // as the chunks number, two small trees are made: one of the holes'
    // boxes (each a ring of one segment, the box's diagonal) and one of the
    // shell alone.  A hole whose vertex no other hole's box holds lies
    // outside every other hole, and needs only the shell's crossings, which
    // the shell's own tree counts along the same ray.
    std::optional<OutlineIndex> hole_boxes, shell_alone;
    std::optional<RayParity> shell_ray;
    std::vector<size_t> hole_of;
    std::vector<uint32_t> found;
    size_t ray_work = 0;
    for (size_t i = 1; i < rings; ++i) {
        if (ring_sizes[i] == 0) continue;
        size_t vertex;
        Way way;
        if (!shortest_ray(index, chunks_of[i], start[i], ring_sizes[i], boxes[i], points_of[i], shell, vertex,
                          way))
            return false;
        const double* p = xy + 2 * vertex;
        if (!shell.holds(p)) return false;
        if (!hole_boxes && ray_work > index.chunk_count() + kLayoutWorkPerHole) {
            std::vector<double> diagonals;
            std::vector<size_t> sizes;
            for (size_t r = 1; r < rings; ++r) {
                if (chunks_of[r].empty()) continue;
                const Box& b = boxes[r];
                diagonals.insert(diagonals.end(), {b.minx, b.miny, b.maxx, b.maxy});
                sizes.push_back(2);
                hole_of.push_back(r);
            }
            hole_boxes.emplace(diagonals.data(), sizes);
            shell_alone.emplace(xy, std::vector<size_t>{ring_sizes[0]});
            if (shell_alone->usable()) shell_ray.emplace(*shell_alone, std::vector<Box>{shell});
        }
        bool alone = false;
        if (shell_ray && hole_boxes->usable()) {
            found.clear();
            if (!budget.spend(hole_boxes->chunks_meeting(p[0], p[1], p[0], p[1], found))) return false;
            alone = std::all_of(found.begin(), found.end(),
                                [&](uint32_t d) { return hole_of[hole_boxes->chunk_ring(d)] == i; });
        }
        RayParity& cast = alone ? *shell_ray : ray;
        const size_t before = budget.left();
        if (!cast.cast(p, i, way, budget)) return false;
        if (!alone) ray_work += before - budget.left();
        const std::vector<size_t>& inside = cast.inside();
        if (inside.size() != 1 || inside[0] != 0) return false;
    }
    return true;
}

}  // namespace

bool holes_inside_and_apart(const OutlineIndex& index, const std::vector<size_t>& ring_sizes,
                            const std::function<void()>& poll) {
    if (!index.usable()) return false;
    size_t vertices = 0;
    for (size_t m : ring_sizes) vertices += m;
    Budget budget(kLayoutWorkBase + kLayoutWorkPerVertex * vertices +
                      kLayoutWorkPerHole * (ring_sizes.empty() ? 0 : ring_sizes.size() - 1),
                  poll);
    std::vector<Touch> touches;
    if (!rings_apart(index, budget, touches)) return false;
    std::vector<size_t> start(ring_sizes.size());
    for (size_t r = 1; r < ring_sizes.size(); ++r) start[r] = start[r - 1] + ring_sizes[r - 1];
    std::vector<std::vector<Point>> points_of(ring_sizes.size());
    return touches_single(index, ring_sizes, start, touches, points_of, budget) &&
           holes_placed(index, ring_sizes, start, points_of, budget);
}

}  // namespace orb::topology
