// Method table of class ProjectionHelper: WKT projection definitions and re-projection of geometry dicts.
#include "frame/method.h"
#include "projection/definition.h"
#include "projection/reprojection.h"

namespace {

using orb::Kind;

// Docstring of the class as a whole, the third member of the table built in
// projectionhelper_class(). Like the other doc texts, it sits in the unnamed namespace, so it has
// internal linkage and only that table reaches it. It is a raw string delimited by doc( and )doc,
// so its quotes, backslashes and parentheses need no escaping. The text must never hold the
// sequence )doc followed by a double quote, which would end the literal early.
const char* const kClassDoc = R"doc(Re-projection of geometry dicts between spatial reference systems.

Derived from Projection.  An instance holds one source and one target
reference, given as EPSG codes or as any text GDAL's spatial reference
library reads (WKT such as that of definition(), PROJJSON, PROJ strings,
"EPSG:n", the path of a local .prj file); GDAL reads only what the module
has read of such a text itself, in the form the module writes (see
__init__), so that a reference never blocks the call and never connects to
a host the text names.  The instance keeps the coordinate transformation
between the two references and two map scale denominators, and re-projects
whole geometry dicts vertex by vertex with project().  The attributes
sourceProjection and targetProjection hold the ESRI-style WKT text of the
two references.  Creating an instance switches GDAL's spatial reference
bindings to raising exceptions for the whole process.)doc";

// Doc of the definition entry, which the table registers with Kind::Class. Its Args section names
// the eight parameters in the same order as the table's entries, with the same defaults:
// 'GaussKruger', 2000, None, 0.0, None, 0.0, 25.0 and 47.0. Nothing ties the text to those
// entries, so a default changed in the table has to be changed here by hand, and the reverse. The
// worked Albers and Mercator figures are fixed text that nothing in this file computes.
const char* const kDefinition = R"doc(WKT 1 definition of a projected coordinate system.

Fills a fixed template with the spheroid and datum of the code's record and
the projection parameters; nothing is validated beyond the range tests.

Args:
    projection: "GaussKruger" (default; also "Gauss-Kruger", "Gauss"),
        "Lambert" ("Lambert_Conformal_Conic"), "Albers"
        ("Albers_Conic_Equal_Area") or "WebMercator" ("Pseudo-Mercator"),
        in any case, surrounding blanks ignored.
    crs: coordinate system code 1954, 1980, 1984 or 2000 (default); any
        other int falls back to 2000.
    centralMeridian: decimal degrees, -180 to +180; None (default) gives 0
        for Gauss-Kruger and web Mercator and 105.0 for Lambert and Albers.
    originLatitude: latitude of origin, -90 to +90; default 0.0 (not used
        by web Mercator).
    falseEasting: metres, a number or a numeric text ("500000", "5e5"),
        written as its str; None (default) gives 500000.0 for Gauss-Kruger
        and 0 otherwise.
    falseNorthing: metres; default 0.0.
    standard_parallel_1: first standard parallel of Lambert and Albers, -90
        to +90; default 25.0.
    standard_parallel_2: second standard parallel of Lambert and Albers,
        -90 to +90; default 47.0.

Returns:
    The WKT text of the projected coordinate system.  The Albers and web
    Mercator texts name the authority of the WGS 84 datum only on the WGS
    84 spheroid (code 1984), since GDAL cannot transform to that datum on
    another spheroid.

    A web Mercator text means the projection its parameters state, read
    the same way as a source and as a target.  On the WGS 84 spheroid
    (code 1984) with a central meridian, false easting and false northing
    that all equal 0 (0, 0.0 or -0.0) it is the text of EPSG:3857, "WGS 84
    / Pseudo-Mercator", with that authority: the spherical web Mercator of
    Projection.webMercator.  Every other web Mercator text, on another
    spheroid, meridian or false origin (WGS 84 with meridian 0 and a false
    origin too), means the Mercator projection on the record's spheroid
    with the meridian and false origin written in it.  It carries no
    EPSG:3857 authority, and on WGS 84 it is named "WGS 84 / Mercator",
    since GDAL and PROJ take any Mercator text named "WGS 84 /
    Pseudo-Mercator" for EPSG:3857.  Its northings are ellipsoidal ones and
    differ from the spherical ones of Projection.webMercator (some 27 km at
    latitude 40 on WGS 84).

    Likewise an Albers text means the ellipsoidal Albers equal-area
    projection on the record's spheroid to GDAL and PROJ, while
    Projection.albers is its spherical form: Projection.albers(120.0, 40.0,
    105.0, 0.0, 25.0, 47.0) gives (1252925.98, 4416377.83), while the
    Albers text of the same parameters (those of definition("Albers"))
    takes (120, 40) to (1254749.74, 4394828.70) through GDAL; the two
    differ by up to some 27 km over the globe.

Raises:
    Exception: an unknown projection name, or a central meridian, origin
        latitude or standard parallel out of range.
    Exception: "Invalid [falseEasting: {}] parameter. Should be a finite
        decimal number." (the value's str in the braces) for a false
        easting whose str is not a decimal number (an optional sign, ASCII
        digits with at most one decimal point, an optional exponent) or
        is not finite, such as "x", "1_000", nan or inf, after the range
        tests; the same for falseNorthing (nan, inf).)doc";

// Doc of __init__, the longest text of the table. It describes the four parameter entries
// sourceProjection, targetProjection, sourceScale and targetScale, whose defaults in the table
// (None, None, 1 and 1) agree with its Args section. As with the other docs, the text is handed to
// the table unchanged, so the exception wordings it quotes must be kept in step with wherever
// those messages are raised.
const char* const kInit = R"doc(Prepare the transformation from a source to a target reference.

Args:
    sourceProjection: EPSG code (an int) or a reference text (see below);
        None (default) for EPSG 4326.
    targetProjection: EPSG code or text, as for the source; None (default)
        for EPSG 4326.
    sourceScale: scale denominator of the source coordinates; values of 0
        or less count as 1 (default).  x and y are multiplied by it before
        the transformation.
    targetScale: scale denominator of the target coordinates; values of 0
        or less count as 1 (default).  Transformed x and y are divided by it.

Both references use the traditional GIS axis order (x longitude or easting,
y latitude or northing).  When they describe the same system no
transformation is made and project() returns its argument unchanged.

A reference text is taken as GDAL's reader takes it (up to a first NUL, one
"ESRI::" prefix dropped), and GDAL reads only what the module has read
itself, in the form the module writes, so that a text from an untrusted
source never blocks the call and never makes a connection to a host it
names:

- Texts GDAL and PROJ read from their databases alone go on as they are:
  "EPSG:n" (compound "EPSG:4326+5773" too), OGC URNs, the OGC CRS URLs
  http(s)://(www.)opengis.net/def/crs... (a compound one of such URLs
  only), "AUTO:...", "OGC:CRS84", NAD27, NAD83, WGS84, WGS72 and
  "authority:code" of an authority of PROJ's database ("ESRI:102100",
  "IGNF:LAMB93").
- WKT (1 as GDAL and ESRI write it, 2 of 2015 and 2019) is read as a tree
  of keywords and values, as PROJ reads it: every keyword must be one PROJ
  reads (or ESRI's GEOGTRAN, or ANCHOREPOCH, AXISMINVALUE, AXISMAXVALUE and
  RANGEMEANING, which later PROJ writes and this one passes over), and
  every value a quoted text or a word of ASCII letters, digits and
  "_.+-:".  GDAL gets the text written from the tree.  Of what follows the
  root PROJ reads only ESRI's ",VERTCS[...]" and passes over the rest (a
  ';', a ',', a DOS end-of-file byte, a second copy of the text on the next
  line, as .prj files hold them): that is left out, neither read nor handed
  on, unless it holds what GDAL and PROJ look for in the whole text to
  choose how to read the WKT (AXIS[, AUTHORITY[ or "X_Scale", which tell
  ESRI's WKT from GDAL's, or CENTER_LONG), which is refused.  WKT that
  holds CENTER_LONG GDAL reads a second time with a WKT reader of its own
  (which knows no printed quotes and drops every '"') before PROJ reads
  what that reader writes: that text is read and judged the same way.
- PROJJSON (a text GDAL takes for it, one that starts with '{' and names a
  CRS type, whatever its names and remarks hold; or one that GDAL hands
  PROJ and PROJ takes for it) is read with the interpreter's json, and GDAL
  gets json.dumps of the value read.  A key PROJ's reader passes over
  ("$schema", a title, is_deprecated, the keys of later schemas, any other)
  is left out at every level, its value not judged, once that value holds
  nothing PROJ's JSON reader refuses (NaN, Infinity, a number beyond a
  double or a lone surrogate, for which the text is refused).
- A PROJ string is read with the rules of PROJ's own tokeniser (';' is a
  blank, '#' ends the text, a '+' at a token's start is dropped, '=' and ','
  take in the blanks around them, '"' quotes a value after '=' and is the
  seconds of a DMS angle elsewhere, "+towgs84=-110, 150, 30" and lines of
  PROJ's old epsg file read as PROJ reads them) and goes on in its plain
  form: one blank between tokens, each +name=value.  A value must be one
  that PROJ, writing it again into a new PROJ string, reads again the same:
  not empty, not ending in ',' or '=', and with no blank, ';', '#', control
  character or leading quote (a title may hold blanks).
- PROJ text elsewhere is read and written the same way: the PROJ4
  EXTENSION of WKT 1, the text after "PROJ CRS string: " (up to ". ") in a
  remark of WKT 2 or PROJJSON, and the name of a method "PROJ-based
  operation method: ...", "PROJ-based operation method (approximate): ..."
  or "PROJ step k=v ..." (whose words must stand one blank apart, and the
  names of whose parameters must be ASCII letters, digits and '_').
- Names of files PROJ opens must be plain names, with no blank, ';', '#',
  quote, '+', '=' or control character (PROJ's rewriting of pipelines could
  split or join any other), and no URL (once the host turns PROJ's
  networking on, PROJ would fetch it from the host it names; plain grid
  names go to the endpoint the host configured): the values of PROJ's init,
  nadgrids, geoidgrids, grids, xy_grids, z_grids, file and model (each
  member of a list "@a,b"; an init file up to its last ':'), PARAMETERFILE
  and EXTENSION["PROJ4_GRIDS",...] of WKT, the string value of a PROJJSON
  parameter, a geoid model "PROJ name" and the "Dataset_" parameters of a
  GEOGTRAN.  A name PROJ opens by a path of its own (one starting with '/',
  "./", "../", "~/" or "X:/") is judged when the text is read, as below; a
  bare name, which PROJ looks up in its folders, when PROJ opens it, and
  it must hold no ".." part (with which PROJ would leave its folders and,
  with networking on, the path of its endpoint on the endpoint's host).
- Every file PROJ looks up by a bare name during the instance's calls into
  GDAL (this one and project()) is judged where PROJ finds it, when PROJ
  opens it, whoever named it: a text, PROJ's database (the grids of the
  operations it considers, the other name it knows a grid by), an init or
  model file.  The module sets a file finder on PROJ's default context when
  it is loaded, which the contexts GDAL makes afterwards take over; it
  searches as PROJ would (the host's search paths set through
  osr.SetPROJSearchPaths, else PROJ's user-writable folder, PROJ_DATA or
  PROJ_LIB, PROJ's data folders and last the working directory; proj.ini
  only in PROJ's folders) and hands PROJ the file it finds, judged, or
  nothing.  A device, a FIFO, a socket, a directory or a file of the
  kernel's own file systems (/proc, /sys and the like) is never opened (a
  directory as though absent), and what PROJ reads of a file as text is
  read and judged first: the sections PROJ is to read of a file named as
  an init file (at most 64 init values in all for one call, each file up
  to 1 MiB; its lines as PROJ reads them, ended by a line feed, a carriage
  return or both, each up to a NUL) are read as PROJ text by the rules
  above, and any file that opens with '{' (after a byte order mark and
  blanks) is read as the JSON of a deformation model or a triangulation,
  as strictly as PROJ reads it, each "filename" in it (a grid PROJ opens)
  judged as a file name but for the plain form.  A file PROJ looks up
  again during the same call is judged once, while it stays the same file
  (device, inode, size and change time); the sections of an init file are
  found in one pass over it.  Without a file PROJ tries the name's other
  name, which any of its databases gives (proj.db and the auxiliary
  databases the host set through osr.SetPROJAuxDbPaths, or else those of
  PROJ_AUX_DB; the finder knows a name by all of them, read again when
  they change), and, with its networking on, the endpoint the host
  configured, whose files are the host's.  Outside the instance's calls
  the finder leaves PROJ's own search alone.  What it cannot cover: a
  context GDAL made before the module was loaded (on a thread that used
  GDAL's spatial references before the import) keeps PROJ's own search; a
  host that sets a file finder of its own on PROJ's default context after
  the import (proj_context_set_file_finder, through ctypes, say, even one
  of None) replaces the module's for the contexts made from it afterwards,
  whose look-ups then open what PROJ finds unjudged, FIFOs and devices
  included; a file swapped for another between the finder's judgement and
  PROJ's open of the same path is PROJ's, as is one rewritten in place at
  the same size within the same tick of its file system's clock as its
  last change, after the finder judged it during the same call; and so is
  a file that appears only after the text was read at a path of its own
  (PROJ tries an absent grid again at project()); the folders and
  databases are read when an instance is made, so that
  project() looks where the instance made last looked, and search paths
  the host sets later are followed from the next instance on; an init
  section PROJ keeps for the process once read (by the host's own calls
  too) is taken from there without the file being opened; and what PROJ
  and GDAL keep of a call whose file was refused (PROJ that the grid is
  missing, for the thread's context; GDAL the transformation built without
  it, for the process) is taken again by a later instance that needs the
  same, which is then built as though the file were absent and not
  refused again.
- The authority, code and version of an identifier (WKT AUTHORITY and ID,
  PROJJSON id and ids) must be plain names of ASCII letters, digits, '_',
  '-' and '.': GDAL reads "authority:code" as a reference of its own while
  it compares and transforms.  For the same reason the identifier GDAL
  reads of the reference itself (of its root, or of the source of a bound
  reference) is judged: GDAL's reader takes "authority:code" of an
  authority that is not of PROJ's database (EPSG, ESRI, IGNF and the
  like), such as AUTHORITY["SR-ORG","6864"], for the name of a file in the
  working directory and opens it when it transforms.  Such a reference is
  refused, once GDAL has read it and before any transformation is built,
  when the working directory holds an entry of that name; otherwise GDAL
  opens nothing and transforms the reference as it reads it.  (A file of
  that name made between the look-up and GDAL's transformation would be
  opened by GDAL: the working directory is the host's own.)
- Any other text is the name of a file, which the module reads itself:
  a device, a FIFO, a socket or a directory is refused by its type, looked
  up before anything opens the file; the descriptor then opened (without
  blocking, so that not even a name swapped meanwhile for a FIFO can hold
  up the open) is judged by its own type and file system (a file of /proc
  or /sys is refused), and a file larger than the 99,998 bytes GDAL reads
  of a reference file is refused unread.  Its content goes through the
  same reading as a text given directly, the way GDAL reads a file's
  content (PROJ text as PROJ text, anything else as WKT after one "ESRI::";
  bytes that are no UTF-8 as Latin-1 characters; GML, read first with
  GDAL's own XML parser, no value of it holding a '"', which GDAL's GML
  reader would write unescaped into WKT, and refused when, not UTF-8, its
  Latin-1 characters make the parser answer in bytes that are no UTF-8
  (a character within a tag, which the parser splits, or within a message
  it cuts, or a reference to no character), which the bindings cannot hand
  back, or when the parser returns more nodes than its characters can make,
  as a host's parser that returns a list holding itself would), and GDAL
  gets that content, never the name.  Relative names are read from
  the working directory; a name GDAL could not open either goes to GDAL as
  a name that opens nothing, with GDAL's own error.
- Refused are: URLs GDAL would fetch (http and https other than the OGC CRS
  URLs above, and any "scheme://" text, after blanks and "ESRI::"
  prefixes), GDAL's virtual file names ("/vsi..." of every kind, network
  file systems such as /vsicurl/ and archives such as /vsizip/ alike:
  their reading would be GDAL's own, of names the module has not read),
  and GDAL's dictionary entries "DICT:file,code".

A text GDAL refuses by its length before reading any of it (a PROJ string
of 10,000 bytes or more, WKT of more than 100,000) goes to GDAL as a text
of the same length that GDAL refuses in the same way.  What a grid holds
is the host's own.  Every check takes time and memory in proportion to the
text.  A reference file the text names is looked up through the
interpreter's os module (os.stat, os.open, os.fstat, os.read), so that a
host's own os is obeyed; the files PROJ opens are judged with the C
library's calls (the finder runs inside PROJ, on any thread, and calls
nothing of the interpreter).

Raises:
    Exception: "Invalid [sourceProjection] parameter. ..." (or
        [targetProjection]) with a sentence that names what is refused (the
        token, keyword, key, value or file, between quotes, cut to its
        first and last 20 characters when longer than 40) and why, before
        GDAL reads anything of the text (the identifier of the reference
        itself once GDAL has read it, before any transformation is built).
    Exception: "Invalid [sourceProjection] parameter. ..." (or
        [targetProjection]) when PROJ would open a file the finder refuses,
        named by the text (or a file it led to), after the GDAL call during
        which PROJ looked it up; "Transformation refused. ..." for a file
        PROJ's database names.  The sentence names the file PROJ found and
        PROJ's look-up; GDAL's own exception of that call, if any, is its
        context.
    The exception of GDAL for a reference it cannot read or a
    transformation it cannot build.)doc";

// Doc of project, the one method whose parameter entry holds only a name and a type. Its geometry
// entry has no third member for a default, unlike every parameter of definition and __init__. Its
// Returns section matches the dict return annotation the table gives the entry.
const char* const kProject = R"doc(Re-project a geometry dict vertex by vertex.

Args:
    geometry: a geometry dict; vertices are lists [x, y, z?, m?] in source
        coordinates, x and y scaled by sourceScale.

Returns:
    A new geometry dict of the same type and nesting with every vertex
    transformed (z as a height; m, a fourth value, as the time, while a
    vertex of two or three values goes without a time; at most four values
    kept) and x and y divided by targetScale; the argument itself when
    source and target are the same system.

Raises:
    Exception: "Invalid [geometry] parameter." for a dict without a true
        type, with neither "coordinates" nor a list of "geometries", or of
        an unknown type.
    TypeError: a vertex that is not a list.
    Exception: "Transformation refused. ..." when PROJ, at a point that
        needs a grid it opens only then, would open a file the finder
        refuses (see __init__).
    RuntimeError: a vertex GDAL cannot transform, every time, with GDAL's
        own words where it gives them (it falls silent after 20 failures
        of a transformation; the error code's words are given then).  No
        result holds a vertex that failed.)doc";

}  // namespace

// Builds the method table once and hands out that same object on every call. The table is a
// function-local static, so C++ initialises it on the first call, and concurrent first callers
// wait for that single initialisation. The doc pointers it stores refer to string literals that
// last as long as the program.
const orb::ClassSpec& orb::projectionhelper_class() {
    // Members in order: the class name, the base class name as text, the class doc, a null member,
    // then the three method entries. Each method entry holds its name, its Kind (Class for
    // definition, Instance for __init__ and project), its parameters as {name, annotation text,
    // default text}, the return annotation text, its doc and its handler from namespace
    // projectionhelper. Defaults are written as source text, so a string default carries its own
    // quotes ('GaussKruger') and a missing value is the word None. __init__ has a null return
    // annotation where the other two name str and dict.
    static const ClassSpec table{
        "ProjectionHelper",
        "Projection",
        kClassDoc,
        nullptr,
        {
            {"definition", Kind::Class,
             {{"projection", "str", "'GaussKruger'"},
              {"crs", "int", "2000"},
              {"centralMeridian", "float | None", "None"},
              {"originLatitude", "float", "0.0"},
              {"falseEasting", "float | None", "None"},
              {"falseNorthing", "float", "0.0"},
              {"standard_parallel_1", "float", "25.0"},
              {"standard_parallel_2", "float", "47.0"}},
             "str", kDefinition, projectionhelper::definition},
            {"__init__", Kind::Instance,
             {{"sourceProjection", "str | int", "None"},
              {"targetProjection", "str | int", "None"},
              {"sourceScale", "int", "1"},
              {"targetScale", "int", "1"}},
             nullptr, kInit, projectionhelper::init},
            {"project", Kind::Instance, {{"geometry", "dict"}}, "dict", kProject, projectionhelper::project},
        },
    };
    // Returns a reference to the static table, which stays valid for the whole run. All callers
    // share this one object, and since it is const none of them can change it.
    return table;
}
