// Method table of class Topology: measurement, label points, topology checks and shapely operations.
#include "frame/method.h"
#include "topology/area.h"
#include "topology/build.h"
#include "topology/check.h"
#include "topology/length.h"
#include "topology/operations.h"
#include "topology/predicates.h"

namespace {

using orb::Kind;

// Class docstring, passed third in the ClassSpec below, after the class name "Topology" and the
// base name "Geometry". The raw-string delimiter doc lets the text hold parentheses and quotes
// unescaped. The text starts right after the opening parenthesis, so its first line is the summary
// line. Every entry of the table is Kind::Class, which is what the last sentence states; an entry
// of another kind would make that sentence untrue.
const char* const kClassDoc = R"doc(Topology and measurement of geometries, derived from Geometry.

Measures geodetic area, perimeter and length on the spheroids of the
national coordinate systems (Projection.datum) or in the plane, finds label
points and extents, checks lists of geometries for topology errors, and
carries out spatial predicates and operations with shapely.  Geometry
arguments are any geometry input of Geometry or shapely geometries; they are
converted through the class's own loads() and toShapely(), so a caller's
lists are normalised in place.  All methods are class methods.)doc";

// Docstring of the "area" entry. The table gives its parameters as coordinates ("str | list |
// dict") and crs ("int", default text "2000"), so the Args section must keep those names and the
// default 2000 in step with it. A raw string keeps every space and line break as written, so the
// accuracy table's columns hold only while its leading spaces are kept exactly when the text is
// edited.
const char* const kArea = R"doc(Measure the area, perimeter and extent of a polygon or multipolygon.

For a code of Projection.datum the vertices are longitude and latitude in
decimal degrees and each ring is measured in metres in a plane chosen for
that ring: Gauss-Kruger when it spans at most 6 degrees of longitude (about
the central meridian of its zone when its west and east edges share a
6-degree zone, else about its middle), otherwise Albers when it does not
cross the equator and web Mercator when it does.  Every edge takes the
short way round: a step of more than 180 degrees of longitude between
consecutive vertices crosses the antimeridian, and such a ring is measured
in the plane of its continuous longitude range (its span and its middle
decide), as it would be anywhere else.  A ring whose range, read so, is a
whole turn, or runs up to 0.01 degree past it, covers every longitude (a
band round the globe, cut at any meridian): it is measured as the same ring
written from -180 to 180 (the Albers plane folds an overlap back onto the
seam), and its box is that of its values.  A ring whose range runs farther
past a whole turn overlaps itself or goes round again, and is refused.  A
ring whose steps, read so, add up to a whole turn winds round a pole and
encloses it: it is measured in the Albers plane, the cone fitted to the
latitudes of its vertices, as the polygon closed through that pole, with
the perimeter of its own edges, and it must keep to one side of the
equator.  An edge between two vertices on
the same pole (latitude 90 or -90) is one point on the spheroid and adds
nothing to the perimeter, however the pole is stepped and whatever real
number carries the latitude (a float or int, or a numpy scalar, Decimal or
Fraction that a host's replacement Projection takes).  Any other code
measures the coordinates as they stand, in their own unit, but still looks
up the smallest and largest x of each ring as a longitude: they must lie
within -180 to 180, bounds exact (180.00000000000006 is refused), so
coordinates in metres or feet raise "Invalid [longitude: ...]".  The ring of
largest area is the outer ring and the areas of the others are subtracted.
The caller's rings are closed, cleared of repeated vertices, the outer ring
moved to the front and the rings reoriented (outer counter-clockwise, the
others clockwise), in place.

Accuracy against geodesic polygons on the spheroid (GeographicLib), by plane:

    plane          area                  perimeter
    Gauss-Kruger   up to +0.28%          up to +0.14%
    Albers         -0.67% to +0.68%      by the latitudes the ring spans:
                                           up to 10 degrees  -1.9% to +0.5%
                                           up to 20 degrees  -3.3% to +2.0%
                                           up to 30 degrees  -4.4% to +3.9%
                                           up to 60 degrees  -7.1% to +11.8%
                                           up to 90 degrees  -8.9% to +24.4%
      round a pole -0.67% to +0.22%      -0.34% to 0
    web Mercator   for bands from R south to R north of the equator:
      R = 5        +0.9% to +1.0%        +0.3% to +0.6%
      R = 10       +1.6% to +1.7%        +1.2% to +1.6%
      R = 20       +4.8% to +4.9%        +3.4% to +6.0%
      R = 30       +10.4% to +10.5%      +6.7% to +13.8%

The figures, rounded outward, bound the rings named below with a vertex at
least every degree along their parallels (and, in the Gauss-Kruger plane,
their meridians).  Edges are straight lines in the plane, not geodesics,
so longer edges add their own error: a box 39 degrees wide at 58-72 S
given by its four corners alone measures -1.1% in the Albers plane, one
60 degrees wide at 0.5-5.5 S -8.7%, one 0.5 degrees wide from the equator
to 80 N -16.8% in the Gauss-Kruger plane.

The Gauss-Kruger plane is not corrected for scale: the error is nil on the
central meridian and grows with the square of the distance from it, to the
figures above 3 degrees away (a zone edge) on the equator.  Its figures
bound boxes (rings along two parallels and two meridians) at any latitude,
down to 1 mm across, whose parallels are cut at the same longitudes.  The
geodesics along a parallel bulge toward the pole (see the Albers plane
below): where the two parallels of a box are cut apart, its figures hold
while the box is at least 100 times as tall as the bulge of its sparser
parallel (lat x L^2 / 260 degrees).  Flatter boxes measure up to +0.31% at
10 times and +0.37% at 3 times, and beyond any figure flatter still: a box
1 m tall and 1 degree wide at latitude 1, one parallel cut every 0.001
degree and the other not, +0.34%; one as tall as that bulge, up to +2.3%.

The Albers cone is spherical, on the semi-major axis: areas come out large
near the equator and small near the poles, by the latitudes a ring covers
whatever its width.  Its figures bound rings along two parallels, 7 to 360
degrees wide, from the equator up to at most 89.9 degrees or to a pole,
and rings along one parallel round either pole.  Its meridians shrink and
its parallels stretch away from the standard parallels, so perimeters err
most on tall rings: low on narrow ones (-8.9% for one 7 degrees wide from
the equator to the pole), high on wide ones (+24.4% for one 360 degrees
wide from the equator to 89.9, +11.8% from 29.9 to 89.9).  The geodesic
between two vertices L degrees apart on a parallel at latitude lat bulges
toward the pole by about lat x (L x pi / 180)^2 / 8 degrees, and the cone's
chords bulge a little more: where both parallels of a ring are cut at the
same longitudes their bulges cancel, and where they are cut apart the
figures hold while the ring is at least 100 times as tall as the bulge of
its sparser parallel (lat x L^2 / 260 degrees).  Flatter rings measure up
to +0.73% at 10 times, +0.87% at 3 times and +2.1% when only as tall as
that bulge, and beyond any figure flatter still, where the geodesics of
one parallel come to reach past the other.

A thin ring near the equator gets a cone so flat that its heights lose
their digits.  Within 0.057 degrees of the equator such a ring (a strip
under about 270 m tall on it, 30 m at 0.01 degrees) is measured in the web
Mercator plane instead, mirrored north as the cone is, when that plane,
whose parallels are straight, measures it as the cone would (a strip whose
parallels are cut at the same longitudes); otherwise (a strip whose sides
are cut apart, a ring along one parallel, a triangle or fan with a long
edge) it is measured in the cone with its heights formed from differences,
which keep their digits.  Either way it keeps to the Albers figures down to
0.1 mm tall.  Farther from the equator, strips under 10 cm tall may err
beyond the figures by the rounding of their heights: by up to 0.02% of
their area at 1 cm tall, 0.4% at 1 mm and 3% at 0.1 mm.

Web Mercator inflates areas and lengths with latitude; its figures bound
bands 10 to 340 degrees wide, perimeters erring more on wider bands (on
narrower ones for R = 5).

Args:
    coordinates: a coordinate list (one ring, a polygon's rings or a
        multipolygon), a dict whose "coordinates" is used, or any other
        geometry input, which is loaded first.
    crs: coordinate system code 1954, 1980, 1984 or 2000 (default); any
        other int selects plane computation.

Returns:
    For a polygon {"area", "perimeter", "boundary", "type": "Polygon"}; for
    a multipolygon {"type": "MultiPolygon", "area", "perimeter",
    "boundary"}, the sums over its polygons.  The perimeter is that of the
    outer ring; "boundary" holds west, south, east, north in input units.
    A box across the antimeridian is written as RFC 7946 writes it, west
    greater than east: a ring from 175 eastward to -175 gives west 175.0
    and east -175.0.  A multipolygon with such a box gets the shortest run
    of longitude, eastward from west to east, that covers the boxes of all
    its polygons (-180 to 180 when they cover every longitude).  A box
    round a pole is written as RFC 7946 writes one: west -180.0, east
    180.0, and north 90.0 (or south -90.0) beyond the ring's vertices.

Raises:
    Exception: a dict without "coordinates", an empty coordinate list, a
        ring of fewer than 3 vertices, a polygon without rings, a ring
        whose shoelace sum in its plane comes out exactly 0 (such as
        [[0, 0], [1, 0], [0, 0]], or at code 0 any ring whose vertices
        share one y) or, in the Albers plane, that lies on the equator, a
        ring that winds round a pole more than once or reaches both sides
        of the equator (or lies on it), a ring whose longitudes, read the
        short way round, run more than 0.01 degree past a whole turn, a
        ring whose smallest or largest x lies outside -180 to 180 (on any
        code), and the range errors of the projections.  A ring that
        encloses nothing but whose sum keeps some rounding, such as one
        once round a parallel and back, is not refused: it measures that
        rounding, under 1e-8 square metres a metre of its perimeter (under
        1e-13 of the unit in the plane).
    TypeError: on a code of Projection.datum, the projection's TypeError
        for a vertex value that is not exactly a float (an int, a
        numpy.float64 or other numpy scalar, a Decimal, a Fraction);
        only a latitude in the Albers plane may be a float subclass whose
        abs() is a float.  Text input arrives as floats.  Also a member of
        a multipolygon that is not a list.)doc";

// Docstring of the "buffer" entry, which has seven parameters. The table's default texts "8",
// "'round'", "'round'", "5.0" and "False" are the defaults this Args section names, in the same
// order. cap_style and join_style are typed in the table by shapely's enum names,
// shapely.BufferCapStyle and shapely.BufferJoinStyle, while the text lists their string spellings.
const char* const kBuffer = R"doc(Buffer a geometry (shapely.buffer).

Args:
    geometry: a geometry input or a shapely geometry; it is prepared in
        place.
    distance: buffer distance in the unit of the coordinates.
    quad_segs: segments per quarter circle, exactly an int; default 8.
    cap_style: end cap style ("round", "flat" or "square"); default
        "round".
    join_style: join style ("round", "mitre" or "bevel"); default "round".
    mitre_limit: ratio limit of mitred joins; default 5.0.
    single_sided: buffer one side of lines only; default False.

Returns:
    The buffered shapely geometry.

Raises:
    Exception: "Invalid [geometry] parameter." for a geometry on which GEOS
        would crash: a line, or a hole, whose vertices all have an x or y
        that is NaN or infinite, buffered by a distance that builds its
        curve with a round or square cap, or a line whose first x is NaN
        buffered on its right side only.  Vertices that are not finite
        elsewhere GEOS drops, as shapely.buffer does.)doc";

// Docstring of the "build" entry, whose one parameter is coordinates. Its cost paragraph describes
// code elsewhere in this document. The containment "counted over an index of the rings as
// shapely's plain test counts it" is RingCrossings::contains in ring_crossings.cpp. "shapely
// itself answers a centre within rounding of an edge" is that method's kUntold verdict. The vertex
// check of the holes is the layout proof that ring_crossings.cpp relies on to match the prepared
// test.
const char* const kBuild = R"doc(Summarise a geometry for labelling: type, label point, extent and size.

The label point is the point itself; the member point nearest to the centre
of a multipoint's bounding box; the point halfway along a line (along the
longest line of a multiline); the pole of inaccessibility of a polygon (of
the largest polygon of a multipolygon); the centroid of a collection.  The
pole is searched to within 1.0 unit of the coordinates (one degree for
longitude and latitude), so a polygon smaller than that is labelled at the
best of its centroid, its box centre and a first grid of cells.  When that
point lies outside a polygon of positive area (in a hole, beside a concave
outline, in the bend of a thin arc or river), the label is the centre of
shapely's maximum_inscribed_circle at its default tolerance instead: a
point inside, as deep as that circle.  A polygon of no area (a ring of zero
area, or a bow-tie whose lobes cancel) has no inside: it keeps the search's
point, which lies on its outline or beside it.  All measures are planar, in
the unit of the coordinates; a multipolygon's polygons are measured by
area() at code 0, which looks up the smallest and largest x of each ring
as longitudes, so a multipolygon in projected units (metres, feet) raises
"Invalid [longitude: ...]" (the bounds -180 and 180 are exact), while a
single polygon, a line or a point is measured in any unit.  A bare
coordinate list is typed by its
nesting depth (Point, LineString, Polygon or MultiPolygon); lines and
polygons of the caller are cleaned in place.  A polygon or multipolygon
with an x or y that is NaN or infinite raises "Invalid geometric shape in
[coordinates] parameter." at once: a polygon before its label is searched,
a multipolygon when area() meets the polygon (the polygons before it are
measured and cleaned as area() leaves them).  Such values elsewhere are carried through: a point gives them
back as its label and box, a line is measured with them (its length NaN or
infinite; one of NaN length is labelled at its first vertex, as a line of
length 0 is), and a collection gets shapely's centroid and bounds as GEOS
computes them.

What a label costs: each cell of the search is measured once, for its
containment and its distance to the outline, many cells at a time; once a
search has made enough cells, the distances go through an index of the
outline, the polygon is prepared when it is proven (below), and the
containment of a polygon with holes, or not proven, is counted over an
index of the rings as shapely's plain test counts it (shapely itself
answers a centre within rounding of an edge); a proven polygon of one ring
keeps the prepared test.  No validity test is asked, which on an outline
whose edges' boxes overlap widely takes seconds: a polygon without holes is
prepared as it is, one with holes once a check of its vertices shows every
hole inside the shell and apart from the others (touching at single points
at most), a check that gives up after some 50 box and segment tests per
vertex and 1,000 per hole.  Reading the outline, the check and the indexes
each take under a microsecond per vertex (the check 2 to 30 ns round a long
ring or coast, 0.15 to 0.5 us among thousands of holes, in rows or
touching), so a cell costs what the edges near it cost, whatever the number
of vertices and holes and whether the polygon is valid or not: 0.4 us in
the first grid and 0.7 us when made by a split with few vertices, 1 to 2 us
with thousands, about 3 us inside a ring of 4,000 to 100,000, up to 4 us
for a band winding across its whole box.  Measured: 10,000 square holes in a
row, 0.5 s, and 100,000, 1.8 s; a grid of 100 by 100 with one more hole
across the shell's corner, 0.5 s; a grid of 316 by 316, 2.7 s.  What costs
more: where the line across a cell's centre meets the shell many times (a
star whose radius jumps at every vertex, a comb's teeth), its containment
counts those meetings (east of the centre, or on both sides for a polygon
of one ring, which the prepared test answers), up to a quarter of a
millisecond for such a star of 100,000 vertices, whose label still takes 50
ms 5 units across and 65 ms 5 km across in metres, about what polylabel
takes with the polygon made.  A few edges reaching farther than 2^400 from
the origin (a spike) are measured beside the index for every cell: an
ellipse of 100,000 vertices with one vertex moved to x = 1e308, whose
search runs to its bound of cells, takes 0.15 s.  An outline with more than
32 such edges (one drawn wholly out there) measures its distances ring by
ring, about 1 ns per vertex of a cell.  The first grid has about as many
cells as the box's long side is times its short side, and cells are split
while they may hold a point deeper than the best by more than 1.0 unit, so
the cells grow with the polygon's size in its own unit: a polygon in
degrees makes few, one kilometres across in metres makes thousands.  Measured: a sliver
100,000 by 1 of 2,003 vertices, 0.10 s (100,002 cells); a river 20 m wide
winding 27 km, in metres, of 4,408 vertices, 0.12 s (79,551 cells); a
square 30 across with 1,000 holes, 4.6 ms (963 cells); a ring 400 m wide
round a hole, of 40,002 vertices, 81 ms (15,752 cells); a rectangle 1,000
by 100 km in metres, of 5 vertices, 0.27 s (400,012 cells).  The grid is
bounded at about 100,000 cells and the splits at 100,000, so no label
makes more than about 500,000 cells: about
0.35 s with few vertices, 1.3 s for a spiral band of 30 turns and 18,008
vertices.  The inscribed circle adds milliseconds for most polygons of
thousands of vertices, but can cost more than the search on thin bands:
0.8 s for a zig-zag band 1e-6 wide of 4,003 vertices, in degrees, whose own
search takes milliseconds.  A signal handler's exception (a
KeyboardInterrupt from Ctrl-C) stops a build within a tenth of a second
in any phase, and leaves the class usable.

Args:
    coordinates: a coordinate list, a geometry dict, geometry text or a
        shapely geometry.

Returns:
    A new dict with "type", "centroid" ({"x", "y"}) and "boundary" (west,
    south, east, north), plus "length" for lines and "perimeter" and "area"
    for polygons.

Raises:
    Exception: a value of another type, an unsupported geometry type,
        coordinates that cannot be measured, or a polygon with coordinates
        that are not finite.)doc";

// Docstring of the "check" entry. The table's default mask "31" is 1 + 2 + 4 + 8 + 16, the sum of
// the five flag bits listed here, so mask 31 runs all five checks. A new check bit needs a new
// line in this list, and a new default if "all" is to stay the default. The return text "dict |
// None" matches the None this text describes.
const char* const kCheck = R"doc(Check a list of geometries for topology errors.

Members are sorted into points, lines and polygons (multi-part geometries
and collections are split) and each kind is checked on its own.  The bits
of mask select the checks: 1 "Overlap" (points given twice, vertices that
repeat the one before), 2 "DangleNode" (line ends met by no other end, open
rings), 4 "PseudoNode" (line ends shared by exactly two ends), 8
"SelfIntersection" (where a line or ring meets itself), 16 "Intersection"
(points common to all lines, or to all rings of one polygon).

Args:
    geometries: list of geometry inputs or shapely geometries.
    mask: bit mask of the checks, exactly an int; default 31 (all), 0 none.

Returns:
    A dict with the keys "point", "line" and "polygon", each present only
    when it holds findings; a finding is {"flag", "type": "Point" or
    "MultiPoint", "coordinates"}.  None when nothing was found or mask
    is 0.

Raises:
    Exception: "Invalid geometry type." for a member of an unknown type
        with "coordinates".
    KeyError: a dict member without "type".)doc";

// Docstring of the "clearance" entry: one geometry parameter typed by kGeo. The table's return
// type text is "float", while this text also names the int 0 that comes back for an infinite
// clearance.
const char* const kClearance = R"doc(Minimum clearance of a geometry (shapely.minimum_clearance).

Args:
    geometry: a geometry input or a shapely geometry.

Returns:
    The smallest distance a vertex can move before the geometry becomes
    invalid, in the unit of the coordinates; the int 0 when shapely reports
    it as infinite.

Raises:
    Exception: "Invalid [geometry] parameter." when the clearance is NaN.)doc";

// Docstring of the "clip" entry. Its four sides follow the geometry in the order west, south,
// east, north, each typed "float" and given without a default text, the same order as the
// "boundary" lists that the measuring methods return.
const char* const kClip = R"doc(Clip a geometry to a rectangle (shapely.clip_by_rect).

Args:
    geometry: a geometry input or a shapely geometry.
    west: west edge of the rectangle.
    south: south edge of the rectangle.
    east: east edge of the rectangle.
    north: north edge of the rectangle.

Returns:
    The part of the geometry inside the rectangle, as a shapely geometry.

Raises:
    Exception: "Invalid [geometry] parameter." when a side is NaN and
        the geometry holds a polygon, round which GEOS may never return
        (one with an infinite vertex, or finite and crossing that side);
        lines and points are clipped as GEOS clips them.)doc";

// Docstring of the "contains" entry. The name kContains also belongs to the Shortcut in
// orb::topology declared in shapely_calls.h. Inside orb::topology_class only orb::Kind is brought
// in by using, so the unqualified kContains in the table finds this file's anonymous-namespace
// string. Writing topology::kContains there would name the Shortcut instead.
const char* const kContains = R"doc(Test whether a contains b (shapely.contains).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when no point of b lies in the exterior of a and at least one
    interior point of b lies in the interior of a.)doc";

// Docstring of the "containsPoint" entry. Its three parameters, geometry (kGeo) and longitude and
// latitude ("float"), have no default text. It shares this parameter list with "intersectsPoint",
// and the two texts differ only in how a point on the boundary is answered.
const char* const kContainsPoint = R"doc(Test whether a point lies in the interior of a geometry.

Args:
    geometry: a geometry input or a shapely geometry; prepared in place.
    longitude: x of the point, -180 to +180, in the geometry's units.
    latitude: y of the point, -90 to +90.

Returns:
    True when the point is in the interior; a point on the boundary is not
    contained.

Raises:
    Exception: a longitude, then a latitude, out of range (NaN included).)doc";

// Docstring of the "convexHull" entry: one kGeo parameter, return text "shapely.geometry". Its
// Raises section is the only place the AttributeError for an empty geometry is stated; "rectangle"
// and "triangulate" state the same.
const char* const kConvexHull = R"doc(Convex hull of a geometry.

Args:
    geometry: a geometry input or a shapely geometry.

Returns:
    The smallest convex shapely geometry that holds the geometry.

Raises:
    AttributeError: for an empty geometry.)doc";

// Docstring of the "covers" entry, one of the two-geometry predicates whose a and b are both typed
// kGeo in the table and whose return text is "bool". The sentence saying a is prepared in place is
// repeated across those predicates.
const char* const kCovers = R"doc(Test whether a covers b (shapely.covers).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when no point of b lies outside a (boundary points count).)doc";

// Docstring of the "crosses" entry: the same (a, b) parameter list and "bool" return as the other
// predicates. Only its Returns sentence differs from theirs.
const char* const kCrosses = R"doc(Test whether a and b cross (shapely.crosses).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when they share some but not all interior points and their
    intersection has a lower dimension than at least one of them.)doc";

// Docstring of the "difference" entry. Unlike the predicates, its text does not say that a is
// prepared in place. Its return text is "shapely.geometry", and an empty result is described as
// shapely's empty geometry, not None as for "intersection".
const char* const kDifference = R"doc(The part of a that is not in b (shapely.difference).

Args:
    a: a geometry input or a shapely geometry.
    b: a geometry input or a shapely geometry.

Returns:
    The difference as a shapely geometry; an empty result is returned as
    shapely's empty geometry.)doc";

// Docstring of the "distanceOnLine" entry. The table types both line and point by kGeo and the
// return as "float", so the requirement that they be a line and a point is stated only in this
// text.
const char* const kDistanceOnLine = R"doc(Distance along a line to the projection of a point (shapely.line_locate_point).

Args:
    line: a line as a geometry input or a shapely geometry.
    point: a point as a geometry input or a shapely geometry.

Returns:
    The distance from the start of the line to the point of the line
    nearest to the point, in the unit of the coordinates.)doc";

// Docstring of the "equals" entry: topological equality. Its neighbour "equal" differs by one
// letter and compares exactly, so each text must stay paired with its own entry in the table.
const char* const kEquals = R"doc(Test whether a and b are topologically equal.

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when both are the same point set, whatever the order, starting
    vertex or number of their vertices.  Two empty geometries are equal;
    an empty and a non-empty one are not.)doc";

// Docstring of the "equal" entry: exact equality, written in the text as shapely ==. It has the
// same parameters as "equals" and the same handling of empty geometries, and differs only in the
// tolerance of order and vertices.
const char* const kEqual = R"doc(Test whether a and b are exactly equal (shapely ==).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True for the same geometry type with the same coordinates in the same
    order, without tolerance.  Two empty geometries are equal; an empty
    and a non-empty one are not.)doc";

// Docstring of the "intersection" entry: an empty result comes back as None, where "difference"
// and "union" return shapely's empty geometry.
const char* const kIntersection = R"doc(The common part of a and b (shapely.intersection).

Args:
    a: a geometry input or a shapely geometry.
    b: a geometry input or a shapely geometry.

Returns:
    The intersection as a shapely geometry, or None when it is empty.)doc";

// Docstring of the "intersections" entry. Its one parameter, geometries, is typed "list" rather
// than kGeo, as in "check" and "unions".
const char* const kIntersections = R"doc(The part common to every geometry of a list (shapely.intersection_all).

Args:
    geometries: list of geometry inputs or shapely geometries; every member
        is converted before the intersection is made.

Returns:
    The common intersection as a shapely geometry, or None when it is
    empty.)doc";

// Docstring of the "intersects" entry: the same parameter list and "bool" return as the other
// two-geometry predicates.
const char* const kIntersects = R"doc(Test whether a and b share at least one point (shapely.intersects).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when they share an interior or boundary point.)doc";

// Docstring of the "intersectsPoint" entry. It has the same three parameters, the same ranges and
// the same order of range errors (longitude first) as "containsPoint", but a boundary point counts
// here.
const char* const kIntersectsPoint = R"doc(Test whether a point lies in a geometry or on its boundary.

Args:
    geometry: a geometry input or a shapely geometry; prepared in place.
    longitude: x of the point, -180 to +180, in the geometry's units.
    latitude: y of the point, -90 to +90.

Returns:
    True when the point lies in the geometry or on its boundary.

Raises:
    Exception: a longitude, then a latitude, out of range (NaN included).)doc";

// Docstring of the "length" entry. The table gives it the same parameter list and default crs text
// "2000" as "area", and, like "area", names its function fully qualified as orb::topology::length.
const char* const kLength = R"doc(Measure the length and extent of a line, a multiline or a polygon outline.

Segments between consecutive vertices are summed.  For a code of
Projection.datum the vertices are longitude and latitude in decimal degrees
and each segment is measured in metres: in one Gauss-Kruger plane when its
ends share a 6-degree zone or lie at most 6 degrees of longitude apart,
otherwise as the geodesic distance on the spheroid (Vincenty's iteration,
or Karney's method where it does not converge, as for nearly antipodal
points).  Any other code gives
the straight-line distance in the unit of the coordinates.  Repeated
vertices are removed from the caller's lines in place; rings are not closed,
so a closing edge counts only when the ring ends with its first vertex.

Accuracy against geodesic distances on the spheroid (GeographicLib):
segments measured as geodesics agree to 1e-11 of their length; segments in
a Gauss-Kruger plane, which is not corrected for scale, come out long by up
to 0.14%, nil on the central meridian and most 3 degrees from it (a zone
edge) on the equator.

Args:
    coordinates: a line, a list of lines (or rings), a dict whose
        "coordinates" is used, or any other geometry input, which is loaded
        first.
    crs: coordinate system code 1954, 1980, 1984 or 2000 (default); any
        other int selects plane computation.

Returns:
    A new dict {"length", "boundary"}; "boundary" holds west, south, east,
    north in input units.

Raises:
    Exception: a dict without "coordinates", a coordinate list that cannot
        be measured, a line of fewer than 2 vertices, and any error of a
        segment as "[...] in [coordinates] parameter." (a longitude or a
        latitude out of range among them).
    TypeError: a member of a list of lines that is not a list.)doc";

// Docstring of the "overlaps" entry: the same (a, b) parameters and "bool" return as the other
// predicates.
const char* const kOverlaps = R"doc(Test whether a and b overlap (shapely.overlaps).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when both have the same dimension, their interiors meet in a set
    of that dimension and each has interior points outside the other.)doc";

// Docstring of the "pointOnLine" entry. Its return text "shapely.geometry.point" is the only entry
// that names the point class rather than "shapely.geometry". distance is typed "float" with no
// default text.
const char* const kPointOnLine = R"doc(The point at a distance along a line (shapely.line_interpolate_point).

Args:
    line: a line as a geometry input or a shapely geometry.
    distance: distance from the start of the line in the unit of the
        coordinates; a negative distance counts from its end.

Returns:
    The shapely point; a distance beyond the line gives its first or last
    point.)doc";

// Docstring of the "rectangle" entry: one kGeo parameter, return text "shapely.geometry", and the
// same AttributeError on an empty geometry as "convexHull".
const char* const kRectangle = R"doc(Minimum rotated rectangle of a geometry.

Args:
    geometry: a geometry input or a shapely geometry.

Returns:
    The smallest rectangle, of any orientation, that holds the geometry, as
    a shapely geometry.

Raises:
    AttributeError: for an empty geometry.)doc";

// Docstring of the "relate" entry, return text "str". In the example, read in rows of three,
// "FF2FF1212" is: a's interior against b's interior, boundary and exterior, F F 2; a's boundary, F
// F 1; a's exterior, 2 1 2. So the two polygons meet only exterior to exterior, plus each interior
// and boundary against the other's exterior.
const char* const kRelate = R"doc(DE-9IM intersection matrix of a and b (shapely.relate).

Args:
    a: a geometry input or a shapely geometry (not prepared).
    b: a geometry input or a shapely geometry.

Returns:
    The nine-character matrix text, row by row (interior, boundary,
    exterior of a against those of b), each character "F", "0", "1" or
    "2"; for example "FF2FF1212" for two disjoint polygons.)doc";

// Docstring of the "repair" entry. The Python name "repair" maps to topology::repair, while the
// text names shapely.make_valid.
const char* const kRepair = R"doc(Make an invalid geometry valid (shapely.make_valid).

Args:
    geometry: a geometry input or a shapely geometry.

Returns:
    A valid shapely geometry covering the same points.)doc";

// Docstring of the "shortest" entry. Its Raises paragraph describes in words the inputs the
// function refuses. The run of seven vertices and the bound 2**510 are numbers of that function's
// check, so a change to the check must be copied here.
const char* const kShortest = R"doc(Shortest line between two geometries (shapely.shortest_line).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    The two-point shapely line whose first point lies on a and whose last
    point lies on b.

Raises:
    Exception: "Invalid [geometry] parameter." when GEOS could crash on the
        pair: one geometry has a run of up to seven vertices (GEOS's unit
        of search) in which every segment has an end that is NaN, infinite
        or beyond 2**510 in magnitude (where GEOS's distances overflow),
        and one of the two has neither a segment of other ends nor such a
        point.)doc";

// Docstring of the "similarity" entry. densify is typed "float" with default text "None", which
// matches "None (default)" here. The Python name "similarity" maps to topology::similarity, while
// the text names shapely.frechet_distance.
const char* const kSimilarity = R"doc(Discrete Frechet distance of two geometries (shapely.frechet_distance).

Args:
    a: a geometry input or a shapely geometry.
    b: a geometry input or a shapely geometry.
    densify: fraction between 0 and 1 by which each segment is densified,
        exactly a float; None (default) for no densification.

Returns:
    The distance in the unit of the coordinates; smaller is more similar.

Raises:
    Exception: "Invalid parameter." when the distance is NaN.)doc";

// Docstring of the "simplify" entry. preserveTopology keeps its camelCase Python spelling in both
// the table and this text, with default text "True".
const char* const kSimplify = R"doc(Simplify a geometry (shapely.simplify).

Args:
    geometry: a geometry input or a shapely geometry; it is prepared in
        place.
    tolerance: largest distance a vertex may move, in the unit of the
        coordinates.
    preserveTopology: keep the result valid and its rings from crossing;
        default True.

Returns:
    The simplified shapely geometry.)doc";

// Docstring of the "snap" entry: three parameters, geometry and reference (kGeo) and tolerance
// ("float"), none of them with a default text.
const char* const kSnap = R"doc(Snap the vertices of a geometry to a reference geometry (shapely.snap).

Args:
    geometry: a geometry input or a shapely geometry.
    reference: the geometry to snap to, a geometry input or a shapely
        geometry.
    tolerance: largest snapping distance, in the unit of the coordinates.

Returns:
    The snapped shapely geometry.)doc";

// Docstring of the "touches" entry: the same parameter list and return as the other two-geometry
// predicates.
const char* const kTouches = R"doc(Test whether a and b touch (shapely.touches).

Args:
    a: a geometry input or a shapely geometry; it is prepared in place.
    b: a geometry input or a shapely geometry.

Returns:
    True when they share at least one point and their interiors do not
    meet.)doc";

// Docstring of the "triangulate" entry. Its defaults "0.0" and "False" match the text, and its
// return text "list" matches "A new list".
const char* const kTriangulate = R"doc(Delaunay triangulation of the vertices of a geometry (shapely.delaunay_triangles).

Args:
    geometry: a geometry input or a shapely geometry.
    tolerance: snapping tolerance for the vertices; default 0.0.
    edges: return the triangle edges as lines instead of the triangles as
        polygons; default False.

Returns:
    A new list of shapely polygons (or lines).

Raises:
    AttributeError: for an empty geometry.)doc";

// Docstring of the "unions" entry. Its three optional parameters, gridSize ("float"), axis ("int")
// and srid ("int"), each have default text "None", which is what this Args section states.
const char* const kUnions = R"doc(Union of every geometry of a list (shapely.union_all).

Args:
    geometries: list of geometry inputs or shapely geometries; every member
        is converted before the union is made.
    gridSize: precision grid size, exactly a float; None (default) for full
        precision.
    axis: axis along which to reduce, exactly an int; None (default) for
        all members.
    srid: spatial reference identifier set on every member, exactly an int;
        None (default) sets none.

Returns:
    The union as a shapely geometry, or None when it is empty.)doc";

// Docstring of the "union" entry. Its function is topology::union_, with a trailing underscore
// because union is a C++ keyword.
const char* const kUnion = R"doc(Union of a and b (shapely.union).

Args:
    a: a geometry input or a shapely geometry.
    b: a geometry input or a shapely geometry.

Returns:
    The union as a shapely geometry (an empty result as shapely's empty
    geometry).)doc";

// Docstring of the "voronoiDiagram" entry. envelope is typed "shapely.geometry" with default text
// "None", and tolerance and edges default to "0.0" and "False". The return text "list" does not
// include the None that this text describes.
const char* const kVoronoiDiagram = R"doc(Voronoi diagram of the vertices of a geometry (shapely.voronoi_polygons).

Args:
    geometry: a geometry input or a shapely geometry.
    envelope: shapely geometry to which the diagram is extended; None
        (default) for shapely's own extent.
    tolerance: snapping tolerance for the vertices; default 0.0.
    edges: return the cell edges as lines instead of the cells as
        polygons; default False.

Returns:
    A new list of shapely polygons (or lines), or None when shapely gives
    no diagram.

Raises:
    ValueError: "Could not create Voronoi Diagram with the specified inputs
        (...)." when shapely fails, with a hint to retry at the default
        tolerance when tolerance is not 0.)doc";

// Type text shown for every geometry parameter of the predicates and operations. "area", "length"
// and "build" spell their coordinates type as "str | list | dict" instead, so changing this
// constant leaves those three as they are.
constexpr const char* kGeo = "dict | list | str";

}  // namespace

// Returns the method table of class Topology. The same object comes back on every call, and the
// functions named in it are declared by the headers included above.
const orb::ClassSpec& orb::topology_class() {
    // A function-local static, built on the first call only; C++ makes that construction happen
    // once even when several threads call at the same time. Each entry holds, in order: the Python
    // name, Kind::Class, the parameters as {name, type text, default text}, with the default left
    // out when there is none, the return type text, the docstring, and the C++ function.
    static const ClassSpec table{
        "Topology",
        "Geometry",
        kClassDoc,
        nullptr,
        {
            {"area", Kind::Class,
             {{"coordinates", "str | list | dict"}, {"crs", "int", "2000"}},
             "dict", kArea, orb::topology::area},
            {"buffer", Kind::Class,
             {{"geometry", kGeo},
              {"distance", "float"},
              {"quad_segs", "int", "8"},
              {"cap_style", "shapely.BufferCapStyle", "'round'"},
              {"join_style", "shapely.BufferJoinStyle", "'round'"},
              {"mitre_limit", "float", "5.0"},
              {"single_sided", "bool", "False"}},
             "shapely.geometry", kBuffer, topology::buffer},
            {"build", Kind::Class, {{"coordinates", "str | list | dict"}}, "dict", kBuild, topology::build},
            {"check", Kind::Class,
             {{"geometries", "list"}, {"mask", "int", "31"}},
             "dict | None", kCheck, topology::check},
            {"clearance", Kind::Class, {{"geometry", kGeo}}, "float", kClearance, topology::clearance},
            {"clip", Kind::Class,
             {{"geometry", kGeo},
              {"west", "float"},
              {"south", "float"},
              {"east", "float"},
              {"north", "float"}},
             "shapely.geometry", kClip, topology::clip},
            {"contains", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kContains, topology::contains},
            {"containsPoint", Kind::Class,
             {{"geometry", kGeo}, {"longitude", "float"}, {"latitude", "float"}},
             "bool", kContainsPoint, topology::contains_point},
            {"convexHull", Kind::Class, {{"geometry", kGeo}}, "shapely.geometry", kConvexHull, topology::convex_hull},
            {"covers", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kCovers, topology::covers},
            {"crosses", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kCrosses, topology::crosses},
            {"difference", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "shapely.geometry", kDifference, topology::difference},
            {"distanceOnLine", Kind::Class, {{"line", kGeo}, {"point", kGeo}}, "float",
             kDistanceOnLine, topology::distance_on_line},
            {"equals", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kEquals, topology::equals},
            {"equal", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kEqual, topology::equal},
            {"intersection", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "shapely.geometry",
             kIntersection, topology::intersection},
            {"intersections", Kind::Class, {{"geometries", "list"}}, "shapely.geometry",
             kIntersections, topology::intersections},
            {"intersects", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kIntersects, topology::intersects},
            {"intersectsPoint", Kind::Class,
             {{"geometry", kGeo}, {"longitude", "float"}, {"latitude", "float"}},
             "bool", kIntersectsPoint, topology::intersects_point},
            {"length", Kind::Class,
             {{"coordinates", "str | list | dict"}, {"crs", "int", "2000"}},
             "dict", kLength, orb::topology::length},
            {"overlaps", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kOverlaps, topology::overlaps},
            {"pointOnLine", Kind::Class, {{"line", kGeo}, {"distance", "float"}},
             "shapely.geometry.point", kPointOnLine, topology::point_on_line},
            {"rectangle", Kind::Class, {{"geometry", kGeo}}, "shapely.geometry", kRectangle, topology::rectangle},
            {"relate", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "str", kRelate, topology::relate},
            {"repair", Kind::Class, {{"geometry", kGeo}}, "shapely.geometry", kRepair, topology::repair},
            {"shortest", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "shapely.geometry", kShortest, topology::shortest},
            {"similarity", Kind::Class,
             {{"a", kGeo}, {"b", kGeo}, {"densify", "float", "None"}},
             "float", kSimilarity, topology::similarity},
            {"simplify", Kind::Class,
             {{"geometry", kGeo},
              {"tolerance", "float"},
              {"preserveTopology", "bool", "True"}},
             "shapely.geometry", kSimplify, topology::simplify},
            {"snap", Kind::Class,
             {{"geometry", kGeo}, {"reference", kGeo}, {"tolerance", "float"}},
             "shapely.geometry", kSnap, topology::snap},
            {"touches", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "bool", kTouches, topology::touches},
            {"triangulate", Kind::Class,
             {{"geometry", kGeo}, {"tolerance", "float", "0.0"}, {"edges", "bool", "False"}},
             "list", kTriangulate, topology::triangulate},
            {"unions", Kind::Class,
             {{"geometries", "list"},
              {"gridSize", "float", "None"},
              {"axis", "int", "None"},
              {"srid", "int", "None"}},
             "shapely.geometry", kUnions, topology::unions},
            {"union", Kind::Class, {{"a", kGeo}, {"b", kGeo}}, "shapely.geometry", kUnion, topology::union_},
            {"voronoiDiagram", Kind::Class,
             {{"geometry", kGeo},
              {"envelope", "shapely.geometry", "None"},
              {"tolerance", "float", "0.0"},
              {"edges", "bool", "False"}},
             "list", kVoronoiDiagram, topology::voronoi_diagram},
        },
    };
    // Returns a reference to the static table. It lives until the program ends, as do the string
    // literals it points to, so a caller may keep references into it.
    return table;
}
