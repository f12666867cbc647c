// The outline index of the label search.
//
// Why the chunks it names hold the nearest segment.  shapely measures the
// distance from a point p to a ring as the smallest of its distances to the
// ring's segments, each by one formula (the perpendicular distance when the
// foot falls inside the segment, else the distance to the nearer end), and it
// measures a chunk, a run of the same segments, by the same formula over the
// same segments.  Writing tau for the exact distance to a segment of length
// L and g for the measured one, the formula's rounding keeps
// |g - tau| <= 20 u (tau + L) with u = 2^-53, given the range usable()
// checks (no overflow; underflow adds at most 2^-530).  The index evaluates
// the same formula (e, within the same bound of tau) for the segments of the
// chunks whose boxes it reaches, as a bound only; the reach R is the least e
// found so far.  A chunk whose box, or every e of it, lies farther than
// R (1 + 2^-40) + 2^-40 Lmax + 2^-500 (Lmax the longest segment) holds only
// segments whose tau, and so whose g, exceeds the g of the segment that gave
// R: 2^-40 is some 8,000 u, far more than the rounding of g, of e, of the box
// distances and of R itself can take away.  Box distances only grow from a
// node's box to a child's, so a node beyond the bound holds no candidate.
// Bounding a chunk by its segments, not its box, matters on curved outlines:
// the box of a run across a circle lies closer to a centre deep inside than
// the run does, by up to a third of its length, so dozens of boxes along the
// nearest arc would pass.
#include "topology/outline_index.h"

#include "topology/str_pack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orb::topology {

namespace {

// Children per tree node.
constexpr size_t kFanout = 8;

// The range where the bound holds: coordinates within 2^400 of the origin,
// segments at least 2^-100 long on one axis.  A centre within 2^401 then
// differs from a vertex by at most 2^402, so squares and products of
// differences stay under 2^805, and the quotients of the formula by a
// squared length of at least 2^-200 under 2^1005: nothing overflows, and
// squared lengths stay normal numbers.  (A grid of holes 1e92 across is
// indexed.)  A segment with an end beyond 2^400 (a vertex at 1e308) is not
// indexed but set aside, and measured for every point: it joins the
// smallest as any segment does, so the smallest stays the same double.
//
// A centre beyond 2^401 (the search follows a spike out to 1e308) lies
// D >= 2^400 from the box of the tree's segments.  The formula's rounding
// bound holds until a product or square overflows; one that does makes the
// measured distance infinite or NaN (an infinite numerator of the ratio
// sends it to an end, whose sum of squares is then infinite; a NaN ratio
// needs both of its products infinite, and then one of the perpendicular's
// is too), and shapely takes no NaN as the smallest.  So every tree segment
// measures D (1 - 2^-30) or more, and a segment set aside that measures
// under D / 2 (by the same formula, which is shapely's) leaves the tree out.
//
// A centre whose x and y both differ from every vertex's by M >= 2^514
// measures no finite distance (the covering grid of a spike out to 1e308,
// whose squares are 1e303 across): a square of a difference overflows, so
// both ends lie at an infinite distance, and the perpendicular is taken only
// for 0 < r < 1, that is 0 < n < L2 for the ratio's numerator n and the
// squared length L2.  n is the rounded sum of two products, each some
// M |dx| or M |dy| or more when not 0: unless it is 0 it is at least 2^-55
// M max(|dx|, |dy|) (a sum that cancels is a multiple of the smaller
// product's ulp), while L2 <= 2 max(|dx|, |dy|)^2, so M >= 2^62 times the
// longest side of a segment of finite L2 rules it out.  With an infinite
// L2, r is 0 or NaN, and a NaN r makes the perpendicular NaN.  Every
// segment is then infinite or NaN, and so is the smallest over any run.
const double kFar = std::ldexp(1.0, 400);
// The most segments with an end beyond kFar that are set aside and measured
// for every point: a spike or two out to 1e308 on a long outline.  With more
// (a whole outline out there) the index is not used.
constexpr size_t kMostAside = 32;
// A centre at least this far from every vertex on both axes, and kApartFactor
// times the longest side of any segment whose squared length is finite,
// measures an infinite or NaN distance to every segment (see the header).
const double kOverflowing = std::ldexp(1.0, 514);
const double kApartFactor = std::ldexp(1.0, 62);
const double kShortest = std::ldexp(1.0, -100);
// The bound's relative and absolute slack.
const double kSlack = std::ldexp(1.0, -40);
const double kTiny = std::ldexp(1.0, -500);

// The distance from (px, py) to the segment from a to b by the formula the
// header describes: to the nearer end when the foot of the perpendicular
// falls outside the segment, else the perpendicular.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    if (ax == bx && ay == by) return std::sqrt((px - ax) * (px - ax) + (py - ay) * (py - ay));
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double r = ((px - ax) * dx + (py - ay) * dy) / length2;
    if (r <= 0.0) return std::sqrt((px - ax) * (px - ax) + (py - ay) * (py - ay));
    if (r >= 1.0) return std::sqrt((px - bx) * (px - bx) + (py - by) * (py - by));
    const double s = ((ay - py) * dx - (ax - px) * dy) / length2;
    return std::fabs(s) * std::sqrt(length2);
}

}  // namespace

double OutlineIndex::axis_apart(double p, double lo, double hi) noexcept {
    return p < lo ? lo - p : (p > hi ? p - hi : 0.0);
}

bool OutlineIndex::usable_point(double x, double y) noexcept {
    return std::fabs(x) <= 2 * kFar && std::fabs(y) <= 2 * kFar;
}

double OutlineIndex::box_distance_squared(const Box& b, double px, double py) noexcept {
    const double dx = px < b.minx ? b.minx - px : (px > b.maxx ? px - b.maxx : 0.0);
    const double dy = py < b.miny ? b.miny - py : (py > b.maxy ? py - b.maxy : 0.0);
    return dx * dx + dy * dy;
}

double OutlineIndex::chunk_reach(const Chunk& c, double px, double py) const noexcept {
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t v = c.first; v < c.last; ++v) {
        const double d = segment_distance(px, py, xy_[2 * v], xy_[2 * v + 1], xy_[2 * v + 2], xy_[2 * v + 3]);
        if (d < nearest) nearest = d;
    }
    return nearest;
}

double OutlineIndex::aside_reach(double px, double py) const noexcept {
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t c = indexed_; c < chunks_.size(); ++c) nearest = std::min(nearest, chunk_reach(chunks_[c], px, py));
    return nearest;
}


OutlineIndex::OutlineIndex(const double* xy, const std::vector<size_t>& ring_sizes) {
    size_t total = 0;
    for (size_t m : ring_sizes) total += m;
    xy_.assign(xy, xy + 2 * total);

    // The range, the longest segment within it, and the typical one: the
    // median of the longer sides of those segments' boxes.  A segment with
    // an end beyond kFar (a spike out to 1e308) is set aside (see below).
    usable_ = true;
    std::vector<double> extents;
    std::vector<char> beyond(total, 0);
    size_t beyond_count = 0;
    size_t start = 0;
    for (size_t m : ring_sizes) {
        for (size_t v = start; v < start + m; ++v) {
            const double x = std::fabs(xy_[2 * v]), y = std::fabs(xy_[2 * v + 1]);
            if (!(x <= std::numeric_limits<double>::max() && y <= std::numeric_limits<double>::max()))
                usable_ = false;
            else if (!(x <= kFar && y <= kFar))
                beyond[v] = 1;
        }
        for (size_t v = start; v + 1 < start + m; ++v) {
            const double dx = xy_[2 * v + 2] - xy_[2 * v], dy = xy_[2 * v + 3] - xy_[2 * v + 1];
            const double extent = std::max(std::fabs(dx), std::fabs(dy));
            if (dx * dx + dy * dy <= std::numeric_limits<double>::max())
                widest_finite_ = std::max(widest_finite_, extent);
            if (beyond[v] || beyond[v + 1]) {
                ++beyond_count;
                continue;
            }
            if (extent != 0 && extent < kShortest) usable_ = false;
            longest_ = std::max(longest_, std::sqrt(dx * dx + dy * dy));
            extents.push_back(extent);
        }
        start += m;
    }
    if (!usable_ || extents.empty() || beyond_count > kMostAside) {
        usable_ = false;
        return;
    }
    std::nth_element(extents.begin(), extents.begin() + extents.size() / 2, extents.end());
    // A chunk's box spans at most kChunkSegments typical segments, so a long
    // segment (a rectangle's side among the small holes of a map sheet)
    // stands alone in its own box and the box stays near its segments.
    const double widest = kChunkSegments * extents[extents.size() / 2];

    // The segments within range in chunks, each segment beyond it a chunk
    // of its own, kept aside after them.
    std::vector<Chunk> aside;
    start = 0;
    for (size_t m : ring_sizes) {
        ring_starts_.push_back(start);
        size_t first = start;
        while (first + 1 < start + m) {
            Chunk c{{xy_[2 * first], xy_[2 * first + 1], xy_[2 * first], xy_[2 * first + 1]},
                    static_cast<uint32_t>(first), static_cast<uint32_t>(first)};
            if (beyond[first] || beyond[first + 1]) {
                const double bx = xy_[2 * first + 2], by = xy_[2 * first + 3];
                c.box = Box{std::min(c.box.minx, bx), std::min(c.box.miny, by), std::max(c.box.maxx, bx),
                            std::max(c.box.maxy, by)};
                c.last = static_cast<uint32_t>(first + 1);
                aside.push_back(c);
                first = c.last;
                continue;
            }
            while (c.last + 1 < start + m && c.last - first < kChunkSegments && !beyond[c.last + 1]) {
                const double bx = xy_[2 * c.last + 2], by = xy_[2 * c.last + 3];
                Box grown{std::min(c.box.minx, bx), std::min(c.box.miny, by), std::max(c.box.maxx, bx),
                          std::max(c.box.maxy, by)};
                if (c.last > first && std::max(grown.maxx - grown.minx, grown.maxy - grown.miny) > widest)
                    break;
                c.box = grown;
                ++c.last;
            }
            chunks_.push_back(c);
            first = c.last;
        }
        start += m;
    }
    levels_.push_back(str_pack<Node>(chunks_, kFanout));
    while (levels_.back().size() > 1) {
        std::vector<Node> above = str_pack<Node>(levels_.back(), kFanout);
        levels_.push_back(std::move(above));
    }
    indexed_ = chunks_.size();
    const Box& root = levels_.back()[0].box;
    root_minx_ = root.minx, root_miny_ = root.miny, root_maxx_ = root.maxx, root_maxy_ = root.maxy;
    chunks_.insert(chunks_.end(), aside.begin(), aside.end());
}

size_t OutlineIndex::chunk_ring(size_t c) const noexcept {
    // A chunk's first vertex lies in its ring before the ring's last.
    const auto after = std::upper_bound(ring_starts_.begin(), ring_starts_.end(), chunks_[c].first);
    return static_cast<size_t>(after - ring_starts_.begin()) - 1;
}

size_t OutlineIndex::chunks_meeting(double minx, double miny, double maxx, double maxy,
                                    std::vector<uint32_t>& out) const {
    if (!usable_) return 0;
    size_t compared = 0;
    auto meets = [&](const Box& b) {
        ++compared;
        return !(b.maxx < minx || b.minx > maxx || b.maxy < miny || b.miny > maxy);
    };
    auto visit = [&](auto& self, size_t level, const Node& node) -> void {
        for (uint32_t i = node.begin; i < node.end; ++i) {
            if (level == 0) {
                if (meets(chunks_[i].box)) out.push_back(i);
            } else if (meets(levels_[level - 1][i].box)) {
                self(self, level - 1, levels_[level - 1][i]);
            }
        }
    };
    const Node& root = levels_.back()[0];
    if (meets(root.box)) visit(visit, levels_.size() - 1, root);
    for (size_t c = indexed_; c < chunks_.size(); ++c) {
        if (meets(chunks_[c].box)) out.push_back(static_cast<uint32_t>(c));
    }
    return compared;
}

int32_t OutlineIndex::candidates(double px, double py, int32_t near, std::vector<uint32_t>& out) const {
    if (!usable_) return -1;
    if (!usable_point(px, py)) {
        // A centre that far from every vertex on both axes measures no
        // finite distance (see the header): any one chunk gives the same.
        double apart = std::min(axis_apart(px, root_minx_, root_maxx_), axis_apart(py, root_miny_, root_maxy_));
        for (size_t c = indexed_; c < chunks_.size(); ++c) {
            for (size_t v = chunks_[c].first; v <= chunks_[c].last; ++v)
                apart = std::min({apart, std::fabs(px - xy_[2 * v]), std::fabs(py - xy_[2 * v + 1])});
        }
        if (apart >= kOverflowing && apart >= kApartFactor * widest_finite_) {
            out.push_back(static_cast<uint32_t>(indexed_ < chunks_.size() ? indexed_ : 0));
            return -1;
        }
        // A centre beyond 2^401 lies at least D from every segment of the
        // tree, whose measured distances are then D (1 - 2^-30) or more, or
        // infinite, or NaN (see the header): when a segment set aside lies
        // nearer than D / 2, only those set aside can give the smallest.
        const double far = std::max(std::fabs(px), std::fabs(py)) - kFar;
        if (!(aside_reach(px, py) < far / 2)) return -1;
        for (size_t c = indexed_; c < chunks_.size(); ++c) out.push_back(static_cast<uint32_t>(c));
        return -1;
    }
    if (indexed_ < chunks_.size()) {
        // Likewise within range, the tree's box D away (a centre along a
        // spike, far from the rest of the outline, which the bound of the
        // search below could not tell apart), once D outweighs the rounding.
        const double far = std::sqrt(box_distance_squared(Box{root_minx_, root_miny_, root_maxx_, root_maxy_}, px, py));
        if (far > kSlack * longest_ + kTiny && aside_reach(px, py) < far / 2) {
            for (size_t c = indexed_; c < chunks_.size(); ++c) out.push_back(static_cast<uint32_t>(c));
            return near;
        }
    }
    found_.clear();
    double limit = std::numeric_limits<double>::infinity();
    double nearest = limit;
    int32_t nearest_chunk = -1;
    auto reach_of = [&](uint32_t c) {
        const double reach = chunk_reach(chunks_[c], px, py);
        if (reach < nearest) {
            nearest = reach;
            nearest_chunk = static_cast<int32_t>(c);
            limit = reach + kSlack * (reach + longest_) + kTiny;
        }
        return reach;
    };
    if (near >= 0 && static_cast<size_t>(near) < chunks_.size()) reach_of(static_cast<uint32_t>(near));

    // Depth first, the children of a node in order of their box distance,
    // each skipped once its box lies beyond the bound of the nearest reach
    // found so far.
    auto visit = [&](auto& self, size_t level, const Node& node) -> void {
        struct Child {
            double lower;
            uint32_t index;
        };
        Child order[kFanout];
        size_t count = 0;
        for (uint32_t i = node.begin; i < node.end; ++i) {
            const Box& b = level == 0 ? chunks_[i].box : levels_[level - 1][i].box;
            const Child c{std::sqrt(box_distance_squared(b, px, py)), i};
            if (c.lower > limit) continue;
            size_t k = count++;
            while (k > 0 && order[k - 1].lower > c.lower) {
                order[k] = order[k - 1];
                --k;
            }
            order[k] = c;
        }
        for (size_t k = 0; k < count; ++k) {
            if (order[k].lower > limit) break;
            if (level > 0) {
                self(self, level - 1, levels_[level - 1][order[k].index]);
                continue;
            }
            found_.push_back(Found{order[k].index, reach_of(order[k].index)});
        }
    };
    visit(visit, levels_.size() - 1, levels_.back()[0]);
    for (const Found& f : found_) {
        if (f.lower <= limit) out.push_back(f.chunk);
    }
    // The segments set aside are measured for every point: the bound does
    // not hold for them, and there are few.
    for (size_t c = indexed_; c < chunks_.size(); ++c) out.push_back(static_cast<uint32_t>(c));
    return nearest_chunk;
}

}  // namespace orb::topology
