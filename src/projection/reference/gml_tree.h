// Reads the GML of a reference file with GDAL's own XML parser.
//
// The XML is read before GDAL's GML reader (importFromXML) reads it.
//
// That reader writes the authority names of the GML's identifiers into a
// WKT tree of its own between quotes it does not escape, and PROJ reads the
// WKT: a '"' in a name would end it there and add nodes of the text's
// choosing.  So the text is parsed with gdal.ParseXMLString (GDAL's
// CPLParseXMLString, which opens no file and resolves no entity), and no
// value of the tree (element, attribute, text, comment) may hold a '"'.
// The walk of the tree meets at most one node for each character of the
// text, as many as GDAL's parser can make of it, so a host's parser that
// returns a list holding itself is refused at once.
// GDAL gets the text as read: its reader runs that same parser on it first
// and so reads the tree judged, and a text the parser refuses it refuses
// there, with the parser's own error.  The identifier GDAL makes of the GML
// is judged once GDAL has made the reference (reference_guard.h,
// check_made).
// A file that is not UTF-8 is read as Latin-1 characters, which the bindings
// hand GDAL as their UTF-8, the one form they pass: the parser reads
// values, quoted text and comments whole, so GDAL reads the same reference
// as from the bytes (the names then as the characters the file means).  In
// a tag, outside quotes, the parser splits a character into its bytes, its
// messages cut what they quote at 500 bytes, within a character or not,
// and a character reference (&#xD800;) may name no character: what it then
// answers, the tree or its message, is no UTF-8, which the bindings cannot
// hand back, so such a file cannot be judged and is refused by its name.
#pragma once

#include "frame/ref.h"

#include <string_view>

namespace orb::gml_tree {

// Judges the GML `gml` (a str), which then goes to GDAL's GML reader as it
// is.  `latin1_file` names the file when `gml` holds its bytes, which are
// not UTF-8, as Latin-1 characters; it is empty for UTF-8 text.
void check(PyObject* gml, std::string_view latin1_file = {});

}  // namespace orb::gml_tree
