// Guards in front of the GEOS calls that crash or never return when a
// coordinate is not finite.  Each first reads the geometry's coordinates in
// one pass; only when one of them is NaN or infinite does it walk the
// geometry part by part and judge it as GEOS would.  What it refuses raises
// "Invalid [geometry] parameter." as the base exception class; everything
// else reaches shapely exactly as before.
#pragma once

#include "frame/ref.h"

namespace orb::topology {

// shapely.buffer: GEOS reads the first point of a line, or of a hole, from
// which it has dropped every vertex that is not finite.  `probe` builds the
// buffer of a point with the caller's options: an empty one (a flat cap)
// reads no point, and its failure is the failure the call would have had.
template <class Probe>
void guard_buffer(PyObject* geometry, double distance, PyObject* single_sided, Probe probe);
// None; a crash when the options read a point; a crash whatever they are.
enum class BufferRisk { None, ReadsPoint, Always };
BufferRisk buffer_at_risk(PyObject* geometry, double distance, PyObject* single_sided);

// shapely.shortest_line with the first geometry prepared: GEOS indexes
// runs of at most seven vertices and, when the nearest run has no segment
// of finite ends, reads a location it never found.
void guard_nearest(PyObject* a, PyObject* b);

// shapely.clip_by_rect: with a NaN side GEOS may walk round the rectangle
// for ever on a polygon, whatever its coordinates; lines and points go on.
void guard_clip(PyObject* geometry, const double* sides);

[[noreturn]] void refuse_geometry();

// Whether no x or y of the polygon's rings (a list of rings, each a list
// of vertices) is a float that is NaN or infinite.  Only lists and numbers
// are read, without running any code of theirs.
bool polygon_finite(PyObject* rings);

template <class Probe>
void guard_buffer(PyObject* geometry, double distance, PyObject* single_sided, Probe probe) {
    const BufferRisk risk = buffer_at_risk(geometry, distance, single_sided);
    if (risk == BufferRisk::Always || (risk == BufferRisk::ReadsPoint && probe())) refuse_geometry();
}

}  // namespace orb::topology
