"""GML (pygml), OGR and SVG converters of Geometry."""
import copy
import json
import re

import pytest
import shapely
from lxml import etree
from osgeo import ogr

from geometry_samples import GEOMETRIES, RING, as_floats
from hostile_support import run_case
from models.orbalt import Geometry


def only_lists(value):
    """True when every level of a coordinate nesting is a list."""
    if isinstance(value, (int, float)):
        return True
    return type(value) is list and all(only_lists(v) for v in value)


# --- GML -------------------------------------------------------------------

@pytest.mark.parametrize("geometry", GEOMETRIES, ids=lambda g: g["type"])
def test_gml_round_trip(geometry):
    before = copy.deepcopy(geometry)
    element = Geometry.toGml(geometry)
    assert geometry == before
    assert element.get("{http://www.opengis.net/gml/3.2}id") == "-1"
    for source in (element, etree.tostring(element).decode()):
        read = Geometry.fromGml(source)
        assert read["type"] == geometry["type"]
        assert read["coordinates"] == geometry["coordinates"]
        assert only_lists(read["coordinates"])


def test_gml_multi_point_members_are_point_members():
    element = Geometry.toGml(GEOMETRIES[1])
    assert [child.tag for child in element] == ["{http://www.opengis.net/gml/3.2}pointMembers"]


def test_gml_collection_is_read_member_by_member():
    collection = {"type": "GeometryCollection", "geometries": [GEOMETRIES[0], GEOMETRIES[10]]}
    read = Geometry.fromGml(Geometry.toGml(collection))
    assert read["type"] == "GeometryCollection"
    assert [(m["type"], m["coordinates"]) for m in read["geometries"]] == [
        (m["type"], m["coordinates"]) for m in collection["geometries"]]
    assert all(only_lists(m["coordinates"]) for m in read["geometries"])


def test_gml_reading_keeps_pygml_keys_and_the_ring_as_given():
    text = ('<gml:Polygon xmlns:gml="http://www.opengis.net/gml/3.2" gml:id="p">'
            "<gml:exterior><gml:LinearRing><gml:posList>0 0 1 0 1 0 1 1</gml:posList>"
            "</gml:LinearRing></gml:exterior></gml:Polygon>")
    read = Geometry.fromGml(text)
    assert list(read) == ["type", "coordinates"]
    assert read["coordinates"] == [[[0.0, 0.0], [1.0, 0.0], [1.0, 0.0], [1.0, 1.0]]]


LATITUDE_FIRST = {"type": "name", "properties": {"name": "EPSG:4326"}}


@pytest.mark.parametrize("geometry", [
    {"type": "Point", "coordinates": [116.0, 39.0], "crs": LATITUDE_FIRST},
    {"type": "GeometryCollection", "geometries": [
        {"type": "Point", "coordinates": [116.0, 39.0], "crs": LATITUDE_FIRST}]},
], ids=["point", "collection"])
def test_to_gml_leaves_a_dict_in_latitude_first_crs_unchanged(geometry):
    before = copy.deepcopy(geometry)
    element = Geometry.toGml(geometry)
    assert geometry == before
    # latitude first on the wire, as that reference system orders its axes
    assert element.findtext(".//{http://www.opengis.net/gml/3.2}pos") == "39.0 116.0"


def test_to_gml_holds_what_it_walks_while_a_callers_iterator_runs():
    decoy = {"type": "LineString", "coordinates": [[5, 5, 5], [6, 6, 6]]}
    kept = []

    class Lines(list):
        """Lines whose second walk (after the encoder's) drops the members."""
        walks = 0

        def __iter__(self):
            Lines.walks += 1
            if Lines.walks == 2:
                collection["geometries"] = None
                kept.append([decoy, decoy, decoy])   # may take the freed list's place
            return super().__iter__()

    collection = {"type": "GeometryCollection", "geometries": [
        {"type": "MultiLineString", "coordinates": Lines([[[0, 0, 1], [1, 1, 1]]])}]}
    element = Geometry.toGml(collection)
    assert Lines.walks == 2
    assert [e.get("srsDimension") for e in element.iter("{http://www.opengis.net/gml/3.2}posList")] == ["3"]


def test_from_gml_errors_pass_through():
    with pytest.raises(Exception):
        Geometry.fromGml("<nothing/>")


def test_to_gml_loads_other_values_through_the_class():
    class Loader(Geometry):
        @classmethod
        def loads(cls, coordinates, code=-1):
            return {"type": "Point", "coordinates": [float(v) for v in coordinates]}

    element = Loader.toGml([3, 4])
    assert element.findtext("{http://www.opengis.net/gml/3.2}pos") == "3.0 4.0"


# --- GML positions ---------------------------------------------------------

GML = "http://www.opengis.net/gml"        # GML 2, 3.0 and 3.1
GML32 = "http://www.opengis.net/gml/3.2"


def gml(body, namespace=GML):
    """`body` (written with the gml prefix) with the namespace declared on its root."""
    return re.sub(r"^<gml:(\w+)", rf'<gml:\1 xmlns:gml="{namespace}"', body, count=1)


OGR_WKT = [
    "POINT (116.391 39.907)",
    "POINT Z (116.391 39.907 43.5)",
    "LINESTRING (0 0,1e-05 -2.5,180 -90)",
    "LINESTRING Z (0 0 1,1e-05 -2.5 2,180 -90 -3.25)",
    "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 3,3 3,2 2))",
    "POLYGON Z ((0 0 5,10 0 5,10 10 6,0 10 6,0 0 5),(2 2 1,2 3 1,3 3 1,2 2 1))",
    "MULTIPOINT ((1 2),(3.25 -4))",
    "MULTIPOINT Z ((1 2 3),(3.25 -4 0.5))",
    "MULTILINESTRING ((0 0,1 1),(2 2,3 3.5))",
    "MULTILINESTRING Z ((0 0 0,1 1 1),(2 2 2,3 3.5 4))",
    "MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0),(2 2,2 3,3 3,2 2)),((20 20,21 20,21 21,20 20)))",
    "MULTIPOLYGON Z (((0 0 1,10 0 1,10 10 1,0 0 1),(2 2 1,3 2 1,3 3 1,2 2 1)),((20 20 7,21 20 7,21 21 7,20 20 7)))",
    "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1.5 1))",
    "GEOMETRYCOLLECTION Z (POINT (1 2 3),LINESTRING (0 0 1,1.5 1 2))",
]
# OGR's GML writers: GML 2 (coordinates with "," and " "), GML 3.1 and GML
# 3.2 (pos and posList), the latter two also with the dimension written on
# the geometry element instead of on each posList.
OGR_FORMATS = {
    "gml2": ([], GML),
    "gml3": (["FORMAT=GML3"], GML),
    "gml3-dimension-on-geometry": (["FORMAT=GML3", "SRSDIMENSION_LOC=GEOMETRY"], GML),
    "gml32": (["FORMAT=GML32", "GMLID=g"], GML32),
    "gml32-dimension-on-geometry": (["FORMAT=GML32", "GMLID=g", "SRSDIMENSION_LOC=GEOMETRY"], GML32),
}


@pytest.mark.parametrize("form", OGR_FORMATS)
@pytest.mark.parametrize("wkt", OGR_WKT)
def test_gml_reads_what_ogr_writes(wkt, form):
    options, namespace = OGR_FORMATS[form]
    made = ogr.CreateGeometryFromWkt(wkt)
    text = gml(made.ExportToGML(options), namespace)
    expected = json.loads(made.ExportToJson())
    element = etree.fromstring(text)
    before = etree.tostring(element)
    assert Geometry.fromGml(text) == expected
    assert Geometry.fromGml(element) == expected
    assert etree.tostring(element) == before


@pytest.mark.parametrize("body", [
    '<gml:LineString><gml:coordinates cs=";" ts=":" decimal=",">0,5;0:1;1,5</gml:coordinates></gml:LineString>',
    '<gml:LineString><gml:coordinates cs=" " ts=",">0 0,1.5 1,2 0</gml:coordinates></gml:LineString>',
    '<gml:LineString><gml:coordinates>\n  0,0\n\t1,1   2,0 </gml:coordinates></gml:LineString>',
    '<gml:LineString><gml:coordinates ts=";">0,0,1;1,1,2</gml:coordinates></gml:LineString>',
    '<gml:Point><gml:coordinates decimal="," cs=";">1,5;-2,25</gml:coordinates></gml:Point>',
    '<gml:MultiCurve srsDimension="3"><gml:curveMember><gml:LineString>'
    "<gml:posList>1 2 3 4 5 6</gml:posList></gml:LineString></gml:curveMember></gml:MultiCurve>",
])
def test_gml_separators_and_dimension_read_as_ogr_reads_them(body):
    text = gml(body)
    assert Geometry.fromGml(text) == json.loads(ogr.CreateGeometryFromGML(text).ExportToJson())


def test_gml_element_inside_a_tree_takes_the_enclosing_dimension():
    tree = etree.fromstring(gml(
        '<gml:MultiCurve srsDimension="3"><gml:curveMember><gml:LineString>'
        "<gml:posList>1 2 3 4 5 6</gml:posList></gml:LineString></gml:curveMember></gml:MultiCurve>", GML32))
    before = etree.tostring(tree)
    line = tree.find(f".//{{{GML32}}}LineString")
    assert Geometry.fromGml(line) == {"type": "LineString", "coordinates": [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]}
    assert etree.tostring(tree) == before


@pytest.mark.parametrize("body, message", [
    ("<gml:Point><gml:coordinates>1.5</gml:coordinates></gml:Point>", r"vertex of \[1\] ordinates, fewer than 2"),
    ("<gml:Point><gml:pos>1.5</gml:pos></gml:Point>", r"vertex of \[1\] ordinates, fewer than 2"),
    ("<gml:Point><gml:coordinates>1,2 3,4</gml:coordinates></gml:Point>", r"point of \[2\] vertices"),
    ("<gml:LineString><gml:coordinates>0,0 1 2,0</gml:coordinates></gml:LineString>",
     r"vertex of \[1\] ordinates where \[2\] are expected"),
    ("<gml:LineString><gml:coordinates>0,0 1,x</gml:coordinates></gml:LineString>", r"\[x\] is not a number"),
    ("<gml:LineString><gml:posList>0 0 1 y</gml:posList></gml:LineString>", r"\[y\] is not a number"),
    ("<gml:LineString><gml:coordinates> </gml:coordinates></gml:LineString>", "hold no vertex"),
    ('<gml:LineString srsDimension="3"><gml:posList>1 2 3 4</gml:posList></gml:LineString>',
     r"posList of \[4\] numbers does not divide into vertices of \[3\]"),
    ("<gml:LineString><gml:posList>0 0 1</gml:posList></gml:LineString>",
     r"posList of \[3\] numbers does not divide into vertices of \[2\]"),
    ('<gml:LineString srsDimension="3"><gml:coordinates>0,0 1,1</gml:coordinates></gml:LineString>',
     r"vertex of \[2\] ordinates where \[3\] are expected"),
    ('<gml:MultiPoint srsDimension="3"><gml:pointMember><gml:Point><gml:pos>1 2</gml:pos>'
     "</gml:Point></gml:pointMember></gml:MultiPoint>", r"vertex of \[2\] ordinates where \[3\]"),
    ('<gml:LineString><gml:posList srsDimension="0">1 2</gml:posList></gml:LineString>',
     r"srsDimension \[0\] should be an integer greater than 1"),
    ('<gml:Point srsDimension="x"><gml:pos>1 2</gml:pos></gml:Point>', r"srsDimension \[x\]"),
    ('<gml:Point><gml:coordinates cs=" ">1 2</gml:coordinates></gml:Point>', r"cs \[ \], ts \[ \]"),
    ('<gml:Point><gml:coordinates decimal=",">1,5</gml:coordinates></gml:Point>', r"decimal \[,\]"),
])
def test_gml_positions_that_do_not_make_whole_vertices(body, message):
    for namespace in (GML, GML32):
        with pytest.raises(ValueError, match=r"^Invalid \[geometry\] parameter\. .*" + message):
            Geometry.fromGml(gml(body, namespace))


def test_gml_text_resolves_no_entities(tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("7 7")
    line = gml("<gml:LineString><gml:posList>1 2 &x;</gml:posList></gml:LineString>", GML32)
    for entity in ('"3 4"', f'SYSTEM "{secret.as_uri()}"'):
        text = f"<!DOCTYPE p [<!ENTITY x {entity}>]>" + line
        assert Geometry.fromGml(text) == {"type": "LineString", "coordinates": [[1.0, 2.0]]}


# The axis order of an srsName: codes whose first axis is latitude (or
# northing) are read latitude first, in every written form, and returned
# longitude first; OGR's GML reader agrees for the URN and the
# opengis.net/def/crs form and takes the short "EPSG:4326" and the
# gml/srs/epsg.xml form as written, longitude first.
@pytest.mark.parametrize("srs, swapped, ogr_swaps", [
    ("EPSG:4326", True, False),
    ("urn:ogc:def:crs:EPSG::4326", True, True),
    ("http://www.opengis.net/def/crs/EPSG/0/4326", True, True),
    ("http://www.opengis.net/gml/srs/epsg.xml#4326", True, False),
    ("EPSG:4490", True, None),
    ("EPSG:4513", True, None),           # CGCS2000 Gauss-Kruger, northing first
    ("urn:ogc:def:crs:EPSG:6.6:4326", False, None),   # pygml reads the version as the code
    ("EPSG:3857", False, None),
    ("urn:ogc:def:crs:OGC::CRS84", False, None),
    (None, False, None),
])
def test_gml_axis_order_by_srs_name(tmp_path, srs, swapped, ogr_swaps):
    name = f' srsName="{srs}"' if srs else ""
    point = f'<gml:Point gml:id="p"{name}><gml:pos>30 120</gml:pos></gml:Point>'
    assert Geometry.fromGml(gml(point, GML32))["coordinates"] == ([120.0, 30.0] if swapped else
                                                                  [30.0, 120.0])
    if ogr_swaps is None:
        return
    (tmp_path / "a.gml").write_text(
        f'<ogr:FeatureCollection xmlns:ogr="http://ogr.maptools.org/" xmlns:gml="{GML32}" '
        f'gml:id="c"><ogr:featureMember><ogr:a gml:id="a.0"><ogr:geometryProperty>{point}'
        "</ogr:geometryProperty></ogr:a></ogr:featureMember></ogr:FeatureCollection>")
    source = ogr.Open(str(tmp_path / "a.gml"))
    feature = source.GetLayer(0).GetNextFeature()     # owns the geometry it hands out
    read = feature.GetGeometryRef()
    assert (read.GetX(), read.GetY()) == ((120.0, 30.0) if ogr_swaps else (30.0, 120.0))


@pytest.mark.parametrize("srs", ["CRS:84", "urn:ogc:def:crs:OGC:1.3:CRS84", "unknown"])
def test_gml_srs_name_without_a_code_is_refused(srs):
    point = f'<gml:Point srsName="{srs}"><gml:pos>30 120</gml:pos></gml:Point>'
    with pytest.raises(ValueError, match="Failed to retrieve CRS code"):
        Geometry.fromGml(gml(point, GML32))


# GML that was read correctly before coordinates and srsDimension were
# honoured, with the result it gave then, which must not change.
CE = "http://www.opengis.net/gml/3.3/ce"
READ_AS_BEFORE = [
    (gml('<gml:Point srsName="urn:ogc:def:crs:OGC::CRS84"><gml:pos>1.5 -0.0</gml:pos></gml:Point>', GML32),
     "{'type': 'Point', 'coordinates': [1.5, -0.0], 'crs': {'type': 'name', 'properties': "
     "{'name': 'urn:ogc:def:crs:OGC::CRS84'}}}"),
    (gml("<gml:Point><gml:pos>1e3 2 3</gml:pos></gml:Point>"), "{'type': 'Point', 'coordinates': [1000.0, 2.0, 3.0]}"),
    (gml('<gml:Point srsName="EPSG:4326"><gml:pos>39.5 116.25</gml:pos></gml:Point>', GML32),
     "{'type': 'Point', 'coordinates': [116.25, 39.5], 'crs': {'type': 'name', 'properties': {'name': 'EPSG:4326'}}}"),
    (gml("<gml:LineString><gml:posList>\n 0 0\n 1.25 1 </gml:posList></gml:LineString>", GML32),
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0], [1.25, 1.0]]}"),
    (gml('<gml:LineString><gml:posList srsDimension="3">0 0 1 1 1 2</gml:posList></gml:LineString>'),
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0, 1.0], [1.0, 1.0, 2.0]]}"),
    (gml('<gml:LineString srsDimension="2"><gml:posList>0 0 1 1 1 2</gml:posList></gml:LineString>', GML32),
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0], [1.0, 1.0], [1.0, 2.0]]}"),
    (gml('<gml:LineString srsDimension="3"><gml:posList srsDimension="2">0 0 1 1 1 2</gml:posList>'
         "</gml:LineString>", GML32),
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0], [1.0, 1.0], [1.0, 2.0]]}"),
    (gml("<gml:LineString><gml:pos>0 0</gml:pos><gml:pos>1 1 5</gml:pos></gml:LineString>", GML32),
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0], [1.0, 1.0, 5.0]]}"),
    (gml("<gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>0 0 4 0 4 4 0 0</gml:posList></gml:LinearRing>"
         "</gml:exterior><gml:interior><gml:LinearRing><gml:posList>1 1 2 1 2 2 1 1</gml:posList></gml:LinearRing>"
         "</gml:interior></gml:Polygon>", GML32),
     "{'type': 'Polygon', 'coordinates': [[[0.0, 0.0], [4.0, 0.0], [4.0, 4.0], [0.0, 0.0]], "
     "[[1.0, 1.0], [2.0, 1.0], [2.0, 2.0], [1.0, 1.0]]]}"),
    (gml("<gml:MultiPoint><gml:pointMember><gml:Point><gml:pos>1 2</gml:pos></gml:Point></gml:pointMember>"
         "<gml:pointMembers><gml:Point><gml:pos>3 4</gml:pos></gml:Point></gml:pointMembers></gml:MultiPoint>", GML32),
     "{'type': 'MultiPoint', 'coordinates': [[1.0, 2.0], [3.0, 4.0]]}"),
    (gml("<gml:MultiLineString><gml:lineStringMember><gml:LineString><gml:posList>0 0 1 1</gml:posList>"
         "</gml:LineString></gml:lineStringMember></gml:MultiLineString>"),
     "{'type': 'MultiLineString', 'coordinates': [[[0.0, 0.0], [1.0, 1.0]]]}"),
    (gml('<gml:MultiSurface><gml:surfaceMember><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList '
         'srsDimension="3">0 0 1 1 0 1 1 1 1 0 0 1</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon>'
         "</gml:surfaceMember></gml:MultiSurface>", GML32),
     "{'type': 'MultiPolygon', 'coordinates': [[[[0.0, 0.0, 1.0], [1.0, 0.0, 1.0], [1.0, 1.0, 1.0], "
     "[0.0, 0.0, 1.0]]]]}"),
    (gml("<gml:MultiGeometry><gml:geometryMember><gml:Point><gml:pos>1 2</gml:pos></gml:Point></gml:geometryMember>"
         "<gml:geometryMember><gml:LineString><gml:posList>0 0 1 1</gml:posList></gml:LineString>"
         "</gml:geometryMember></gml:MultiGeometry>", GML32),
     "{'type': 'GeometryCollection', 'geometries': [{'type': 'Point', 'coordinates': [1.0, 2.0]}, "
     "{'type': 'LineString', 'coordinates': [[0.0, 0.0], [1.0, 1.0]]}]}"),
    (gml("<gml:Envelope><gml:lowerCorner>0 1</gml:lowerCorner><gml:upperCorner>2 3</gml:upperCorner>"
         "</gml:Envelope>", GML32),
     "{'type': 'Polygon', 'coordinates': [[[0.0, 1.0], [0.0, 3.0], [2.0, 3.0], [2.0, 1.0], [0.0, 1.0]]]}"),
    (gml("<gml:Envelope><gml:pos>0 1</gml:pos><gml:pos>2 3</gml:pos></gml:Envelope>"),
     "{'type': 'Polygon', 'coordinates': [[[0.0, 1.0], [0.0, 3.0], [2.0, 3.0], [2.0, 1.0], [0.0, 1.0]]]}"),
    (f'<gmlce:SimpleTriangle xmlns:gmlce="{CE}" xmlns:gml="{GML32}"><gml:posList>0 0 1 0 0 1</gml:posList>'
     "</gmlce:SimpleTriangle>",
     "{'type': 'Polygon', 'coordinates': [[[0.0, 0.0], [1.0, 0.0], [0.0, 1.0], [0.0, 0.0]]]}"),
    ('<georss:point xmlns:georss="http://www.georss.org/georss">45.25 -71.5</georss:point>',
     "{'type': 'Point', 'coordinates': [-71.5, 45.25]}"),
    (f'<georss:where xmlns:georss="http://www.georss.org/georss"><gml:Point xmlns:gml="{GML}">'
     "<gml:pos>1 2</gml:pos></gml:Point></georss:where>",
     "{'type': 'Point', 'coordinates': [1.0, 2.0]}"),
    (gml("<gml:LineString><gml:posList>1 nan -inf 1_0</gml:posList></gml:LineString>", GML32),
     "{'type': 'LineString', 'coordinates': [[1.0, nan], [-inf, 10.0]]}"),
    (gml("<gml:LineString><gml:posList> </gml:posList></gml:LineString>", GML32),
     "{'type': 'LineString', 'coordinates': []}"),
]


@pytest.mark.parametrize("text, result", READ_AS_BEFORE)
def test_gml_positions_read_as_before(text, result):
    assert repr(Geometry.fromGml(text)) == result
    assert repr(Geometry.fromGml(etree.fromstring(text))) == result


# --- OGR -------------------------------------------------------------------

def _first_vertex(coordinates):
    while isinstance(coordinates[0], list):
        coordinates = coordinates[0]
    return coordinates


@pytest.mark.parametrize("geometry", GEOMETRIES, ids=lambda g: g["type"])
def test_ogr_round_trip(geometry):
    made = Geometry.toOgr(geometry)
    assert isinstance(made, ogr.Geometry)
    assert made.Is3D() == (len(_first_vertex(geometry["coordinates"])) == 3)
    assert Geometry.fromOgr(made) == {"type": geometry["type"],
                                      "coordinates": as_floats(geometry["coordinates"])}


@pytest.mark.parametrize("geometry", [
    {"type": "MultiPoint", "coordinates": []},
    {"type": "GeometryCollection", "geometries": []},
    {"type": "Nothing", "coordinates": []},   # OGR makes no geometry of it
])
def test_to_ogr_none_for_no_or_empty_geometry(geometry):
    assert Geometry.toOgr(geometry) is None


def test_from_ogr_needs_an_ogr_geometry():
    with pytest.raises(AttributeError):
        Geometry.fromOgr({"type": "Point", "coordinates": [1, 2]})


@pytest.mark.parametrize("members", [GEOMETRIES[:6], GEOMETRIES[6:]], ids=["2d", "3d"])
def test_ogr_collection_round_trip(members):
    collection = {"type": "GeometryCollection", "geometries": members}
    read = Geometry.fromOgr(Geometry.toOgr(collection))
    assert read == {"type": "GeometryCollection", "geometries": [
        {"type": m["type"], "coordinates": as_floats(m["coordinates"])} for m in collection["geometries"]]}


# --- SVG -------------------------------------------------------------------

class Shapes(Geometry):
    """toShapely stand-in: shapely's shape of a dict, None when empty."""
    calls = []

    @classmethod
    def toShapely(cls, geometry, srid=4326):
        cls.calls.append(srid)
        shape = geometry if not isinstance(geometry, dict) else shapely.geometry.shape(geometry)
        return None if shape.is_empty else shape


OPEN = '<svg xmlns="http://www.w3.org/2000/svg">'


@pytest.mark.parametrize("geometry, args", [
    ({"type": "Point", "coordinates": [1, 2]}, (1.0, None, None)),
    ({"type": "LineString", "coordinates": [[0, 0], [1, 1]]}, (2.0, "#ff0000", 0.5)),
    ({"type": "Polygon", "coordinates": [RING]}, (1.0, "#00ff00", 1.0)),
])
def test_svg_wraps_shapely_fragment(geometry, args):
    Shapes.calls.clear()
    text = Shapes.toSvg(geometry, *args)
    assert Shapes.calls == [None]
    assert text == OPEN + shapely.geometry.shape(geometry).svg(*args) + "</svg>"


def test_svg_of_a_collection_ignores_opacity():
    collection = shapely.GeometryCollection([shapely.Point(1, 2), shapely.LineString([(0, 0), (1, 1)])])
    assert Shapes.toSvg(collection, 1.0, None, 0.1) == OPEN + collection.svg(1.0, None) + "</svg>"
    assert "0.1" not in Shapes.toSvg(collection, 1.0, None, 0.1)


def test_svg_argument_types():
    point = shapely.Point(1, 2)
    assert Shapes.toSvg(point, 2) == OPEN + point.svg(2.0) + "</svg>"
    assert Shapes.toSvg(point, opacity=1.0) == OPEN + point.svg(1.0, None, 1.0) + "</svg>"
    with pytest.raises(TypeError, match="Argument 'opacity' has incorrect type"):
        Shapes.toSvg(point, opacity=1)
    with pytest.raises(TypeError, match="Argument 'color' has incorrect type"):
        Shapes.toSvg(point, color=1)


def test_svg_of_an_empty_geometry_is_none():
    assert Shapes.toSvg({"type": "MultiPoint", "coordinates": []}) is None
    assert Shapes.toSvg(shapely.Point()) is None


# --- with the real loads and toShapely -------------------------------------

def test_writers_normalise_a_callers_list_in_place():
    line = [[0, 0], [0, 0], [1, 1]]
    element = Geometry.toGml(line)
    assert line == [[0.0, 0.0], [1.0, 1.0]]
    assert element.findtext("{http://www.opengis.net/gml/3.2}posList") == "0.0 0.0 1.0 1.0"
    line = [[0, 0], [0, 0], [1, 1]]
    assert Geometry.fromOgr(Geometry.toOgr(line)) == {"type": "LineString",
                                                       "coordinates": [[0.0, 0.0], [1.0, 1.0]]}
    assert line == [[0.0, 0.0], [1.0, 1.0]]


def test_svg_through_to_shapely():
    point = shapely.Point(1, 2)
    assert Geometry.toSvg(point) == OPEN + point.svg(1.0) + "</svg>"
    assert Geometry.toSvg("POINT (1 2)") == OPEN + point.svg(1.0) + "</svg>"
    assert Geometry.toSvg({"type": "MultiPoint", "coordinates": []}) is None
    with pytest.raises(Exception, match=r"^\[tuple\] is not a valid type in \[geometry\] parameter\.$"):
        Geometry.toSvg((1, 2))


def test_gml_members_changed_while_they_are_converted():
    # A reader whose result holds a key hashed during the conversion that
    # empties the vertex list being converted.
    lines = run_case("""
        import types
        h = hostile("k", "__hash__", "clear", base=str)
        h.home = coordinates = [[1.0, 2.0], {h: 1.0}, [3.0, 4.0], [5.0, 6.0]]
        parsed = types.SimpleNamespace(
            __geo_interface__={"type": "LineString", "coordinates": coordinates})
        orbalt.pygml = types.SimpleNamespace(parse=lambda text: parsed)
        print(Geometry.fromGml("<unused/>")["coordinates"])
    """)
    assert lines == ["[[1.0, 2.0], {'k': 1.0}]"]
