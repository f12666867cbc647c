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
// indexed; a vertex at 1e308 is not.)
const double kFar = std::ldexp(1.0, 400);
const double kShortest = std::ldexp(1.0, -100);
// The bound's relative and absolute slack.
const double kSlack = std::ldexp(1.0, -40);
const double kTiny = std::ldexp(1.0, -500);

template <typename Item>
double centre_x(const Item& i) {
    return i.box.minx / 2 + i.box.maxx / 2;
}
template <typename Item>
double centre_y(const Item& i) {
    return i.box.miny / 2 + i.box.maxy / 2;
}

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

template <typename Item>
std::vector<OutlineIndex::Node> OutlineIndex::pack(std::vector<Item>& items) {
    const size_t n = items.size();
    const size_t nodes = (n + kFanout - 1) / kFanout;
    const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const size_t per_slice = kFanout * ((nodes + slices - 1) / slices);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return centre_x(a) < centre_x(b); });
    for (size_t s = 0; s < n; s += per_slice) {
        std::stable_sort(items.begin() + s, items.begin() + std::min(n, s + per_slice),
                         [](const Item& a, const Item& b) { return centre_y(a) < centre_y(b); });
    }
    std::vector<Node> out;
    out.reserve(nodes);
    for (size_t s = 0; s < n; s += per_slice) {
        const size_t slice_end = std::min(n, s + per_slice);
        for (size_t b = s; b < slice_end; b += kFanout) {
            const size_t e = std::min(slice_end, b + kFanout);
            Box box = items[b].box;
            for (size_t i = b + 1; i < e; ++i) {
                box.minx = std::min(box.minx, items[i].box.minx);
                box.miny = std::min(box.miny, items[i].box.miny);
                box.maxx = std::max(box.maxx, items[i].box.maxx);
                box.maxy = std::max(box.maxy, items[i].box.maxy);
            }
            out.push_back(Node{box, static_cast<uint32_t>(b), static_cast<uint32_t>(e)});
        }
    }
    return out;
}

OutlineIndex::OutlineIndex(const double* xy, const std::vector<size_t>& ring_sizes) {
    size_t total = 0;
    for (size_t m : ring_sizes) total += m;
    xy_.assign(xy, xy + 2 * total);

    // The range, the longest segment, and the typical one: the median of
    // the longer sides of the segments' boxes.
    usable_ = true;
    std::vector<double> extents;
    size_t start = 0;
    for (size_t m : ring_sizes) {
        for (size_t v = start; v < start + m; ++v) {
            if (!(std::fabs(xy_[2 * v]) <= kFar && std::fabs(xy_[2 * v + 1]) <= kFar)) usable_ = false;
        }
        for (size_t v = start; v + 1 < start + m; ++v) {
            const double dx = xy_[2 * v + 2] - xy_[2 * v], dy = xy_[2 * v + 3] - xy_[2 * v + 1];
            const double extent = std::max(std::fabs(dx), std::fabs(dy));
            if (extent != 0 && extent < kShortest) usable_ = false;
            longest_ = std::max(longest_, std::sqrt(dx * dx + dy * dy));
            extents.push_back(extent);
        }
        start += m;
    }
    if (!usable_ || extents.empty()) {
        usable_ = false;
        return;
    }
    std::nth_element(extents.begin(), extents.begin() + extents.size() / 2, extents.end());
    // A chunk's box spans at most kChunkSegments typical segments, so a long
    // segment (a rectangle's side among the small holes of a map sheet)
    // stands alone in its own box and the box stays near its segments.
    const double widest = kChunkSegments * extents[extents.size() / 2];

    start = 0;
    for (size_t m : ring_sizes) {
        ring_starts_.push_back(start);
        size_t first = start;
        while (first + 1 < start + m) {
            Chunk c{{xy_[2 * first], xy_[2 * first + 1], xy_[2 * first], xy_[2 * first + 1]},
                    static_cast<uint32_t>(first), static_cast<uint32_t>(first)};
            while (c.last + 1 < start + m && c.last - first < kChunkSegments) {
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
    levels_.push_back(pack(chunks_));
    while (levels_.back().size() > 1) {
        std::vector<Node> above = pack(levels_.back());
        levels_.push_back(std::move(above));
    }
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
    return compared;
}

int32_t OutlineIndex::candidates(double px, double py, int32_t near, std::vector<uint32_t>& out) const {
    if (!usable_) return -1;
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
    return nearest_chunk;
}

}  // namespace orb::topology
