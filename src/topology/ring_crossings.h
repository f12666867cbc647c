// shapely's plain containment test of a polygon, counted over an index of
// its rings: the label search's test of a cell centre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orb::topology {

class RingCrossings {
public:
    enum Verdict : char {
        kOutside = 0,
        kInside = 1,
        // Where shapely settles a sign in extended precision (a point within
        // rounding of an edge's line, inside its box): shapely is asked.
        kUntold = 2,
    };

    // The rings as stored in the polygon, one after the other: `xy` holds
    // x0, y0, x1, y1, ... and ring r has ring_sizes[r] vertices, the shell
    // first.  A locator that is not usable() tells nothing.
    RingCrossings(const double* xy, const std::vector<size_t>& ring_sizes);
    RingCrossings(const RingCrossings&) = delete;
    RingCrossings& operator=(const RingCrossings&) = delete;

    // Every coordinate finite and every ring closed of four vertices or more,
    // as shapely makes the rings of a polygon.
    bool usable() const noexcept { return usable_; }

    // Whether the polygon contains (px, py), as shapely's plain test answers.
    Verdict contains(double px, double py) const;

private:
    struct Box {
        double minx, miny, maxx, maxy;
    };
    // A run of at most kChunkSegments consecutive segments of one ring.
    struct Chunk {
        Box box;
        uint32_t first, last;  // vertex range in xy_, both included
        uint32_t ring;
    };
    // A packed tree over boxes: level 0 over the items, the root level last.
    struct Node {
        Box box;
        uint32_t begin, end;  // children in the level below
    };
    class Tree {
    public:
        // Orders `items` (anything with a .box) and builds the levels over them.
        template <typename Item>
        void build(std::vector<Item>& items);
        // Calls visit(i) for every item i whose box meets the box q (edges
        // included); items[i] as ordered by build.
        template <typename Item, typename Visit>
        void query(const std::vector<Item>& items, const Box& q, Visit&& visit) const;

    private:
        std::vector<std::vector<Node>> levels_;
    };

    // The ring's crossings with the ray east of (px, py) over the chunks
    // found: adds to the ring's state (see State).
    void count_chunk(const Chunk& c, double px, double py, unsigned char& state) const;

    std::vector<double> xy_;
    bool usable_ = false;
    Box shell_box_{};
    std::vector<Chunk> shell_chunks_, hole_chunks_;
    struct HoleItem {
        Box box;
        uint32_t ring;
    };
    std::vector<HoleItem> holes_;  // ordered by hole_tree_
    Tree shell_tree_, hole_chunk_tree_, hole_tree_;

    // Scratch of one call: the holes whose box holds the point and their
    // states, indexed by ring.
    mutable std::vector<unsigned char> state_;
    mutable std::vector<uint32_t> covering_;
};

}  // namespace orb::topology
