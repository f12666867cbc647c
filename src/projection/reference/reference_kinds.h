// Tells what kind of reference text GDAL and PROJ take a text for.
//
// The order is the one in which GDAL 3.6's user-input
// reader (OGRSpatialReference::SetFromUserInput) and PROJ 9.1's
// proj_create (io.cpp, createFromUserInput) take it.
//
// GDAL, after dropping one "ESRI::" (any letter case), takes a text as:
// WKT when it starts with one of its WKT keywords; an EPSG code ("EPSG:n",
// "EPSGA:n", handed to PROJ whole when it holds a '+', as in
// EPSG:4326+5773); an OGC URN or CRS URL and "AUTO:..." (handed to PROJ);
// "OGC:", "CRS:", NAD27, NAD83, WGS84, WGS72 (names of its own); a
// dictionary entry "DICT:file,code"; PROJJSON when it starts with '{' and
// holds "type" and a CRS type name; PROJ text when it holds "+proj" or
// "+init" (handed to PROJ with " +type=crs" added unless it holds
// "type=crs"); a URL, which it fetches; "osgb:BNG"; "authority:code" when
// what stands before the last ':' is an authority of PROJ's database; and
// otherwise a file name, which it opens.  PROJ, handed a text, drops the
// blanks ' ', tab, CR and LF before it and reads it as PROJJSON when it
// starts with '{', as WKT when it starts with one of its WKT keywords and
// '[' (blanks between), as a PROJ string when it holds PROJ's marks of one
// ("proj=" or "init=" first or after a blank, "title=" first), and
// otherwise from its database alone.
//
// The texts GDAL and PROJ read from their databases alone go on as they
// are: none of them can also be a file name GDAL would open, since GDAL
// tries a file only after every other form.  The others are read by the
// guard itself (reference_guard.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orb::reference_kinds {

// GDAL's reading of a text.
enum class Branch {
    Wkt,        // importFromWkt
    Epsg,       // importFromEPSG of the number
    Proj,       // proj_create of the whole text: EPSG codes with '+', URNs, CRS URLs, AUTO
    Names,      // OGC:, CRS:, NAD27..., osgb:BNG, authority:code of the database
    Dict,       // DICT:file,code
    ProjJson,   // proj_create of PROJJSON
    Proj4,      // importFromProj4
    Url,        // importFromUrl
    File,       // a file name
};

// What reads the text in the end.
enum class Reader { Wkt, Json, ProjString, Database, Dict, Url, File };

struct Route {
    Branch branch = Branch::File;
    Reader reader = Reader::File;
    // Where GDAL's text starts (after "ESRI::"), and the reader's (after
    // PROJ's leading blanks).
    size_t start = 0, reader_start = 0;
    // GDAL refuses the text by its length before reading any of it.
    bool too_long = false;
    // What GDAL and PROJ look for in the whole text of a PROJ string: GDAL
    // adds " +type=crs" to a text without "type=crs", and PROJ opens its
    // database unless the text holds "proj=" and no "init=".
    bool type_crs = false, proj_eq = false, init_eq = false;
    // PROJJSON that holds "datum_ensemble" GDAL reads with its own JSON
    // reader first, drops the identifiers of the members of each
    // "members" list and hands PROJ what that reader writes.
    bool ensemble = false;
    bool operator==(const Route& o) const {
        return branch == o.branch && reader == o.reader && too_long == o.too_long &&
               type_crs == o.type_crs && proj_eq == o.proj_eq && init_eq == o.init_eq &&
               ensemble == o.ensemble;
    }
    bool operator!=(const Route& o) const { return !(*this == o); }
};

// The route of `text` (UTF-8, up to its first NUL) through
// SetFromUserInput.
Route route(std::string_view text);

// The reader PROJ's proj_create takes for `text` (createFromUserInput), and
// in `start` where its text begins after the blanks it drops.
Reader proj_reader(std::string_view text, size_t& start);

// A text of `bytes` bytes that takes the same branch as a text refused by
// its length and is refused by that length too, reading nothing.
std::string too_long_text(Branch branch, size_t bytes);

// The dialect PROJ's WKT parser guesses for `wkt` (WKTParser::guessDialect,
// and whether it holds PARAMETER["X_Scale", which makes it read ESRI names
// strictly), and whether GDAL finds "CENTER_LONG" in it: what the WKT
// reading looks up in the whole text besides its structure.
struct WktSignature {
    int dialect = 0;
    bool x_scale = false, center_long = false;
    bool operator==(const WktSignature& o) const {
        return dialect == o.dialect && x_scale == o.x_scale && center_long == o.center_long;
    }
};
WktSignature wkt_signature(std::string_view wkt);

// Whether `word` is a WKT keyword of PROJ's (any letter case).
bool proj_wkt_keyword(std::string_view word);

}  // namespace orb::reference_kinds
