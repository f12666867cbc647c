// The reference guard: GDAL is handed only what the guard has read, in the form it writes.
//
// The text is taken as GDAL's user-input reader would take it
// (reference_kinds.h).  A text GDAL and PROJ read from their databases alone
// (an EPSG code, a URN, an OGC CRS URL, an authority code, a well-known
// name) goes on as it is.  WKT is read as a tree (wkt_tree.h), PROJJSON
// with the interpreter's json (projjson_tree.h), a PROJ string as PROJ
// reads it (proj_text.h), each judged by the rules of reference_places.h,
// and GDAL gets the text written from what was read; the files PROJ looks
// up by a bare name are judged where PROJ finds them, when it opens them,
// by the module's file finder (proj_finder.h).  A file name is read by
// the guard from a descriptor (reference_files.h) and its content goes
// through the same reading as a text given directly, in the way GDAL reads
// a file's content (GML with GDAL's own XML parser, gml_tree.h); GDAL gets
// that content, never the name.  Where GDAL reads a text a second time with
// a reader of its own, that reading is judged too: WKT holding CENTER_LONG
// as GDAL's node reader writes it again (wkt_tree.h), and the identifier of
// the reference GDAL has made, which it reads as "authority:code" when it
// transforms (check_made).  A text GDAL would fetch over a network, a GDAL
// virtual file name and a dictionary entry are refused.  A text GDAL
// refuses by its length before reading it goes on as a text of the same
// length that GDAL refuses the same way.  Time and memory are in proportion
// to the text.
#pragma once

#include "frame/ref.h"

namespace orb::reference_guard {

// The reader of GDAL's bindings to hand the text to.
enum class Importer {
    UserInput,  // SetFromUserInput
    Wkt,        // ImportFromWkt: the WKT content of a file
    Proj4,      // ImportFromProj4: the PROJ text content of a file
    Xml,        // ImportFromXML: the GML content of a file
};

struct Prepared {
    Importer importer;
    Ref text;
};

// The reader and text for the reference text `text` (a str).  Raises the
// base Exception "Invalid [name] parameter. ..." with a sentence that names
// what it refuses and why.  A text that is no UTF-8 (a lone surrogate) goes
// on as it is: the bindings refuse it before GDAL reads anything.
Prepared prepare(PyObject* text, PyObject* name);

// Judges the reference `srs` GDAL has made of a prepared text, raising as
// prepare does: when GDAL builds a transformation it reads "authority:code"
// of the reference's own identifier (GetAuthorityName and GetAuthorityCode
// of the root) with its user-input reader, which takes one whose authority
// is not of PROJ's database for a file name and opens it.  Such an
// identifier is refused unless it is of plain names and the working
// directory holds no entry of its name (GDAL then opens nothing and writes
// the reference out instead).
void check_made(PyObject* srs, PyObject* name);

}  // namespace orb::reference_guard
