// The shapely polygon of the polygon dict a label search is given.
#pragma once

#include "frame/ref.h"

#include <cstddef>
#include <vector>

namespace orb::topology {

// The vertices of a polygon dict of the plain kind, ring by ring, which the
// polygon made of it holds as they are: x0, y0, x1, y1, ... and each ring's
// count.  Empty for any other dict.
struct PlainOutline {
    std::vector<double> xy;
    std::vector<size_t> ring_sizes;
    bool not_finite = false;  // a vertex of exact floats held NaN or an infinity
};

// geometry.shape(polygon), where `geometry` is `shapely.geometry` as read
// now from the module global `shapely`; `outline` receives the dict's
// vertices when it is of the plain kind and shapely's own shape() is in
// place.  A polygon with an x or y that is not finite raises "Invalid
// geometric shape in [coordinates] parameter.".
Ref polygon_shape(PyObject* shapely, PyObject* geometry, PyObject* polygon, PlainOutline& outline);

}  // namespace orb::topology
