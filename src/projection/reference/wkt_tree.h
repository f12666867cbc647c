// Reads WKT as a tree, as PROJ reads it, and writes it again.
//
// The tree is of keywords and values, as PROJ 9.1's WKT parser reads it
// (WKTNode::createFrom of src/iso19111/io.cpp).
//
// A node is a token and, when '[' or '(' follows it, its children between
// that bracket and ']' or ')', separated by ','; a token runs to the next
// bracket, ',' or blank outside a quoted text ("..." with "" for a quote,
// or the printed quotes U+201C and U+201D).  PROJ reads at most 16 levels.
// Of what follows the root it reads only ",VERTCS[...]" after GEOGCS or
// PROJCS (ESRI's implicit compound) and ",PRIMEM[...]" after a datum, and
// passes over anything else (WKTParser::createFromWKT): a ';', a ',' after
// ESRI WKT, a DOS end-of-file byte or a second copy of the text, as .prj
// files hold them.
//
// The guard takes only: keywords that PROJ reads (its WKTConstants, in any
// letter case, which cover WKT 1 as GDAL and ESRI write it and WKT 2 of 2015
// and 2019 in all their spellings), ESRI's GEOGTRAN and the few keywords of
// later PROJ that PROJ 9.1 passes over (ANCHOREPOCH, the axis ranges
// AXISMINVALUE, AXISMAXVALUE, RANGEMEANING); values that are one
// quoted text, or a word of ASCII letters, digits and "_.+-:" (numbers,
// enumerations such as north or Cartesian, dates).  The value of each place
// where PROJ reads more than a name goes to the rules of
// reference_places.h: AUTHORITY and ID,
// EXTENSION["PROJ4",...] and ["PROJ4_GRIDS",...], REMARK, the names of
// METHOD and PROJECTION (and, for one that carries PROJ text, the names of
// the PARAMETERs beside it), PARAMETERFILE, GEOIDMODEL and the "Dataset_"
// PARAMETERs of GEOGTRAN.
//
// The text written keeps the tree, the brackets, the quotes and where blanks
// stood (each run of them written as one blank), so that what PROJ and GDAL
// look up in the whole text (the WKT dialect, reference_kinds.h) reads the
// same; values pass as they were read, but for the PROJ text of the places
// above, written in its plain form.  What PROJ passes over after the root is
// not written: it is neither read nor judged, and nothing of it reaches GDAL.
#pragma once

#include "projection/reference/reference_places.h"

#include <string>
#include <string_view>

namespace orb::wkt_tree {

// Reads the WKT `text`, judges it and returns the text written from it; in
// `read`, when given, the length of the start of `text` that PROJ reads, the
// rest being what it passes over.
std::string rewrite(std::string_view text, reference_guard::Places& places, size_t* read = nullptr);

// The text GDAL 3.6 makes of `wkt` with its own WKT node reader and writer
// (OGR_SRSNode::importFromWkt, then exportToWkt), which it applies to a WKT
// text holding "CENTER_LONG" and whose text PROJ then reads in its place.
// That reader drops every '"' and, outside quotes, every blank; knows no
// printed quotes; keeps what it read before a failure (10 levels, 1,000
// nodes, tokens of 511 bytes).  The writer quotes each leaf but numbers, the
// directions of AXIS and the type of CS, and escapes nothing.
std::string gdal_nodes(std::string_view wkt);

}  // namespace orb::wkt_tree
