// The cells of the label search and their measuring: whether the polygon
// contains a cell's centre, and how far the centre lies from the outline,
// asked of shapely for many centres at once.
#pragma once

#include "frame/ref.h"
#include "topology/polygon_shape.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orb::topology {

struct Cell {
    double x = 0.0, y = 0.0;  // centre
    double h = 0.0;           // half the side
    double distance = 0.0;    // signed distance of the centre to the outline
    double max_distance = 0.0;
    bool inside = false;      // the centre counts as inside the polygon
    int32_t quarters = -1;    // the search's quarters of this cell measured ahead, or -1
};

// Clears a pending error of the Exception family; rethrows any other
// (KeyboardInterrupt, SystemExit), so that an interrupt still stops the
// search.
void swallow_error();

// Runs the interpreter's pending signal handlers; raises what they raise (a
// KeyboardInterrupt from Ctrl-C), so that a long search stops within a
// fraction of a second.
void check_interrupt();

class CellMeasure {
public:
    // `polygon` is the shapely polygon; the shapely functions are read from
    // the module `shapely` now, once for the search.  `outline` holds its
    // vertices when the dict it was made of told them (else it is empty).
    CellMeasure(PyObject* shapely, PyObject* polygon, PlainOutline outline);
    ~CellMeasure();
    CellMeasure(const CellMeasure&) = delete;
    CellMeasure& operator=(const CellMeasure&) = delete;

    // Sets `inside`, `distance` and `max_distance` of cells[0, n) from their
    // centre and half side.
    void measure(Cell* cells, size_t n);
    // Whether the measuring runs in shapely's compiled functions alone, so
    // that cells measured ahead of need are seen by no one.
    bool compiled() const noexcept;

private:
    struct Host;
    struct Compiled;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace orb::topology
