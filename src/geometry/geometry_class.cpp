// Method table of class Geometry: the geometry dict, its readers and writers and vertex operations.
#include "frame/method.h"
#include "geometry/affine.h"
#include "geometry/dumps.h"
#include "geometry/gml.h"
#include "geometry/kml_reader.h"
#include "geometry/kml_writer.h"
#include "geometry/loads.h"
#include "geometry/ogr.h"
#include "geometry/shapely_io.h"
#include "geometry/svg.h"
#include "geometry/vertex_access.h"
#include "geometry/wkb_writer.h"
#include "geometry/wkt_writer.h"

namespace {

using orb::Kind;

// Becomes Geometry.__doc__, because create_class stores spec.doc under __doc__ in the class
// namespace. The doc raw-string delimiter lets the text hold quotes, brackets and parentheses
// unescaped. The claim about class methods holds because every row below is Kind::Class, which
// create_class wraps in classmethod.
const char* const kClassDoc = R"doc(Geometry model and format conversion.

Every geometry is held as a geometry dict: the GeoJSON geometry structure in
plain dicts and lists, "type" first (Point, MultiPoint, LineString,
MultiLineString, Polygon, MultiPolygon or GeometryCollection), then
"coordinates" (nested lists of vertices [x, y, z?, m?]) or, for a collection,
"geometries" (a list of geometry dicts).

The class reads geometry dicts from GeoJSON text, WKT, hexadecimal WKB and
EWKB, free text of bare numbers, nested coordinate lists, shapely geometries,
KML, GML 3.2 and OGR geometries; writes them back as GeoJSON, WKT, EWKB, KML,
GML 3.2, SVG, shapely or OGR geometries; and swaps, lists, rotates, scales,
skews and translates vertices.  Methods that take a geometry use an exact
dict as it is and load every other value with loads() first, which
normalises a caller's lists in place.  All methods are class methods.)doc";

// Doc of loads, bound to orb::geom::loads. The Args text must agree with the table row, which
// annotates coordinates as str | list | dict and gives code int | None with default -1. The two
// are written separately, so changing one alone makes help() disagree with the signature.
const char* const kLoads = R"doc(Read a geometry input into a normalised geometry dict.

Accepts a geometry dict, a collection dict (with "geometries"), a coordinate
list nested 1 to 4 deep, GeoJSON text, WKT, free text of bare numbers,
hexadecimal WKB or EWKB, or a shapely geometry.  Nothing is copied: the
caller's lists are kept in the result and normalised in place; repeated
vertices are removed from lines and rings, rings are closed by appending
their first vertex, and x and y of every vertex become floats.

Args:
    coordinates: the geometry input; tuples, None and subclasses of dict,
        list and str are refused.
    code: the kind of geometry expected, -1 (default) to recognise the type
        from its name or nesting depth (depth 2 is a LineString, depth 3 a
        Polygon), 0 for point kinds, 1 for line kinds, 2 for polygon kinds;
        None acts as -1 but cannot type a bare list of depth 2 or 3.

Text is read as GeoJSON when it holds a bracketed run, as WKT when it
holds a parenthesised one, and otherwise as bare numbers (x y pairs) or a
single hexadecimal WKB or EWKB token.  The members of a collection (a dict
with "geometries", a GeoJSON GeometryCollection, or a WKT body made of
member texts such as "POINT Z (1 2 3)" separated by commas) are each
loaded with code -1.

Returns:
    A new dict with "type" and "coordinates", or "type" and "geometries"
    for a collection.  Hexadecimal WKB and EWKB come back as converted,
    without normalisation.

Raises:
    Exception: a value of another type, a code that does not fit the
        geometry, a vertex with fewer than 2 values, a line of fewer than 2
        or a ring of fewer than 3 vertices, or text that cannot be read;
        "Invalid [coordinates] parameter. Collections are nested more than
        100 deep." for WKT or WKB text whose collections (multi-part
        geometries too, in WKB) nest deeper, the outermost at depth 0.
    TypeError, ValueError, IndexError, KeyError: the interpreter's own
        errors for values that are not numbers or lists, and json's or
        shapely's errors for text they cannot read.
    RecursionError: dicts or GeoJSON text nested deeper than the
        interpreter's recursion limit allows.)doc";

// Doc of dumps, bound to orb::geom::dumps; the table gives format the default 'json', as the text
// does. The format names listed here describe what the implementation accepts and must change with
// it.
const char* const kDumps = R"doc(Write a geometry input as text in a named format.

Args:
    geometry: a geometry input; for the JSON formats an exact dict is
        written unchanged and any other value is loaded first.
    format: "gml", "kml", "wkt", "wkb", "json" or "geojson", matched in any
        letter case but not trimmed; default "json".

Returns:
    GML 3.2 or KML markup, WKT, hexadecimal EWKB with the SRID 4326 (None
    for an empty geometry), or GeoJSON geometry text.

Raises:
    Exception: "[...] is not a valid type in [format] parameter." for any
        other name, before the geometry is read.)doc";

// Doc of fromKml, bound to orb::geom::from_kml. Its parameter is annotated str | etree._Element,
// where etree is the lxml submodule that run_body binds as a global before any class is created.
const char* const kFromKml = R"doc(Read one KML geometry element into a geometry dict.

Reads Point, LineString, Polygon and MultiGeometry elements without a
namespace, and Track elements without a namespace or in the gx extension
namespace (one vertex per coord child).  The dict is returned as read: rings
are not closed, repeated vertices stay and every ordinate is a float.  Text
is parsed without expanding entities or loading external documents.

Args:
    geometry: KML text holding one element, or an lxml element.

Returns:
    A new geometry dict; a MultiGeometry becomes a MultiPoint,
    MultiLineString or MultiPolygon when its members are all points, all
    lines or all polygons, else a GeometryCollection of its points, then its
    lines, then its polygons, then its nested MultiGeometry and Track
    children, each read as an element of its own.  None for any other
    element, a geometry element in a namespace, or a MultiGeometry holding
    no geometry.

Raises:
    Exception: "The [geometry] parameter type not supported." for a value
        that is neither text nor exactly an lxml element; MultiGeometry
        elements nested more than 100 deep.)doc";

// Doc of fromGml, bound to orb::geom::from_gml. The axis-order paragraph describes pygml's reading
// of srsName, pygml being imported by run_body. The EPSG codes and forms quoted come from pygml's
// table, not from a table of this module.
const char* const kFromGml = R"doc(Read one GML geometry into a geometry dict.

Args:
    geometry: GML text, or an lxml element holding one GML geometry.  Text
        is parsed without resolving entities; an element is not changed.

Returns:
    A dict in the shape of the geometry dict whose coordinate nesting is
    made of lists at every depth; rings and vertices are left as given.  A
    GML multi-geometry gives a GeometryCollection dict whose members are
    converted the same way.  A coordinates element is read with its cs, ts
    and decimal separators (default ",", " " and "."), and a pos or posList
    without a srsDimension of its own takes that of the nearest enclosing
    element which has one.

    Axis order: under an srsName whose EPSG code puts latitude (or
    northing) first, by pygml's table of such codes (EPSG:4326 and the
    other geographic codes, and projected ones such as the CGCS2000
    Gauss-Kruger codes, EPSG:4513 ...), each position is read latitude
    first and returned as x = longitude, y = latitude (easting, northing);
    this holds for the short form "EPSG:4326", the URN
    "urn:ogc:def:crs:EPSG::4326" and the http forms
    "http://www.opengis.net/def/crs/EPSG/0/4326" and
    "http://www.opengis.net/gml/srs/epsg.xml#4326" alike.  Any other
    srsName, and none, is read in the order written.  OGR's GML reader
    takes the short form "EPSG:4326" and the form
    "http://www.opengis.net/gml/srs/epsg.xml#4326" the other way, longitude
    first (it swaps only the URN and the
    "http://www.opengis.net/def/crs/EPSG/0/" form), so a text it reads so
    comes back here with x and y exchanged.  A URN with a version
    ("urn:ogc:def:crs:EPSG:6.6:4326") is read by pygml as code 6, in the
    order written.

Raises:
    ValueError: for positions that do not make whole vertices: a number
        that cannot be read, a vertex whose ordinates differ in number
        from its dimension or are fewer than 2, a posList that does not
        divide into vertices, a point of more than one vertex, an invalid
        srsDimension, or separators that cannot be told apart; and
        "Failed to retrieve CRS code" for an srsName in which pygml finds
        no code ("CRS:84", "urn:ogc:def:crs:OGC:1.3:CRS84", a name it
        does not know; "urn:ogc:def:crs:OGC::CRS84" is read as written).
    KeyError: for a parsed geometry with neither "coordinates" nor
        "geometries".)doc";

// Doc of fromShapely, bound to orb::geom::from_shapely. Unlike loads its result is not normalised,
// so a caller that needs closed rings and float ordinates passes it on to loads.
const char* const kFromShapely = R"doc(Turn a shapely geometry into a dict in the shape of the geometry dict.

Args:
    geometry: a shapely geometry.

Returns:
    A new dict decoded from shapely's GeoJSON text of the geometry; nothing
    is normalised (pass it to loads() for the normal form).)doc";

// Doc of fromOgr, bound to orb::geom::from_ogr. The annotation ogr.Geometry names the osgeo
// submodule that import_names binds as the global ogr. Like fromShapely, it returns the decoded
// GeoJSON without passing it through loads.
const char* const kFromOgr = R"doc(Turn an OGR geometry into a dict in the shape of the geometry dict.

Args:
    geometry: an OGR geometry.

Returns:
    A new dict decoded from the geometry's own GeoJSON text; nothing is
    normalised.

Raises:
    AttributeError: for a value without ExportToJson.)doc";

// Doc of toSvg, bound to orb::geom::to_svg. The table gives scale_factor 1.0 and color and opacity
// None, matching the text. A None value leaves the choice to shapely, so the colours and opacities
// quoted are shapely's, not values set by this module.
const char* const kToSvg = R"doc(Write a geometry as an SVG document.

Args:
    geometry: a geometry input or a shapely geometry.
    scale_factor: factor applied to the pen width; default 1.0.
    color: pen and fill colour as hexadecimal colour text; None (default)
        leaves it to shapely: "#66cc99" for a valid geometry, "#ff3333" for
        an invalid one.
    opacity: colour opacity from 0.0 to 1.0, exactly a float; None
        (default) leaves it to shapely (0.6 for points, 0.8 for lines and
        polygons).  Collections ignore it.

Returns:
    The text of one <svg> element in the SVG namespace holding shapely's
    fragment, with no XML declaration, size or view box; None for an empty
    geometry.

Raises:
    Exception: "[...] is not a valid type in [geometry] parameter." for a
        value of a type that toShapely() refuses.)doc";

// Doc of toKml, bound to orb::geom::to_kml, whose annotation etree._Element matches the element
// described. It writes elements without a namespace, the form fromKml's text says it reads.
const char* const kToKml = R"doc(Write a geometry as a KML geometry element.

Args:
    geometry: a geometry input; an exact dict is used unchanged.

Returns:
    The root lxml element (Point, LineString, Polygon or MultiGeometry) of a
    new tree without namespace or attributes.  A vertex is written as its
    ordinates joined by commas, the vertices of a line or ring joined by
    blanks; rings are written as held.

Raises:
    Exception: "[...] is not a valid type in [geometry] parameter." for a
        missing or unknown type, at any depth; collections nested more than
        100 deep.
    TypeError: a line, ring or collection member that is not exactly a
        list (or a dict for members), None included.)doc";

// Doc of toWkt, bound to orb::geom::to_wkt, with one parameter and a str result. Like toKml, toGml
// and toOgr, it takes an exact dict as it is without loads, so an unnormalised dict is written as
// given.
const char* const kToWkt = R"doc(Write a geometry as OGC well-known text.

Args:
    geometry: a geometry input; an exact dict is written unchanged.

Returns:
    The upper-case type name, a blank and the parenthesised body, for
    example "POINT (1.0 2.0)" or "MULTIPOINT (1.0 2.0,3.0 4.0)".  Every
    ordinate is written as str() gives it; there is no dimension tag, EMPTY
    keyword or SRID prefix.

Raises:
    Exception: "Invalid geometry type." for a false or unknown type, or a
        dict with neither "coordinates" nor a list of "geometries".
    KeyError: for a dict without "type".)doc";

// Doc of toWkb, bound to orb::geom::to_wkb. The table default 4326 for srid matches the text and
// the SRID that dumps' wkb format is documented to stamp. The annotation int | None covers the
// None case, which keeps a shapely geometry's own SRID.
const char* const kToWkb = R"doc(Write a geometry as hexadecimal extended WKB (EWKB).

Args:
    geometry: a geometry input or a shapely geometry.
    srid: spatial reference identifier to stamp; default 4326.  0 writes
        no SRID, and None keeps whatever SRID a shapely geometry carries.

Returns:
    Upper-case hexadecimal little-endian EWKB text, or None for an empty
    geometry.

Raises:
    Exception: "[...] is not a valid type in [geometry] parameter." for a
        value of a type that toShapely() refuses.)doc";

// Doc of toShapely, bound to orb::geom::to_shapely. toSvg, toWkb and the four affine methods
// document their refusals by reference to this method, so a change to the types it accepts changes
// their documented errors too.
const char* const kToShapely = R"doc(Turn a geometry input into a shapely geometry.

An exact dict goes to shapely unchanged and untested; an exact list or text
is loaded first (a list is normalised in place); a shapely geometry,
recognised by its class name alone, is used as it is.

Args:
    geometry: a geometry input or a shapely geometry.
    srid: spatial reference identifier to set; default 4326 (longitude and
        latitude).  0 marks the reference as undefined; None sets nothing,
        so a non-empty shapely geometry comes back as the very same object.

Returns:
    A shapely geometry, or None when the geometry is empty.

Raises:
    Exception: "[...] is not a valid type in [geometry] parameter." for a
        value of any other type (None, a tuple, a dict subclass, a
        LinearRing).)doc";

// Doc of toGml, bound to orb::geom::to_gml, with the return annotation etree._Element from the
// lxml global. The text names the fixed identifier that every returned element carries.
const char* const kToGml = R"doc(Write a geometry as a GML 3.2 element.

Args:
    geometry: a geometry input; an exact dict is used unchanged.

Returns:
    The GML 3.2 lxml element of the geometry, with the identifier "-1".
    The geometry itself is never changed.)doc";

// Doc of toOgr, bound to orb::geom::to_ogr. The table annotates the result as ogr.Geometry | None,
// where None covers both an OGR failure to build and an empty geometry.
const char* const kToOgr = R"doc(Turn a geometry input into an OGR geometry.

Args:
    geometry: a geometry input; an exact dict is used unchanged.

Returns:
    A new OGR geometry, or None when OGR makes none or an empty one.)doc";

// Doc of swapXY, bound to orb::geom::swap_xy. The note on a vertex met twice matters for a closed
// ring whose last vertex is the first vertex object again: swapping per occurrence would undo the
// swap on that vertex.
const char* const kSwapXY = R"doc(Exchange x and y of every vertex, in place.

Args:
    geometry: a geometry input.  An exact dict is changed in place; any
        other value is loaded first, so a caller's list is normalised and
        swapped in place as well.  Further ordinates are not touched, and a
        vertex object met twice (a closed ring) is swapped once.

Returns:
    The dict that was changed: the argument itself when it is a dict.

Raises:
    Exception: "Invalid geometry type." for a false or unknown type, a
        collection whose "geometries" is not a list, or a dict with neither
        "coordinates" nor "geometries".)doc";

// Doc of getXY, bound to orb::geom::get_xy, with endpoint defaulting to True as in the text.
// Example: with endpoint true, the ring [[0,0],[1,0],[1,1],[0,0]] yields (0, 0) and (0, 0), its
// first and last vertex, since nothing is merged.
const char* const kGetXY = R"doc(List the vertices of a geometry as tuples.

Args:
    geometry: a geometry input; an exact dict is read unchanged.
    endpoint: when true (default), only the first and the last vertex of
        every line and ring; when false, every vertex.  Points are always
        listed.

Returns:
    A new list of tuples holding all ordinates of each vertex as stored, in
    traversal order; nothing is merged.  Empty for a dict without a true
    type or a usable key.

Raises:
    Exception: "Invalid geometry type." for an unknown type with
        "coordinates".
    IndexError: an empty line or ring when endpoint is true.)doc";

// Doc of rotate, bound to orb::geom::rotate. angle is the only affine argument without a table
// default, so it must be given. The origin default text (0, 0, 0) is shared by rotate, scale and
// skew.
const char* const kRotate = R"doc(Rotate a geometry about a point (shapely.affinity.rotate).

Args:
    geometry: a geometry input or a shapely geometry.
    angle: rotation in decimal degrees, positive counter-clockwise.
    origin: the fixed point: a tuple of up to three numbers, "center" (the
        bounding box centre) or "centroid"; default (0, 0, 0).

Returns:
    The rotated shapely geometry, or None for an empty geometry (shapely is
    then not called).)doc";

// Doc of scale, bound to orb::geom::scale. All three factors default to 1.0 in the table, so a
// call with only a geometry keeps its shape but still returns a shapely geometry rather than the
// input.
const char* const kScale = R"doc(Scale a geometry about a point (shapely.affinity.scale).

Args:
    geometry: a geometry input or a shapely geometry.
    xfact: scale factor along x; default 1.0.
    yfact: scale factor along y; default 1.0.
    zfact: scale factor along z; default 1.0.
    origin: the fixed point: a tuple of up to three numbers, "center" or
        "centroid"; default (0, 0, 0).

Returns:
    The scaled shapely geometry, or None for an empty geometry (shapely is
    then not called).)doc";

// Doc of skew, bound to orb::geom::skew. xs and ys default to 0.0, an angle of no shear; unlike
// scale and translate there is no z term.
const char* const kSkew = R"doc(Skew a geometry about a point (shapely.affinity.skew).

Args:
    geometry: a geometry input or a shapely geometry.
    xs: shear angle along x in decimal degrees; default 0.0.
    ys: shear angle along y in decimal degrees; default 0.0.
    origin: the fixed point: a tuple of up to three numbers, "center" or
        "centroid"; default (0, 0, 0).

Returns:
    The skewed shapely geometry, or None for an empty geometry (shapely is
    then not called).)doc";

// Doc of translate, bound to orb::geom::translate. Of the four affine methods it alone takes no
// origin, since a shift does not depend on a fixed point.
const char* const kTranslate = R"doc(Shift a geometry (shapely.affinity.translate).

Args:
    geometry: a geometry input or a shapely geometry.
    xoff: offset along x in the units of the coordinates; default 0.0.
    yoff: offset along y; default 0.0.
    zoff: offset along z; default 0.0.

Returns:
    The translated shapely geometry, or None for an empty geometry (shapely is
    then not called).)doc";

}  // namespace

// Returns the class table that run_body passes to create_class, after its base and before the
// other five tables.
const orb::ClassSpec& orb::geometry_class() {
    // A function-local static is built on first use, so the table exists whenever run_body asks
    // for it, whatever the order of static initialisation across files. Fields in order: class
    // name, base name (null, so the class is built by type with no bases), class doc, attribute
    // filler (null, which create_class skips) and the method rows. Each row gives the Python name,
    // the kind, the parameters with annotation and optional default text, the return annotation,
    // the doc and the implementing function.
    static const ClassSpec table{
        "Geometry",
        nullptr,
        kClassDoc,
        nullptr,
        {
            {"loads", Kind::Class,
             {{"coordinates", "str | list | dict"}, {"code", "int | None", "-1"}},
             "dict", kLoads, orb::geom::loads},
            {"dumps", Kind::Class,
             {{"geometry", "dict | list | str"}, {"format", "str", "'json'"}},
             "str", kDumps, orb::geom::dumps},
            {"fromKml", Kind::Class, {{"geometry", "str | etree._Element"}}, "dict", kFromKml, orb::geom::from_kml},
            {"fromGml", Kind::Class, {{"geometry", "str | etree._Element"}}, "dict", kFromGml, orb::geom::from_gml},
            {"fromShapely", Kind::Class, {{"geometry", "shapely.geometry"}}, "dict", kFromShapely,
             orb::geom::from_shapely},
            {"fromOgr", Kind::Class, {{"geometry", "ogr.Geometry"}}, "dict", kFromOgr, orb::geom::from_ogr},
            {"toSvg", Kind::Class,
             {{"geometry", "dict | list | str"},
              {"scale_factor", "float", "1.0"},
              {"color", "str", "None"},
              {"opacity", "float", "None"}},
             "str", kToSvg, orb::geom::to_svg},
            {"toKml", Kind::Class, {{"geometry", "dict | list | str"}}, "etree._Element", kToKml, orb::geom::to_kml},
            {"toWkt", Kind::Class, {{"geometry", "dict | list | str"}}, "str", kToWkt, orb::geom::to_wkt},
            {"toWkb", Kind::Class,
             {{"geometry", "dict | list | str"}, {"srid", "int | None", "4326"}},
             "str", kToWkb, orb::geom::to_wkb},
            {"toShapely", Kind::Class,
             {{"geometry", "dict | list | str"}, {"srid", "int | None", "4326"}},
             "shapely.geometry", kToShapely, orb::geom::to_shapely},
            {"toGml", Kind::Class, {{"geometry", "dict | list | str"}}, "etree._Element", kToGml, orb::geom::to_gml},
            {"toOgr", Kind::Class, {{"geometry", "dict | list | str"}}, "ogr.Geometry | None", kToOgr, orb::geom::to_ogr},
            {"swapXY", Kind::Class, {{"geometry", "dict | list | str"}}, "dict", kSwapXY, orb::geom::swap_xy},
            {"getXY", Kind::Class,
             {{"geometry", "dict | list | str"}, {"endpoint", "bool", "True"}},
             "list", kGetXY, orb::geom::get_xy},
            {"rotate", Kind::Class,
             {{"geometry", "dict | list | str"},
              {"angle", "float"},
              {"origin", "str | tuple", "(0, 0, 0)"}},
             "shapely.geometry", kRotate, orb::geom::rotate},
            {"scale", Kind::Class,
             {{"geometry", "dict | list | str"},
              {"xfact", "float", "1.0"},
              {"yfact", "float", "1.0"},
              {"zfact", "float", "1.0"},
              {"origin", "str | tuple", "(0, 0, 0)"}},
             "shapely.geometry", kScale, orb::geom::scale},
            {"skew", Kind::Class,
             {{"geometry", "dict | list | str"},
              {"xs", "float", "0.0"},
              {"ys", "float", "0.0"},
              {"origin", "str | tuple", "(0, 0, 0)"}},
             "shapely.geometry", kSkew, orb::geom::skew},
            {"translate", Kind::Class,
             {{"geometry", "dict | list | str"},
              {"xoff", "float", "0.0"},
              {"yoff", "float", "0.0"},
              {"zoff", "float", "0.0"}},
             "shapely.geometry", kTranslate, orb::geom::translate},
        },
    };
    // Row order is the order create_class inserts methods into the namespace; two rows with one
    // name would leave only the later one.
    return table;
}
