// Reads PROJJSON with the interpreter's json and writes it again.
//
// The text is read with json.loads (the module global, looked up at each
// call).  A key that PROJ 9.1's reader reads nowhere (a title, "$schema",
// is_deprecated, the keys of later schemas) is left out, at every level,
// once its value is found to be one PROJ's JSON reader would read too; the
// value of each place where PROJ reads more than a name goes to the rules
// of reference_places.h: "id" and "ids", "remarks", the "name" of a
// "method" (and, for one that carries PROJ text, the names of the
// "parameters" beside it), the string "value" of a parameter (a file
// name), and the "name" of a "geoid_model" or of the members of
// "geoid_models".  GDAL is handed json.dumps of the value checked, its PROJ
// text in the plain form.
#pragma once

#include "frame/ref.h"
#include "projection/reference/reference_places.h"

namespace orb::projjson_tree {

// Reads the PROJJSON `text` (a str), judges it and returns the text written
// from it.
Ref rewrite(PyObject* text, reference_guard::Places& places);

}  // namespace orb::projjson_tree
