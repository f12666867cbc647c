// An index of a polygon's outline for the label search.  The rings are cut
// into runs of consecutive segments (chunks) whose bounding boxes are packed
// into a tree; for a point, the index names every chunk that may hold the
// segment nearest to it, and for a box every chunk whose box meets it.  It
// only chooses which pieces of the outline are measured: every distance the
// search uses is measured by shapely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orb::topology {

class OutlineIndex {
public:
    // Segments per chunk: a chunk is measured by one distance call, whose
    // cost is mostly fixed, and its box stays close to its segments.
    static constexpr size_t kChunkSegments = 8;

    // The rings as stored in the polygon, one after the other: `xy` holds
    // x0, y0, x1, y1, ... and ring r has ring_sizes[r] vertices, its last
    // repeating its first.  An index that is not usable (see usable())
    // names no chunk.
    OutlineIndex(const double* xy, const std::vector<size_t>& ring_sizes);

    // Whether the coordinates lie in the range where the bounds below hold:
    // finite, within 2^400 of the origin, and every segment either of zero
    // length or at least 2^-100 long on one axis.  A few segments with an
    // end beyond 2^400 are allowed: each is a chunk set aside, outside the
    // tree, that every query names.
    bool usable() const noexcept { return usable_; }
    // Whether a centre lies in that range.
    static bool usable_point(double x, double y) noexcept;

    size_t chunk_count() const noexcept { return chunks_.size(); }
    // Chunk c runs from vertex first_vertex(c) to vertex last_vertex(c) of
    // `xy`, both included: the segments between them, in ring order.
    size_t first_vertex(size_t c) const noexcept { return chunks_[c].first; }
    size_t last_vertex(size_t c) const noexcept { return chunks_[c].last; }
    // The ring chunk c belongs to (0 the first).
    size_t chunk_ring(size_t c) const noexcept;
    // The box of chunk c: its least and greatest x and y.
    void chunk_box(size_t c, double& minx, double& miny, double& maxx, double& maxy) const noexcept {
        const Box& b = chunks_[c].box;
        minx = b.minx, miny = b.miny, maxx = b.maxx, maxy = b.maxy;
    }
    // The vertices as given: x0, y0, x1, y1, ...
    const double* vertices() const noexcept { return xy_.data(); }

    // Appends to `out` every chunk whose box meets the box from (minx, miny)
    // to (maxx, maxy), edges included.  Returns the number of boxes it
    // compared, the measure of its work.
    size_t chunks_meeting(double minx, double miny, double maxx, double maxy,
                          std::vector<uint32_t>& out) const;

    // Appends to `out` every chunk that may hold the segment whose measured
    // distance to (px, py) is the smallest: the chunks whose segments lie
    // within the bound below of the point, and those set aside.  A point
    // beyond the range (see usable_point) is given those set aside when they
    // lie far nearer than the tree; else none, and the caller measures the
    // whole outline.  `near` names a chunk likely to be near
    // (the one found nearest for the previous point, or -1): its reach
    // bounds the search from the start.  Returns the chunk of the nearest
    // reach, the hint for a point close by.
    int32_t candidates(double px, double py, int32_t near, std::vector<uint32_t>& out) const;

private:
    struct Box {
        double minx, miny, maxx, maxy;
    };
    struct Chunk {
        Box box;
        uint32_t first, last;  // vertex range in xy_
    };
    // A tree node: its box and the range [begin, end) of its children in the
    // level below (chunks at level 0).
    struct Node {
        Box box;
        uint32_t begin, end;
    };

    // How far p lies outside [lo, hi], or 0.
    static double axis_apart(double p, double lo, double hi) noexcept;
    // The square of the distance from the point to a box: no point of the
    // box is nearer.
    static double box_distance_squared(const Box& b, double px, double py) noexcept;
    // The distance from the point to the nearest segment of the chunk by the
    // formula shapely measures with, as a bound for the search (see the
    // source's header).
    double chunk_reach(const Chunk& c, double px, double py) const noexcept;
    // The least chunk_reach over the chunks set aside (infinite if none).
    double aside_reach(double px, double py) const noexcept;

    std::vector<double> xy_;
    std::vector<size_t> ring_starts_;  // the first vertex of each ring, in order
    std::vector<Chunk> chunks_;  // the tree's chunks, then those set aside
    size_t indexed_ = 0;         // the tree's chunks: chunks_[0, indexed_)
    double root_minx_ = 0, root_miny_ = 0, root_maxx_ = 0, root_maxy_ = 0;  // the tree's box
    double widest_finite_ = 0;   // the longest side of a segment of finite squared length
    std::vector<std::vector<Node>> levels_;  // levels_[0] over chunks_, root level last
    double longest_ = 0.0;                   // the longest segment in the tree, an upper bound
    bool usable_ = false;

    // Scratch of a query: the chunks found within the bound as it stood.
    struct Found {
        uint32_t chunk;
        double lower;
    };
    mutable std::vector<Found> found_;
};

}  // namespace orb::topology
