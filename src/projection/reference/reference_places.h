// Judges the values of a reference in the places where GDAL or PROJ read more than a name.
//
// Those places hold PROJ text, file names and identifiers.  The WKT
// and PROJJSON readers (wkt_tree.h, projjson_tree.h) and the guard's own
// reading of PROJ strings hand each such value here, as UTF-8.
//
// PROJ text stands in a PROJ string, a WKT 1 EXTENSION["PROJ4",...], a
// remark holding "PROJ CRS string: " (PROJ takes what follows, up to ". ",
// for the PROJ string of the CRS) and a method named "PROJ-based operation
// method: ...", "PROJ-based operation method (approximate): ..." (read as
// a PROJ string) or "PROJ ..." (split at each blank into a step and its
// parameters).  It is read as PROJ reads it (proj_text.h), each value is
// judged, and it goes on in the plain form the guard writes.  A value must
// be one that PROJ writes again unquoted and reads again the same: not
// empty, not ending in ',' or '=', and without blanks, ';', '#', control
// characters or a leading quote (a title may hold blanks).
//
// File names stand in the values of PROJ's file parameters (init,
// nadgrids, geoidgrids, grids, xy_grids, z_grids, file, model), in
// PARAMETERFILE, EXTENSION["PROJ4_GRIDS",...], a PROJJSON parameter's
// string value, a geoid model named "PROJ file" and the "Dataset_"
// parameters of an ESRI GEOGTRAN.  Lists split at ',' and a leading '@'
// goes, as PROJ reads them; an init value "file:section" names the file
// before its last ':' (and, before its first, the file "epsg" or "IGNF"
// PROJ asks after when it reads "epsg:" and "IGNF:").  Each name must be a
// plain name, which PROJ's rewriting of pipelines cannot split or join: no
// blank, ';', '#', quote, '+', '=' or control character, and no URL; and a
// bare name must hold no ".." part, with which it would leave PROJ's
// folders and, with networking on, the path of PROJ's endpoint.  A
// name PROJ opens without looking it up (proj_files::bypasses_finder) is
// judged here as the file PROJ opens (proj_files::judge): the section PROJ
// reads of an init file, and a model or triangulation file PROJ reads as
// JSON, are judged too.  A bare name PROJ looks up through the module's
// finder, which judges the file PROJ finds when PROJ opens it: it is
// recorded (proj_lookups.h), with the sections PROJ is to read of an init
// file.  The grids a model file names ("filename") are judged the same way,
// but are no plain PROJ text (model_grid).
//
// Identifiers (the authority, code and version of AUTHORITY, ID, "id" and
// "ids") must be plain names of ASCII letters, digits, '_', '-' and '.':
// GDAL reads "authority:code" as a reference of its own while it compares
// and transforms, which would fetch one made into a URL.
#pragma once

#include "projection/reference/proj_text.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orb::reference_guard {

// A part of an identifier that is a plain name (ASCII letters, digits, '_',
// '-' and '.', at least one).
bool plain_identifier(std::string_view part);

class Places {
public:
    // The values of the reference being read on this thread
    // (proj_lookups::reading), from the interpreter's side: the table of
    // other names of grids may be read.
    Places();
    // The values of a file the finder judges, whose names are charged to
    // `parameter`; with `interpreter`, the table may be read.
    Places(std::string parameter, bool interpreter);

    // PROJ text, in the plain form.
    std::string proj_text(std::string_view text);
    // A method name: true when it carries PROJ text, which is then written
    // in the plain form.
    bool method_name(std::string& name);
    // A remark, its PROJ text written in the plain form.
    void remark(std::string& text);
    // The name of a geoid model.
    void geoid_model(std::string_view name);
    // A list of grid files, the value of `place`.
    void grid_list(std::string_view value, std::string_view place);
    // A parameter of an ESRI GEOGTRAN: "Dataset_" and a grid name.
    void geogtran_parameter(std::string_view name);
    // One part of an identifier.
    void identifier(std::string_view part);
    // The name of a parameter of a method that carries PROJ text, which
    // PROJ adds to that text as "+name=value".
    void proj_parameter(std::string_view name);
    // The sections of the init file `content` PROJ is to read, each read as
    // PROJ reads it and judged as PROJ text.
    void init_sections(std::string_view content, const std::vector<std::string>& sections);
    // A grid named in the model file `model` ("filename"), which PROJ opens
    // as it stands (up to a NUL).
    void model_grid(std::string_view name, std::string_view model);

private:
    // What PROJ reads a file as, beyond its type.
    enum class Kind { Grid, Json };

    void check_tokens(const std::vector<proj_text::Token>& tokens, bool words);
    void file_name(std::string_view name, std::string_view place, Kind kind);
    void init_value(std::string_view value);
    // The section that the line at the offset `at` of `content` opens.
    void init_section(std::string_view content, size_t at, std::string_view section);
    // The file PROJ opens by the path `name` of its own, judged once.
    void opened(std::string_view name, std::string_view place, Kind kind);
    void record(std::string_view name);

    std::string parameter_;
    bool interpreter_;
    // Paths of files judged, each judged once per text.
    std::unordered_set<std::string> judged_;
};

}  // namespace orb::reference_guard
