// Thin wrappers around the calls ProjectionHelper makes into GDAL's spatial
// reference bindings (the module global `osr`, read at each call).
#pragma once

#include "frame/ref.h"

namespace orb::osr_calls {

// osr.UseExceptions(): every later failing osr call raises, process-wide.
void use_exceptions(PyObject* osr);

// A new spatial reference read from an EPSG code (an exact int) or from any
// other value through GDAL's user-input reader, set to the traditional GIS
// axis order (x longitude or easting, y latitude or northing).  Of a text,
// GDAL reads only what the reference guard has read and written, with the
// reader GDAL would use for it (for a file's content, the reader GDAL uses
// for the content); what the guard refuses raises with a message naming
// the parameter `name` (see reference_guard.h).
Ref reference(PyObject* osr, PyObject* value, PyObject* name);

// The ESRI-style WKT of a copy of `srs` (the reference itself is unchanged).
Ref esri_wkt(PyObject* srs);

// srs.IsSame(other) by the interpreter's truth test.
bool is_same(PyObject* srs, PyObject* other);

// osr.CoordinateTransformation(source, target).
Ref transformation(PyObject* osr, PyObject* source, PyObject* target);

// transformer.TransformPoint of the `n` values (2 to 4: x, y, then z and t;
// without t, GDAL takes the point without a time).  A vertex GDAL could not
// transform raises RuntimeError every time, with GDAL's words where GDAL
// gives them, never comes back as infinities.
Ref transform_point(PyObject* transformer, PyObject* const* values, size_t n);

}  // namespace orb::osr_calls
