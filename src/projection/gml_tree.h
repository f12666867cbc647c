// GML, the XML content of a reference file, read with GDAL's own XML parser
// and written again with its serializer, for GDAL's GML reader
// (importFromXML).
//
// That reader writes the authority names of the GML's identifiers into a
// WKT tree of its own between quotes it does not escape, and PROJ reads the
// WKT: a '"' in a name would end it there and add nodes of the text's
// choosing.  So the text is parsed with gdal.ParseXMLString (GDAL's
// CPLParseXMLString, which opens no file and resolves no entity), no value
// of the tree (element, attribute, text, comment) may hold a '"', and GDAL
// gets gdal.SerializeXMLTree of the tree judged.  A text that parser
// refuses goes on as it is: GDAL's GML reader parses it first, the same
// way, and fails there with that parser's error.
// The identifier GDAL makes of the GML is judged once GDAL has made the
// reference (reference_guard.h, check_made).
#pragma once

#include "frame/ref.h"

namespace orb::gml_tree {

// The text GDAL's GML reader is handed for the GML `gml` (a str).
Ref rewrite(PyObject* gml);

}  // namespace orb::gml_tree
