// Label point search: the point inside a polygon farthest from its outline
// (holes counting as outline), by a best-first search over square cells.
//
// Every cell centre asks shapely two things: whether the polygon contains
// it and how far it lies from the outline (cell_measure.cpp); the cells made
// together (the seeds, the covering grid, the quarters of a split, with the
// quarters of the cells likely to be split next) ask together.  A cell whose
// centre is d from the outline holds no point farther than d + h*sqrt(2)
// (h: half its side), so cells are popped by that bound, largest first, and
// split into quarters while the bound beats the best centre found by more
// than the tolerance.
//
// The queue reproduces the interpreter's heapq (push and pop on a list with
// the same sift steps), with `a < b` meaning a's bound is the larger: cells
// with equal bounds are common (symmetric shapes) and come out in exactly
// the order heapq gives them.  Distances and bounds are plain doubles, the
// values shapely returned, so every comparison is the interpreter's.
//
// The tolerance is in the unit of the coordinates, so a polygon narrower
// than it (most polygons in degrees) drops every grid square at its first
// pop, and the best of the seeds and the square centres may lie outside it
// (in a hole, beside a C shape, in the bend of a thin arc or river).  When
// the search ends so, and the polygon has an inside to find (a positive
// area), the label is the centre of shapely's maximum inscribed circle at
// its own default tolerance: GEOS searches the same kind of cells over an
// index of the outline, and starts from an interior point, so its centre
// lies inside, as deep as that circle.  It costs milliseconds on most
// polygons of thousands of vertices (but most of a second on a band 1e-6
// wide zig-zagging over 4,000).  A search that ends with its best centre
// inside keeps its label to the last bit.
#include "topology/labelpoint.h"

#include "topology/cell_measure.h"
#include "topology/polygon_shape.h"
#include "topology/pyobjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace orb::topology {

namespace {

// The most squares the covering grid may hold: a polygon 100,000 times
// longer than wide, searched in about a quarter of a second.
constexpr double kMaxGridCells = 1e5;

// A tolerance that is not positive never lets a cell drop for being close
// enough, so the search could split forever (a rectangle's pole lies on a
// ridge where every level doubles the cells worth splitting).  Such a
// search is refined best-first for at most this many splits.
constexpr long kUntoleratedSplits = 10000;
// Splits allowed under a positive tolerance.  A polygon whose extent dwarfs
// the tolerance (a sliver 1e20 long searched to 1.0) would need cells without
// number to meet it; past this bound the search ends with the best centre
// found.  Polygons of ordinary shape finish long before it (about half a
// second of search).
constexpr long kToleratedSplits = 100000;

// A split measures its quarters together with the quarters of up to this
// many queued cells that would be split too if popped now, found among the
// first kLookahead places of the heap (the cells popped next, unless a new
// quarter comes first).  A round of calls costs about as much as measuring
// a dozen centres, so measuring ahead cuts the cost of a split to about
// that of a cell of the first grid; quarters measured for a cell that is
// later dropped are thrown away, and the search itself (its cells, their
// order, its label) is the same.
constexpr size_t kAhead = 7;
constexpr size_t kLookahead = 15;

Cell make_cell(double x, double y, double h) {
    Cell c;
    c.x = x;
    c.y = y;
    c.h = h;
    return c;
}

// The quarters of a cell, in the order the search pushes them.
void quarters_of(const Cell& cell, Cell* out) {
    const double q = cell.h / 2.0;
    out[0] = make_cell(cell.x - q, cell.y - q, q);
    out[1] = make_cell(cell.x + q, cell.y - q, q);
    out[2] = make_cell(cell.x - q, cell.y + q, q);
    out[3] = make_cell(cell.x + q, cell.y + q, q);
}

// heapq's list heap, ordered by `before` (heapq's `<`).  The list holds
// each cell's bound and its place in a pool, so that a sift moves small
// entries; the order is the bounds' alone, as in heapq.
class CellQueue {
public:
    bool empty() const noexcept { return heap_.empty(); }
    size_t size() const noexcept { return heap_.size(); }
    // The cell at place i of the heap's list (0: the next to pop).
    Cell& at(size_t i) noexcept { return pool_[heap_[i].cell]; }

    void push(const Cell& c) {
        uint32_t slot;
        if (free_.empty()) {
            slot = static_cast<uint32_t>(pool_.size());
            pool_.push_back(c);
        } else {
            slot = free_.back();
            free_.pop_back();
            pool_[slot] = c;
        }
        heap_.push_back(Entry{c.max_distance, slot});
        sift_down(0, heap_.size() - 1);
    }

    Cell pop() {
        Entry last = heap_.back();
        heap_.pop_back();
        Entry top = last;
        if (!heap_.empty()) {
            top = heap_[0];
            heap_[0] = last;
            sift_up(0);
        }
        free_.push_back(top.cell);
        return pool_[top.cell];
    }

private:
    struct Entry {
        double max_distance;
        uint32_t cell;  // place in pool_
    };

    // Cell.__lt__: the larger bound comes first.
    static bool before(const Entry& a, const Entry& b) noexcept {
        return a.max_distance > b.max_distance;
    }

    // heapq._siftdown: the item at pos moves up past every parent it is
    // before.
    void sift_down(size_t start, size_t pos) {
        const Entry item = heap_[pos];
        while (pos > start) {
            size_t parent = (pos - 1) >> 1;
            if (!before(item, heap_[parent])) break;
            heap_[pos] = heap_[parent];
            pos = parent;
        }
        heap_[pos] = item;
    }

    // heapq._siftup: the smaller child moves up until a leaf is reached (the
    // right child unless the left is before it), then the item sifts down.
    void sift_up(size_t pos) {
        const size_t end = heap_.size(), start = pos, limit = end >> 1;
        while (pos < limit) {
            size_t child = 2 * pos + 1;
            if (child + 1 < end && !before(heap_[child], heap_[child + 1])) ++child;
            std::swap(heap_[pos], heap_[child]);
            pos = child;
        }
        sift_down(start, pos);
    }

    std::vector<Entry> heap_;
    std::vector<Cell> pool_;
    std::vector<uint32_t> free_;
};

Ref attr(PyObject* o, const char* name) { return getattr(o, name); }

// Quarters measured ahead of their split, kept until their cell is popped.
class AheadStore {
public:
    int32_t take() {
        if (!free_.empty()) {
            const int32_t slot = free_.back();
            free_.pop_back();
            return slot;
        }
        slots_.emplace_back();
        return static_cast<int32_t>(slots_.size() - 1);
    }
    void give_back(int32_t slot) {
        if (slot >= 0) free_.push_back(slot);
    }
    Cell* quarters(int32_t slot) noexcept { return slots_[static_cast<size_t>(slot)].data(); }

private:
    std::vector<std::array<Cell, 4>> slots_;
    std::vector<int32_t> free_;
};

// The quarters of a popped cell that is split, measured: those measured
// ahead, or measured now together with the quarters of up to kAhead queued
// cells that would be split too if popped now.
void split(const Cell& cell, double best, double slack, CellQueue& queue, CellMeasure& measure,
           AheadStore& ahead, Cell* out) {
    if (cell.quarters >= 0) {
        std::copy_n(ahead.quarters(cell.quarters), 4, out);
        ahead.give_back(cell.quarters);
        return;
    }
    Cell batch[4 * (1 + kAhead)];
    int32_t slots[kAhead];
    size_t n = 4, taken = 0;
    quarters_of(cell, batch);
    if (measure.compiled()) {
        const size_t places = std::min(queue.size(), kLookahead);
        for (size_t i = 0; i < places && taken < kAhead; ++i) {
            Cell& next = queue.at(i);
            if (next.quarters >= 0 || !(next.max_distance - best > slack)) continue;
            next.quarters = slots[taken++] = ahead.take();
            quarters_of(next, batch + n);
            n += 4;
        }
    }
    measure.measure(batch, n);
    std::copy_n(batch, 4, out);
    for (size_t k = 0; k < taken; ++k) std::copy_n(batch + 4 + 4 * k, 4, ahead.quarters(slots[k]));
}

// The centre of shapely's maximum inscribed circle of the polygon, when
// the polygon contains it: the label of a polygon whose own search ended
// outside.  The circle is a two-point line from its centre to the outline.
// An error of either call (a polygon GEOS cannot search, a host's shapely
// without the function) keeps the search's own label, as does a centre the
// containment test does not hold inside; a containment test that fails
// counts the centre inside, as it does for every cell.
bool inscribed_centre(PyObject* shapely, PyObject* polygon, CellMeasure& measure, double& x,
                      double& y) {
    double cx, cy;
    try {
        Ref circle = call(getattr(shapely, "maximum_inscribed_circle"), {}, {{"geometry", polygon}});
        Ref xy[2];
        unpack(item_at(getattr(circle, ORB_STR("coords")), 0), xy, 2);
        cx = to_double(xy[0]);
        cy = to_double(xy[1]);
    } catch (const PyError&) {
        swallow_error();
        return false;
    }
    Cell one = make_cell(cx, cy, 0.0);
    measure.measure(&one, 1);
    if (!one.inside) return false;
    x = cx;
    y = cy;
    return true;
}

}  // namespace

Ref polygon_label(PyObject* polygon, bool simplify, double tolerance) {
    Ref shapely = global(ORB_STR("shapely"));
    Ref geometry = getattr(shapely, ORB_STR("geometry"));
    PlainOutline outline;
    Ref shape = polygon_shape(shapely, geometry, polygon, outline);

    Ref bounds[4];
    unpack(attr(shape, "bounds"), bounds, 4);
    const double west = to_double(bounds[0]), south = to_double(bounds[1]);
    const double east = to_double(bounds[2]), north = to_double(bounds[3]);
    const double width = east - west, height = north - south;
    // A sliver's grid has about (long side / short side) squares, so one a
    // billion times longer than wide would exhaust memory.  Past
    // kMaxGridCells the squares grow until the grid holds about that many;
    // the search refines them from there.  Every other polygon keeps squares
    // of its short side.
    double cell_size = height < width ? height : width;
    if (cell_size > 0 && std::isfinite(width) && std::isfinite(height) &&
        (width / cell_size) * (height / cell_size) > kMaxGridCells) {
        // Squares of side c cover the box in about max(1, w/c) * max(1, h/c)
        // cells: c = sqrt(w h / N) while that is no longer than the short
        // side, else one row of squares of the long side over N.
        const double longer = height < width ? width : height;
        cell_size = std::max(std::sqrt(width * height / kMaxGridCells), longer / kMaxGridCells);
    }
    const double h = cell_size / 2.0;

    // First seed: shapely's centroid (IndexError for an empty polygon).
    Ref seed[2];
    unpack(item_at(attr(attr(shape, "centroid"), "coords"), 0), seed, 2);
    CellMeasure measure(shapely, shape, std::move(outline));

    // Second seed: the centre of the bounding box, kept only when strictly
    // better.  Neither seed is queued.
    Cell seeds[2] = {make_cell(to_double(seed[0]), to_double(seed[1]), 0.0),
                     make_cell(west + width / 2, south + height / 2, 0.0)};
    measure.measure(seeds, 2);
    Cell best = seeds[0];
    if (seeds[1].distance > best.distance) best = seeds[1];

    // The covering grid, column by column from the west, each column from
    // the south, positions advancing by repeated addition.  It is skipped
    // when the squares have no positive finite side (all vertices on one
    // line, or an unbounded box) and a row or column ends where adding the
    // side no longer moves the position: otherwise neither would end.
    CellQueue queue;
    if (cell_size > 0 && std::isfinite(width) && std::isfinite(height)) {
        std::vector<Cell> grid;
        for (double x = west; x < east;) {
            for (double y = south; y < north;) {
                grid.push_back(make_cell(x + h, y + h, h));
                const double next = y + cell_size;
                if (next == y) break;
                y = next;
            }
            const double next = x + cell_size;
            if (next == x) break;
            x = next;
        }
        measure.measure(grid.data(), grid.size());
        for (const Cell& c : grid) queue.push(c);
    }

    const bool tolerated = tolerance > 0;
    const double slack = tolerated ? tolerance : 0.0;
    long splits_left = tolerated ? kToleratedSplits : kUntoleratedSplits;
    AheadStore ahead;
    while (!queue.empty()) {
        check_interrupt();
        Cell cell = queue.pop();
        if (cell.distance > best.distance) best = cell;
        // A bound that does not beat the best centre by more than the
        // tolerance drops the cell; so does a NaN bound, which no split
        // could ever resolve.
        if (!(cell.max_distance - best.distance > slack) || splits_left-- <= 0) {
            ahead.give_back(cell.quarters);
            continue;
        }
        Cell quarters[4];
        split(cell, best.distance, slack, queue, measure, ahead, quarters);
        for (const Cell& c : quarters) queue.push(c);
    }

    // A best centre outside a polygon that has an inside: the label is the
    // centre of the polygon's maximum inscribed circle.  A centre whose
    // containment test failed counts as inside, so a polygon that shapely
    // cannot relate points to keeps the search's label.
    if (!best.inside && to_double(attr(shape, "area")) > 0) {
        double x, y;
        if (inscribed_centre(shapely, shape, measure, x, y)) {
            best.x = x;
            best.y = y;
        }
    }

    // The label point is read back from a shapely point of the best centre.
    Ref xy = attr(call(attr(geometry, "Point"), {number(best.x), number(best.y)}), "xy");
    Ref x = item_at(item_at(xy, 0), 0);
    Ref y = item_at(item_at(xy, 1), 0);
    Ref centroid = make_dict({{ORB_STR("x"), x}, {ORB_STR("y"), y}});
    if (simplify) return make_dict({{ORB_STR("centroid"), centroid}});
    Ref perimeter = attr(shape, "length");
    Ref area = attr(shape, "area");
    Ref boundary = make_dict({{ORB_STR("west"), bounds[0]},
                              {ORB_STR("south"), bounds[1]},
                              {ORB_STR("east"), bounds[2]},
                              {ORB_STR("north"), bounds[3]}});
    return make_dict({{ORB_STR("centroid"), centroid},
                      {ORB_STR("perimeter"), perimeter},
                      {ORB_STR("area"), area},
                      {ORB_STR("boundary"), boundary}});
}

}  // namespace orb::topology
