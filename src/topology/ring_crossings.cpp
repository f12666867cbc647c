// The label search's containment test of a cell centre, counted here as
// shapely's plain test counts it, without walking every ring.
//
// shapely's plain test (GEOS 3.13) locates a point in a polygon ring by
// ring: outside when the point is outside the shell's box, then the shell,
// then each hole whose box holds the point; the point is inside when it lies
// inside the shell and outside every such hole, and on a ring it is on the
// outline, not inside.  A ring locates the point by the parity of the
// crossings of the ray running east from it, segment by segment from each
// vertex to the next:
//
// - a segment wholly west of the point (both x smaller) is skipped;
// - the point equal to the segment's second vertex is on the ring;
// - a horizontal segment on the point's line holds it or is skipped;
// - a segment that spans the point's line (one end above it, the other on
//   it or below, "above" taken strictly) crosses the ray when the point lies
//   to its left taken upward, by the sign of an orientation, and holds the
//   point when that sign is 0.
//
// The sign is taken from the float determinant when its error bound lets
// it (the same products, differences and bound, 1e-15 times the sum of the
// two products, in the same order), and otherwise from a determinant in
// double-double arithmetic.  Segments not met here do nothing in that walk,
// so counting only the segments of chunks whose boxes meet the ray gives
// the same count; and where the float determinant cannot tell, the centre
// is left untold, for shapely to answer.  That happens only for a point
// inside the segment's box: a point west of both ends of a spanning segment
// makes the two products of opposite signs, which the float test settles.
//
// Where the label search prepares the polygon, shapely's prepared test
// counts the crossings of all rings together; the proof that the holes lie
// inside the shell and apart (hole_layout.cpp) makes that the same verdict
// at every point off the outline, and on the outline both find the point
// on an edge.  A hole whose box does not hold the point adds an even count
// to the prepared test, all signs settled by the float test.  So the verdict
// here is the prepared test's too, where the polygon is prepared.
//
// Cost: a tree query for the shell's chunks the ray meets, one for the holes
// whose boxes hold the point, and one for their chunks between the point
// and the east side of those boxes.  A row of holes costs the few holes
// round the point; only a shell that a line east of the point meets many
// times (a comb's teeth, a star whose radius jumps at every vertex) costs
// those meetings.
#include "topology/ring_crossings.h"

#include "topology/str_pack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orb::topology {

namespace {

constexpr size_t kChunkSegments = 8;
constexpr size_t kFanout = 8;

// The states of a ring while its crossings are counted.
constexpr unsigned char kOdd = 1;     // an odd number of crossings so far
constexpr unsigned char kOn = 2;      // the point lies on the ring
constexpr unsigned char kUnsure = 4;  // a sign the float test could not settle
constexpr unsigned char kSeen = 8;    // the hole's box holds the point

// The float orientation test and its error bound, as shapely's: the sign of
// the orientation of (cx, cy) to the line from a to b (+1 left, -1 right, 0
// on it), or 2 when the bound cannot tell it.  A NaN determinant counts 0.
int float_orientation(double ax, double ay, double bx, double by, double cx, double cy) {
    constexpr double kSafeEpsilon = 1e-15;
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    auto sign = [](double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    double sum;
    if (left > 0.0) {
        if (right <= 0.0) return sign(det);
        sum = left + right;
    } else if (left < 0.0) {
        if (right >= 0.0) return sign(det);
        sum = -left - right;
    } else {
        return sign(det);
    }
    const double bound = kSafeEpsilon * sum;
    if (det >= bound || -det >= bound) return sign(det);
    return 2;
}

// One segment from (ax, ay) to (bx, by) against the ray east of (px, py):
// the states it adds.
unsigned char segment_state(double ax, double ay, double bx, double by, double px, double py) {
    if (ax < px && bx < px) return 0;
    if (px == bx && py == by) return kOn;
    if (ay == py && by == py) {
        const double lo = ax > bx ? bx : ax, hi = ax > bx ? ax : bx;
        return px >= lo && px <= hi ? kOn : 0;
    }
    if ((ay > py && by <= py) || (by > py && ay <= py)) {
        int side = float_orientation(ax, ay, bx, by, px, py);
        if (side == 2) return kUnsure;
        if (side == 0) return kOn;
        if (by < ay) side = -side;
        return side > 0 ? kOdd : 0;
    }
    return 0;
}

bool holds(double minx, double miny, double maxx, double maxy, double px, double py) {
    return px >= minx && px <= maxx && py >= miny && py <= maxy;
}

}  // namespace

template <typename Item>
void RingCrossings::Tree::build(std::vector<Item>& items) {
    // Packed level by level up to a single root node.
    levels_.clear();
    if (items.empty()) return;
    levels_.push_back(str_pack<Node>(items, kFanout));
    while (levels_.back().size() > 1) {
        std::vector<Node> above = str_pack<Node>(levels_.back(), kFanout);
        levels_.push_back(std::move(above));
    }
}

template <typename Item, typename Visit>
void RingCrossings::Tree::query(const std::vector<Item>& items, const Box& q, Visit&& visit) const {
    if (levels_.empty()) return;
    auto meets = [&](const Box& b) {
        return !(b.maxx < q.minx || b.minx > q.maxx || b.maxy < q.miny || b.miny > q.maxy);
    };
    // Depth first with an explicit stack of (level, node).
    struct Step {
        uint32_t level, node;
    };
    Step stack[64 * kFanout];
    size_t top = 0;
    const uint32_t root_level = static_cast<uint32_t>(levels_.size() - 1);
    for (uint32_t i = 0; i < levels_[root_level].size(); ++i) {
        if (meets(levels_[root_level][i].box)) stack[top++] = Step{root_level, i};
    }
    while (top > 0) {
        const Step s = stack[--top];
        const Node& node = levels_[s.level][s.node];
        if (s.level == 0) {
            for (uint32_t i = node.begin; i < node.end; ++i) {
                if (meets(items[i].box)) visit(i);
            }
            continue;
        }
        const std::vector<Node>& below = levels_[s.level - 1];
        for (uint32_t i = node.begin; i < node.end; ++i) {
            if (meets(below[i].box)) stack[top++] = Step{s.level - 1, i};
        }
    }
}

RingCrossings::RingCrossings(const double* xy, const std::vector<size_t>& ring_sizes) {
    size_t total = 0;
    for (size_t m : ring_sizes) total += m;
    if (ring_sizes.empty() || total > std::numeric_limits<uint32_t>::max() - 1) return;
    xy_.assign(xy, xy + 2 * total);
    for (size_t i = 0; i < 2 * total; ++i) {
        if (!std::isfinite(xy_[i])) return;
    }
    size_t start = 0;
    for (size_t r = 0; r < ring_sizes.size(); ++r) {
        const size_t m = ring_sizes[r];
        if (m < 4) return;
        const double* a = &xy_[2 * start];
        const double* b = &xy_[2 * (start + m - 1)];
        if (a[0] != b[0] || a[1] != b[1]) return;
        const double inf = std::numeric_limits<double>::infinity();
        Box ring{inf, inf, -inf, -inf};
        std::vector<Chunk>& chunks = r == 0 ? shell_chunks_ : hole_chunks_;
        for (size_t first = start; first + 1 < start + m;) {
            const size_t last = std::min(first + kChunkSegments, start + m - 1);
            Box box{inf, inf, -inf, -inf};
            for (size_t v = first; v <= last; ++v) {
                box.minx = std::min(box.minx, xy_[2 * v]);
                box.miny = std::min(box.miny, xy_[2 * v + 1]);
                box.maxx = std::max(box.maxx, xy_[2 * v]);
                box.maxy = std::max(box.maxy, xy_[2 * v + 1]);
            }
            chunks.push_back(Chunk{box, static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                                   static_cast<uint32_t>(r)});
            ring = Box{std::min(ring.minx, box.minx), std::min(ring.miny, box.miny), std::max(ring.maxx, box.maxx),
                       std::max(ring.maxy, box.maxy)};
            first = last;
        }
        if (r == 0)
            shell_box_ = ring;
        else
            holes_.push_back(HoleItem{ring, static_cast<uint32_t>(r)});
        start += m;
    }
    shell_tree_.build(shell_chunks_);
    hole_chunk_tree_.build(hole_chunks_);
    hole_tree_.build(holes_);
    state_.assign(ring_sizes.size(), 0);
    usable_ = true;
}

void RingCrossings::count_chunk(const Chunk& c, double px, double py, unsigned char& state) const {
    const double* v = &xy_[2 * c.first];
    for (uint32_t s = c.first; s < c.last; ++s, v += 2) {
        const unsigned char add = segment_state(v[0], v[1], v[2], v[3], px, py);
        state = static_cast<unsigned char>((state ^ (add & kOdd)) | (add & ~kOdd));
    }
}

RingCrossings::Verdict RingCrossings::contains(double px, double py) const {
    if (!usable_) return kUntold;
    if (!std::isfinite(px) || !std::isfinite(py)) return kUntold;
    const Box& s = shell_box_;
    if (!holds(s.minx, s.miny, s.maxx, s.maxy, px, py)) return kOutside;

    // The shell: inside when the ray crosses it an odd number of times.
    unsigned char shell = 0;
    shell_tree_.query(shell_chunks_, Box{px, py, s.maxx, py},
                      [&](uint32_t i) { count_chunk(shell_chunks_[i], px, py, shell); });
    if (shell & kOn) return kOutside;
    if (!(shell & kUnsure) && !(shell & kOdd)) return kOutside;
    bool untold = (shell & kUnsure) != 0;

    // The holes whose box holds the point, then their chunks east of it up
    // to the farthest east side of those boxes.
    covering_.clear();
    double east = px;
    hole_tree_.query(holes_, Box{px, py, px, py}, [&](uint32_t i) {
        covering_.push_back(holes_[i].ring);
        state_[holes_[i].ring] = kSeen;
        east = std::max(east, holes_[i].box.maxx);
    });
    if (!covering_.empty()) {
        hole_chunk_tree_.query(hole_chunks_, Box{px, py, east, py}, [&](uint32_t i) {
            const Chunk& c = hole_chunks_[i];
            if (state_[c.ring] & kSeen) count_chunk(c, px, py, state_[c.ring]);
        });
    }
    bool outside = false;
    for (uint32_t r : covering_) {
        const unsigned char st = state_[r];
        state_[r] = 0;
        if ((st & kOn) || (!(st & kUnsure) && (st & kOdd))) outside = true;
        if (st & kUnsure) untold = true;
    }
    if (outside) return kOutside;
    return untold ? kUntold : kInside;
}

}  // namespace orb::topology
