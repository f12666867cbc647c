// The shapely polygon of the polygon dict a label search is given.
#pragma once

#include "frame/ref.h"

namespace orb::topology {

// geometry.shape(polygon), where `geometry` is `shapely.geometry` as read
// now from the module global `shapely`.
Ref polygon_shape(PyObject* shapely, PyObject* geometry, PyObject* polygon);

}  // namespace orb::topology
