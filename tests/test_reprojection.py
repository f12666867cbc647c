"""ProjectionHelper instances: references read through osr, the ESRI texts
and their scale units, the identity without a transformation, and the
vertex walk of project() with its scales and messages."""

import copy
import gzip
import json
import math
import os
import re
import socket
import stat
import subprocess
import sys
import textwrap
import threading
import zipfile

import pytest
from osgeo import osr

import large_references
from models.orbalt import ProjectionHelper
from osr_support import reference

TESTS = os.path.dirname(os.path.abspath(__file__))
GK99 = ProjectionHelper.definition("GaussKruger", centralMeridian=99)
TMERC99 = ("+proj=tmerc +lat_0=0 +lon_0=99 +k=1 +x_0=500000 +y_0=0 "
           "+a=6378137 +rf=298.257222101 +units=m +no_defs")

TO_TMERC = osr.CoordinateTransformation(reference(4326), reference(TMERC99))


def tmerc(x, y):
    return list(TO_TMERC.TransformPoint(x, y)[:2])


def close(got, want, tol=1e-6):
    """Nested lists of numbers equal within `tol`, nesting and lengths included."""
    if isinstance(want, list):
        return (type(got) is list and len(got) == len(want)
                and all(close(g, w, tol) for g, w in zip(got, want)))
    return abs(got - want) <= tol


POINT = {"type": "Point", "coordinates": [100, 36]}
MULTIPOINT = {"type": "MultiPoint",
              "coordinates": [[98.52, 19.61], [100.22, 20.74], [100.97, 21.46]]}
LINE = {"type": "LineString", "coordinates": [[98.919, 44.4074], [98.923, 44.4075]]}
RING = [[98.0, 30.0], [99.5, 30.0], [99.5, 31.0], [98.0, 30.0]]
COLLECTION = {"type": "GeometryCollection", "geometries": [
    {"type": "Point", "coordinates": [98.81, 37.24]},
    LINE,
    {"type": "Polygon", "coordinates": [RING]},
]}

EXAMPLES = [
    (POINT, [590165.115456953, 3986005.1900442634]),
    (MULTIPOINT, [[449646.39107651, 2169263.3152799467],
                  [627069.4918831721, 2294770.010626876],
                  [704217.241296021, 2375292.866543003]]),
    (LINE, [[493547.9177849664, 4919094.308987056],
            [493866.54958314006, 4919105.113591565]]),
]


@pytest.mark.parametrize("geometry, published", EXAMPLES, ids=["point", "multipoint", "line"])
def test_examples_against_tmerc(geometry, published):
    got = ProjectionHelper(None, GK99).project(geometry)
    assert list(got) == ["type", "coordinates"] and got["type"] == geometry["type"]
    coords = geometry["coordinates"]
    want = tmerc(*coords) if geometry["type"] == "Point" else [tmerc(*p) for p in coords]
    assert close(got["coordinates"], want)
    assert close(got["coordinates"], published)


def test_collection_keeps_members_in_order():
    got = ProjectionHelper(4326, GK99).project(COLLECTION)
    assert list(got) == ["type", "geometries"]
    point, line, polygon = got["geometries"]
    assert point == {"type": "Point", "coordinates": point["coordinates"]}
    assert close(point["coordinates"], [483141.07726688863, 4123163.065100722])
    assert close(point["coordinates"], tmerc(98.81, 37.24))
    assert line["type"] == "LineString" and close(line["coordinates"], EXAMPLES[2][1])
    assert polygon["type"] == "Polygon"
    assert close(polygon["coordinates"], [[tmerc(*p) for p in RING]])


def test_round_trip_back_to_wgs84():
    forward = ProjectionHelper(4326, GK99)
    back = ProjectionHelper(GK99, 4326)
    multipolygon = {"type": "MultiPolygon", "coordinates": [[RING], [RING, RING[::-1]]]}
    for geometry in (POINT, MULTIPOINT, LINE, multipolygon):
        again = back.project(forward.project(geometry))
        assert close(again["coordinates"], geometry["coordinates"], 1e-9)


def test_input_is_not_changed():
    geometry = copy.deepcopy(COLLECTION)
    got = ProjectionHelper(4326, 3857).project(geometry)
    assert geometry == COLLECTION
    assert got["geometries"][1]["coordinates"] is not geometry["geometries"][1]["coordinates"]


def test_attributes_in_order():
    helper = ProjectionHelper(4326, GK99, 0, -5)
    assert list(vars(helper)) == ["_ProjectionHelper__sourceScale",
                                  "_ProjectionHelper__targetScale", "sourceProjection",
                                  "targetProjection", "_ProjectionHelper__transformer"]
    assert helper._ProjectionHelper__sourceScale == 1
    assert helper._ProjectionHelper__targetScale == 1
    assert isinstance(helper._ProjectionHelper__transformer, osr.CoordinateTransformation)
    assert osr.GetUseExceptions()


def esri(value):
    srs = reference(value).Clone()
    srs.MorphToESRI()
    return srs.ExportToWkt()


@pytest.mark.parametrize("source, target", [
    (None, None), (4326, 4326), (4326, "EPSG:4326"), ("EPSG:4326", None),
])
def test_same_references_make_no_transformation(source, target):
    helper = ProjectionHelper(source, target)
    assert helper._ProjectionHelper__transformer is None
    assert helper.sourceProjection == helper.targetProjection == esri(4326)
    for anything in ({"type": "Point", "coordinates": [1.0, 2.0]}, {"no": "geometry"}, {}):
        assert helper.project(anything) is anything


@pytest.mark.parametrize("source, target, scales, source_unit, target_unit", [
    (4326, GK99, (1000, 1), None, 'UNIT["Meter",1.0]'),
    (4326, GK99, (1, 1000), None, 'UNIT["Meter",1000]'),
    (GK99, 3857, (500, 2000), 'UNIT["Meter",500]', 'UNIT["Meter",2000]'),
    (GK99, 3857, (1, 1), 'UNIT["Meter",1.0]', 'UNIT["Meter",1.0]'),
])
def test_scale_is_written_into_the_meter_units(source, target, scales, source_unit, target_unit):
    helper = ProjectionHelper(source, target, *scales)
    for text, plain, unit in ((helper.sourceProjection, esri(source), source_unit),
                              (helper.targetProjection, esri(target), target_unit)):
        if unit is None:                          # geographic: no linear unit, unchanged
            assert text == plain and "Meter" not in text
        else:
            assert re.findall(r'UNIT\["Meter",[^\]]*\]', text) == [unit]
            assert re.sub(r'UNIT\["Meter",[^\]]*\]', 'UNIT["Meter",1.0]', text) == plain


def test_scale_substitution_ignores_case_and_blanks():
    text = 'PROJCS["x",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,' \
           '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],' \
           'PROJECTION["Mercator"],PARAMETER["False_Easting",0.0],' \
           'PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",0.0],' \
           'PARAMETER["Standard_Parallel_1",0.0],UNIT[ "meter" , 1.0 ]]'
    # GDAL writes its own ESRI text, with UNIT["Meter",1.0], whatever the input
    helper = ProjectionHelper(text, 4326, 250)
    assert 'UNIT["Meter",250]' in helper.sourceProjection


def test_scales_multiply_and_divide_x_and_y():
    x, y = tmerc(100, 36)
    # map coordinates at 1:1000 in, ground out
    got = ProjectionHelper(GK99, 4326, 1000).project(
        {"type": "Point", "coordinates": [x / 1000, y / 1000]})
    assert close(got["coordinates"], [100, 36], 1e-9)
    # ground in, map at 1:1000 out
    got = ProjectionHelper(4326, GK99, 1, 1000).project(POINT)
    assert close(got["coordinates"], [x / 1000, y / 1000], 1e-9)
    # the source scale applies to a geographic source too
    got = ProjectionHelper(4326, GK99, 4, 1).project({"type": "Point", "coordinates": [25, 9]})
    assert close(got["coordinates"], [x, y])


def test_scales_are_read_at_each_call():
    helper = ProjectionHelper(4326, GK99)
    helper._ProjectionHelper__targetScale = 10
    x, y = tmerc(100, 36)
    assert close(helper.project(POINT)["coordinates"], [x / 10, y / 10])


@pytest.mark.parametrize("vertex, length", [
    ([100, 36], 2), ([100, 36, 12.5], 3), ([100, 36, 12.5, 7], 4), ([100, 36, 12.5, 7, 9], 4),
])
def test_vertex_lengths(vertex, length):
    # heights in metres to feet, so that z is seen to be transformed
    source = "+proj=longlat +datum=WGS84 +vunits=m +no_defs"
    target = "+proj=merc +datum=WGS84 +vunits=ft +no_defs"
    got = ProjectionHelper(source, target).project({"type": "Point", "coordinates": vertex})
    xyz = list(osr.CoordinateTransformation(reference(source), reference(target)).TransformPoint(
        100.0, 36.0, vertex[2] if len(vertex) > 2 else 0.0))
    assert len(got["coordinates"]) == length
    assert close(got["coordinates"][:3], xyz[:length], 1e-6)
    if length > 2:
        assert got["coordinates"][2] == pytest.approx(12.5 / 0.3048)
    if length == 4:
        assert got["coordinates"][3] == 7            # m rides in the time place


def test_nesting_of_any_iterable_is_kept():
    ring = ([100.0, 36.0], [100.5, 36.0], [100.5, 36.5])       # not closed, kept as given
    helper = ProjectionHelper(4326, GK99)
    got = helper.project({"type": "Polygon", "coordinates": (ring,)})
    assert close(got["coordinates"], [[tmerc(*p) for p in ring]])
    got = helper.project({"type": "MultiLineString", "coordinates": [iter(ring), []]})
    assert close(got["coordinates"], [[tmerc(*p) for p in ring], []])


@pytest.mark.parametrize("geometry", [
    {},
    {"coordinates": [1.0, 2.0]},
    {"type": "", "coordinates": [1.0, 2.0]},
    {"type": None, "geometries": []},
    {"type": 0, "coordinates": [1.0, 2.0]},
    {"type": "Point"},
    {"type": "Circle", "coordinates": [1.0, 2.0]},
    {"type": "point", "coordinates": [1.0, 2.0]},
    {"type": "GeometryCollection"},
    {"type": "GeometryCollection", "coordinates": []},
    {"type": "GeometryCollection", "geometries": ({"type": "Point", "coordinates": [1, 2]},)},
    {"type": "Point", "geometries": []},
    {"type": "GeometryCollection", "geometries": [{"type": "Point"}]},
])
def test_invalid_geometry_message(geometry):
    with pytest.raises(Exception) as info:
        ProjectionHelper(4326, 3857).project(geometry)
    assert type(info.value) is Exception
    assert str(info.value) == "Invalid [geometry] parameter."


@pytest.mark.parametrize("geometry, message", [
    ({"type": "Point", "coordinates": (100.0, 36.0)}, "Expected list, got tuple"),
    ({"type": "Point", "coordinates": None}, "Expected list, got NoneType"),
    ({"type": "LineString", "coordinates": [[1.0, 2.0], (3.0, 4.0)]}, "Expected list, got tuple"),
    ({"type": "MultiPoint", "coordinates": [1.0, 2.0]}, "Expected list, got float"),
    ({"type": "LineString", "coordinates": 5}, "'int' object is not iterable"),
    ({"type": "Polygon", "coordinates": [None]}, "'NoneType' object is not iterable"),
    ({"type": "GeometryCollection", "geometries": [[1.0, 2.0]]},
     "Argument 'geometry' has incorrect type (expected dict, got list)"),
])
def test_type_errors(geometry, message):
    with pytest.raises(TypeError) as info:
        ProjectionHelper(4326, 3857).project(geometry)
    assert str(info.value) == message


def test_project_binding():
    helper = ProjectionHelper(4326, 3857)
    with pytest.raises(TypeError, match=r"Argument 'geometry' has incorrect type "
                                        r"\(expected dict, got NoneType\)"):
        helper.project(None)
    with pytest.raises(TypeError, match=r"project\(\) takes exactly 2 positional arguments"):
        helper.project(POINT, 1)


@pytest.mark.parametrize("args, error", [
    ((999999,), RuntimeError),                    # no such EPSG code
    ((4326, -1), RuntimeError),
    (("not a reference",), RuntimeError),         # text GDAL cannot read
    ((4326, 'PROJCS["x",GEOGCS["y"]]'), RuntimeError),
    ((4326, b"EPSG:3857"), TypeError),            # neither int nor text: the bindings refuse it
])
def test_bad_references_raise_gdal_errors(args, error):
    with pytest.raises(error) as info:
        ProjectionHelper(*args)
    assert type(info.value) is error                # GDAL's own, not wrapped


def test_scale_binding():
    with pytest.raises(TypeError, match=r"Argument 'sourceScale' has incorrect type "
                                        r"\(expected int, got bool\)"):
        ProjectionHelper(4326, 3857, True)
    with pytest.raises(TypeError, match=r"Argument 'targetScale' has incorrect type "
                                        r"\(expected int, got float\)"):
        ProjectionHelper(4326, 3857, 1, 2.0)


def test_point_that_cannot_be_transformed():
    with pytest.raises(RuntimeError):
        ProjectionHelper(4326, GK99).project({"type": "Point", "coordinates": [100.0, 95.0]})
    with pytest.raises(TypeError):                 # not a number: the bindings refuse it
        ProjectionHelper(4326, GK99).project({"type": "Point", "coordinates": ["100", 36]})


KUALA_LUMPUR = [101.68869929106194, 3.1397969439352504]       # far outside UTM zone 33


def test_a_failing_vertex_raises_every_time_from_every_helper():
    # GDAL raises for the first 19 failures of a transformation, then returns
    # infinities silently, and hands a new transformation of the same pair
    # the spent count.
    want = list(osr.CoordinateTransformation(reference(4326), reference(32633)).TransformPoint(15.0, 50.0))
    point = {"type": "Point", "coordinates": KUALA_LUMPUR}
    helper = ProjectionHelper(4326, 32633)
    for _ in range(25):
        with pytest.raises(RuntimeError, match="Point outside of projection domain|further errors"):
            helper.project(point)
    for geometry in (point,
                     {"type": "MultiPoint", "coordinates": [[15.0, 50.0], KUALA_LUMPUR]},
                     {"type": "Polygon", "coordinates": [[[15.0, 50.0], [15.5, 50.0], KUALA_LUMPUR]]}):
        with pytest.raises(RuntimeError, match="^Point outside of projection domain$"):
            ProjectionHelper(4326, 32633).project(geometry)
    # a vertex that transforms keeps GDAL's result to the last bit
    assert helper.project({"type": "Point", "coordinates": [15.0, 50.0]})["coordinates"] == want[:2]


@pytest.mark.parametrize("vertex, words", [
    ([math.nan, 3.0], "Point outside of projection domain"),
    ([math.inf, 3.0], "Point outside of projection domain"),
    ([15.0, math.nan], "Invalid coordinate"),
    ([15.0, -math.inf], "Invalid coordinate"),
    ([15.0, 50.0, math.inf], "Point outside of projection domain"),
])
def test_vertices_gdal_cannot_transform_raise_after_its_errors_are_spent(vertex, words):
    helper = ProjectionHelper(4326, 32633)
    for _ in range(25):
        with pytest.raises(RuntimeError):
            helper.project({"type": "Point", "coordinates": KUALA_LUMPUR})
    with pytest.raises(RuntimeError, match=f"^{words}$"):
        helper.project({"type": "Point", "coordinates": vertex})


@pytest.mark.parametrize("vertex", [[133.375, -34.51], [133.375, -34.51, 0.0], [133.375, -34.51, 0.0, 2020.5]])
def test_a_time_is_given_only_by_a_vertex_of_four_values(vertex):
    # ATRF2014 is time-dependent: a time of 0 would be the year 0, 131.8 m away.
    ct = osr.CoordinateTransformation(reference("EPSG:9309"), reference(4326))
    got = ProjectionHelper("EPSG:9309", 4326).project({"type": "Point", "coordinates": vertex})
    assert got["coordinates"] == list(ct.TransformPoint(*vertex))[:len(vertex)]
    if len(vertex) < 4:
        assert got["coordinates"][:2] == [133.375, -34.51]


@pytest.mark.parametrize("source, target", [
    (4326, GK99), (GK99, 4326), (4326, 3857), (4326, 32650), (4490, 4326), (TMERC99, 4326),
    (4326, ProjectionHelper.definition("Albers")), (4326, ProjectionHelper.definition("Lambert")),
    ("+proj=longlat +datum=WGS84 +vunits=m +no_defs", "+proj=merc +datum=WGS84 +vunits=ft +no_defs"),
    ("EPSG:4979", "EPSG:4326"),
])
def test_without_a_time_dependent_step_results_are_as_with_time_zero(source, target):
    # what project() handed GDAL before: the vertex padded to x, y, z, t = 0
    ct = osr.CoordinateTransformation(reference(source), reference(target))
    helper = ProjectionHelper(source, target)
    for lon in (96.0, 99.0, 101.5, 119.9):
        for lat in (-30.0, 0.0, 21.25, 44.4074):
            a, b = (lon, lat) if source in (4326, 4490, "EPSG:4979") or "longlat" in str(source) \
                else tuple(ct_back(source, lon, lat))
            for vertex in ([a, b], [a, b, 12.5]):
                old = list(ct.TransformPoint(a, b, vertex[2] if len(vertex) > 2 else 0, 0))
                got = helper.project({"type": "Point", "coordinates": vertex})["coordinates"]
                assert got == old[:len(vertex)]


def ct_back(projected, lon, lat):
    """Projected coordinates of a geographic point, to feed a projected source."""
    return osr.CoordinateTransformation(reference(4326), reference(projected)).TransformPoint(lon, lat)[:2]


def test_members_go_through_project_of_the_instance():
    class Helper(ProjectionHelper):
        def project(self, geometry):
            out = super().project(geometry)
            out["seen"] = True
            return out

    got = Helper(4326, GK99).project(COLLECTION)
    assert got["seen"] and all(member["seen"] for member in got["geometries"])


def test_deep_collection_raises_recursion_error():
    geometry = {"type": "Point", "coordinates": [100.0, 36.0]}
    for _ in range(100_000):
        geometry = {"type": "GeometryCollection", "geometries": [geometry]}
    with pytest.raises(RecursionError):
        ProjectionHelper(4326, GK99).project(geometry)


# --- references that would be read over a network ------------------------------

def refused(line, name, *culprits):
    """Whether `line` (an outcome printed as "Exception <message>", or the
    message alone) is a refusal of the parameter `name`: exactly the base
    Exception, with a message of one line that starts "Invalid [name]
    parameter." and names one of `culprits` between quotes, as it shows a
    culprit of at most 40 printable ASCII characters, when any are given."""
    message = line[len("Exception "):] if line.startswith("Exception ") else line
    return (line.startswith(("Exception ", "Invalid ")) and "\n" not in message
            and message.startswith(f"Invalid [{name}] parameter. ")
            and (not culprits or any(f"'{c}'" in message for c in culprits)))


def http_server():
    """A loopback HTTP server answering 404 to everything: its URL, the first
    line of every request it receives, in order, and the server socket."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    seen = []

    def serve():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(5)
                try:
                    seen.append(conn.recv(65536).split(b"\r\n", 1)[0].decode("latin-1"))
                    conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
                except OSError:
                    seen.append("?")

    threading.Thread(target=serve, daemon=True).start()
    return f"http://127.0.0.1:{server.getsockname()[1]}", seen, server


@pytest.fixture
def listener():
    """A loopback HTTP server (http_server) that GDAL is pointed at, as its HTTP
    proxy and as the endpoint of each cloud file system, so that any
    connection GDAL opens lands here and nothing leaves the machine: its URL,
    that environment and the requests it sees."""
    url, seen, server = http_server()
    host = url[len("http://"):]
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
    env.update(GDAL_HTTP_PROXY=host, GDAL_HTTP_TIMEOUT="5",
               GDAL_HTTP_MAX_RETRY="0",
               AWS_NO_SIGN_REQUEST="YES", AWS_S3_ENDPOINT=host, AWS_HTTPS="NO",
               AWS_VIRTUAL_HOSTING="FALSE", GS_NO_SIGN_REQUEST="YES", CPL_GS_ENDPOINT=url + "/",
               AZURE_NO_SIGN_REQUEST="YES", AZURE_STORAGE_ACCOUNT="acc",
               OSS_ACCESS_KEY_ID="id", OSS_SECRET_ACCESS_KEY="key",
               OSS_ENDPOINT=host, OSS_HTTPS="NO",
               SWIFT_STORAGE_URL=url + "/v1/acc", SWIFT_AUTH_TOKEN="token")
    yield url, env, seen
    server.close()


@pytest.fixture
def endpoint():
    """A second loopback HTTP server, for PROJ's networking endpoint: its URL
    and the requests it sees."""
    url, seen, server = http_server()
    yield url, seen
    server.close()


@pytest.fixture
def offline(listener, monkeypatch):
    """The listener's environment in this interpreter: GDAL reads its
    configuration from the environment at each request."""
    url, env, seen = listener
    for key in list(os.environ):
        if key not in env:
            monkeypatch.delenv(key)
    for key, value in env.items():
        monkeypatch.setenv(key, value)
    return url, seen


def run_each(env, body, texts, timeout=300, cwd=None):
    """Runs `body` (which reads the name `text`) in a new interpreter for each
    text in turn and returns one printed line per text.  The interpreter's
    standard input is a pipe that stays open and never delivers."""
    code = textwrap.dedent("""
        import sys
        sys.path.insert(0, {tests!r})
        from osgeo import osr
        from models.orbalt import ProjectionHelper
        from osr_support import reference
        for text in sys.argv[1:]:
            try:
        {}
            except Exception as e:
                print(type(e).__name__, e, flush=True)
    """).format(textwrap.indent(textwrap.dedent(body).strip(), " " * 8), tests=TESTS)
    quiet, held = os.pipe()
    try:
        done = subprocess.run([sys.executable, "-c", code, *texts], env=env, stdin=quiet,
                              capture_output=True, text=True, timeout=timeout, cwd=cwd)
    except subprocess.TimeoutExpired as e:
        answered = (e.stdout or b"").decode().splitlines()
        pytest.fail(f"no answer after {len(answered)} of {len(texts)} texts: "
                    f"{texts[len(answered)]!r}")
    finally:
        os.close(quiet)
        os.close(held)
    assert done.returncode == 0, done.stderr[-2000:]
    return done.stdout.splitlines()


# Each names its own file, so a request shows which text made it.
REFUSED = [
    "{U}/plain.prj", "HTTPS://127.0.0.1/upper", "ESRI::{U}/esri", "esri::ESRI::{U}/twice",
    " \t{U}/blank", "ftp://127.0.0.1/ftp", "http://www.opengis.net/gml/srs/epsg.xml#4326",
    "/vsicurl/{U}/curl.prj", "/vsicurl?url={U}/curlq.prj", "/vsicurl_streaming/{U}/stream.prj",
    "/vsis3/b/s3.prj", "/vsis3_streaming/b/s3s.prj", "/vsigs/b/gs.prj", "/vsigs_streaming/b/gss.prj",
    "/vsiaz/c/az.prj", "/vsiaz_streaming/c/azs.prj", "/vsiadls/c/adls.prj", "/vsioss/b/oss.prj",
    "/vsioss_streaming/b/osss.prj", "/vsiswift/c/swift.prj", "/vsiswift_streaming/c/swifts.prj",
    "/vsiwebhdfs/{U}/webhdfs/v1/hdfs.prj", "/vsihdfs/hdfs://127.0.0.1/h.prj",
    "/vsizip//vsicurl/{U}/zip.zip/a.prj", "/vsizip/{/vsicurl/{U}/braced.zip}/a.prj",
    "/vsigzip//vsicurl/{U}/gz.gz", "/vsitar//vsicurl/{U}/tar.tar/a.prj",
    "/vsisubfile/0_100,/vsicurl/{U}/sub.prj", "/VSICURL/{U}/case.prj",
    # GDAL refuses this one itself ("invalid OGC CRS URL"), with no connection
    # either; a component that is no OGC CRS URL is refused before.
    "http://www.opengis.net/def/crs-compound?1={U}/c1&2={U}/c2",
]
# What each refusal names: the URL, after any blanks and "ESRI::" prefixes,
# or the whole path of a network file system, or the component URL.
REFUSED_CULPRITS = ["{U}/plain.prj", "HTTPS://127.0.0.1/upper", "{U}/esri", "{U}/twice",
                    "{U}/blank", "ftp://127.0.0.1/ftp", None] + [None] * 22 + ["{U}/c1"]
# Texts GDAL reads without a connection, which keep working.
LOCAL = ["EPSG:3857", "urn:ogc:def:crs:EPSG::3857", "http://www.opengis.net/def/crs/EPSG/0/3857",
         "HTTPS://OPENGIS.NET/def/crs/EPSG/0/3857", "ESRI::https://www.opengis.net/def/crs/EPSG/0/3857",
         "http://www.opengis.net/def/crs-compound?1=http://www.opengis.net/def/crs/EPSG/0/3857"
         "&2=http://www.opengis.net/def/crs/EPSG/0/5773"]


def test_network_references_are_refused_before_gdal_sees_them(listener):
    url, env, seen = listener
    texts = [t.replace("{U}", url) for t in REFUSED + LOCAL]
    lines = run_each(env, """
        ProjectionHelper(text)
        helper = ProjectionHelper(3857, text)
        print("read", helper.targetProjection[:6])
    """, texts)
    assert seen == []
    for line, text, culprit in zip(lines, texts, REFUSED_CULPRITS):
        culprits = [culprit.replace("{U}", url)] if culprit else [text.split("ESRI::")[-1]]
        assert refused(line, "sourceProjection", *(c for c in culprits if len(c) <= 40)), line
    assert lines[len(REFUSED):] == ["read PROJCS"] * 3 + [
        "RuntimeError PROJ: proj_create: crs not found", "read PROJCS", "read PROJCS"]


def test_target_and_text_subclass_are_refused_too(listener):
    url, env, seen = listener
    lines = run_each(env, """
        class Text(str):
            def __str__(self):
                return "EPSG:4326"
        ProjectionHelper(4326, Text(text))
    """, [f"/vsicurl/{url}/target.prj", f"{url}/target"])
    assert seen == []
    assert [refused(line, "targetProjection") for line in lines] == [True, True], lines


def test_the_listener_sees_what_gdal_fetches_itself(listener):
    # The same texts through GDAL's reader directly do reach the listener,
    # so an empty log above means no connection was made.
    url, env, seen = listener
    texts = ["{U}/plain.prj", "ESRI::{U}/esri", "http://www.opengis.net/gml/srs/epsg.xml#4326",
             "/vsicurl/{U}/curl.prj", "/vsizip//vsicurl/{U}/zip.zip/a.prj", "/vsis3/b/s3.prj",
             "/vsiaz/c/az.prj", "/vsiswift/c/swift.prj", "/vsiwebhdfs/{U}/webhdfs/v1/hdfs.prj"]
    run_each(env, """
        osr.UseExceptions()
        osr.SpatialReference().SetFromUserInput(text)
    """, [t.replace("{U}", url) for t in texts])
    log = "\n".join(seen)
    for token in ("/plain.prj", "/esri", "/gml/srs/epsg.xml", "/curl.prj", "/zip.zip",
                  "/b/s3.prj", "acc.blob.core.windows.net", "/c/swift.prj", "hdfs.prj"):
        assert token in log


def test_local_reference_files_keep_working(tmp_path):
    prj = tmp_path / "gk99.prj"
    prj.write_text(GK99)
    helper = ProjectionHelper(str(prj), 4326)
    assert helper.sourceProjection == ProjectionHelper(GK99).sourceProjection


# --- identifiers that GDAL would read as references of their own --------------


def wkt1_geographic(geographic="", datum=""):
    return ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]' + datum
            + '],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]' + geographic + "]")


def wkt1_projected(projected):
    return ('PROJCS["WGS 84 / UTM zone 33N",' + wkt1_geographic()
            + ',PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],'
            'PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],'
            'PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]'
            + projected + "]")


def wkt2_geographic(identifier):
    return ('GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,'
            '298.257223563]],CS[ellipsoidal,2],AXIS["longitude",east,ANGLEUNIT["degree",'
            '0.0174532925199433]],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]]'
            + identifier + "]")


def projjson_geographic(**identifiers):
    return json.dumps({
        "type": "GeographicCRS", "name": "WGS 84",
        "datum": {"type": "GeodeticReferenceFrame", "name": "World Geodetic System 1984",
                  "ellipsoid": {"name": "WGS 84", "semi_major_axis": 6378137,
                                "inverse_flattening": 298.257223563}},
        "coordinate_system": {"subtype": "ellipsoidal", "axis": [
            {"name": "Longitude", "abbreviation": "lon", "direction": "east", "unit": "degree"},
            {"name": "Latitude", "abbreviation": "lat", "direction": "north", "unit": "degree"}]},
        **identifiers})


def authority(name, code):
    return f',AUTHORITY["{name}","{code}"]'


# Each names its own path on the listener, so a request shows which text made it.
IDENTIFIERS = {
    "wkt1-geographic": lambda u: wkt1_geographic(authority(u + "/geographic", 4326)),
    "wkt1-projected": lambda u: wkt1_projected(authority(u + "/projected", 32633)),
    "wkt1-datum": lambda u: wkt1_geographic(datum=authority(u + "/datum", 6326)),
    # the URL made of "http" and ":" and the code
    "wkt1-code": lambda u: wkt1_geographic(authority("http", u[5:] + "/code")),
    "wkt2-id": lambda u: wkt2_geographic(f',ID["{u}/wkt2",4326]'),
    "projjson-id": lambda u: projjson_geographic(id={"authority": u + "/projjson", "code": 4326}),
    "projjson-ids": lambda u: projjson_geographic(ids=[{"authority": u + "/ids", "code": 4326},
                                                       {"authority": "EPSG", "code": 4326}]),
    "projjson-escaped": lambda u: projjson_geographic(
        id={"authority": u + "/escaped", "code": 4326}).replace("/", "\\/"),
}
ROLES = {"source": ("(text, 3857)", "sourceProjection"),
         "target": ("(4326, text)", "targetProjection"),
         "both": ("(text, text)", "sourceProjection")}


@pytest.mark.parametrize("role", list(ROLES))
@pytest.mark.parametrize("form", list(IDENTIFIERS))
def test_identifiers_that_gdal_would_fetch_are_refused(listener, form, role):
    url, env, seen = listener
    args, name = ROLES[role]
    lines = run_each(env, f"ProjectionHelper(*{args})", [IDENTIFIERS[form](url)])
    assert seen == []
    # named by the identifier part that is not a plain name (the code of
    # "wkt1-code" is the one under the authority "http")
    assert len(lines) == 1 and refused(lines[0], name), lines
    assert url[len("http://"):] in lines[0], lines


def test_the_listener_sees_the_identifiers_gdal_fetches_itself(listener):
    # GDAL's own transformation of the same texts does reach the listener
    # (through it as a proxy), so the empty logs above mean that no
    # connection was made.  One interpreter for each, as GDAL keeps the
    # transformations it has made.  GDAL 3.6 fetches only the identifier of
    # the reference itself, not that of its datum, which is refused all the
    # same.
    url, env, seen = listener
    paths = {"wkt1-geographic": "/geographic:4326", "wkt1-projected": "/projected:32633",
             "wkt1-code": "/code", "wkt2-id": "/wkt2:4326", "projjson-id": "/projjson:4326",
             "projjson-ids": "/ids:4326", "projjson-escaped": "/escaped:4326"}
    for form, path in paths.items():
        make = IDENTIFIERS[form]
        del seen[:]
        run_each(env, """
            osr.UseExceptions()
            srs = osr.SpatialReference()
            srs.SetFromUserInput(text)
            other = osr.SpatialReference()
            other.ImportFromEPSG(3857)
            osr.CoordinateTransformation(srs, other)
        """, [make(url)])
        assert seen == [f"GET {url}{path} HTTP/1.1"], form


@pytest.mark.parametrize("name, code, culprit", [
    ("EPSG ", "4326", "EPSG "), ("My Org", "1", "My Org"), ("a:b", "1", "a:b"),
    ("Custom", "a b", "a b"), ("Custom", "x\u0662", None), ("", "4326", ""), ("EPSG", "", ""),
    # read as it is written, before GDAL reads the code as the number 4326
    ("EPSG", "4326/x", "4326/x"),
    ("ESRI", "102100", False), ("IGNF", "LAMB93", False),
    # no authority of PROJ's database: see the test below
    ("Custom", "1", False), ("Custom_2", "A-1.b", False),
])
def test_only_plain_authority_names_and_codes_pass(name, code, culprit):
    text = wkt1_geographic(authority(name, code))
    if culprit is not False:
        with pytest.raises(Exception) as info:
            ProjectionHelper(4326, text)
        assert type(info.value) is Exception
        assert refused(str(info.value), "targetProjection", *([culprit] if culprit is not None else []))
    else:
        # read by GDAL as the WKT, the identifier one of its database
        helper = ProjectionHelper(text, 3857)
        assert helper.sourceProjection == esri(text)
        assert close(helper.project(POINT)["coordinates"], list(osr.CoordinateTransformation(
            reference(text), reference(3857)).TransformPoint(100, 36)[:2]))



@pytest.mark.parametrize("name, code", [("Custom", "1"), ("Custom_2", "A-1.b"), ("SR-ORG", "6864")])
def test_identifiers_of_other_authorities_transform_as_gdal_does(tmp_path, monkeypatch, name, code):
    # GDAL's user-input reader takes "Custom:1" for the name of a file in the
    # working directory, which it opens while it transforms; where there is
    # none, the result is plain GDAL's to the last bit, as the reference and
    # as the target.
    monkeypatch.chdir(tmp_path)
    utm = {"type": "Point", "coordinates": [500000.0, 4000000.0]}
    texts = [(wkt1_geographic(authority(name, code)), POINT),
             (wkt2_geographic(f',ID["{name}","{code}"]'), POINT),
             (projjson_geographic(id={"authority": name, "code": code}), POINT),
             (wkt1_projected(authority(name, code)), utm)]
    for text, point in texts:
        for source, target, at in ((text, 3857, point), (4326, text, POINT)):
            got = ProjectionHelper(source, target).project(at)["coordinates"]
            want = osr.CoordinateTransformation(reference(source), reference(target)).TransformPoint(
                *at["coordinates"])
            assert got == list(want[:2]), (text, source is text)
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("entry", ["file", "directory", "dangling link"])
def test_an_entry_named_by_an_identifier_is_refused(tmp_path, monkeypatch, entry):
    # GDAL would open it (a file's content would be read unchecked); a
    # directory or a dangling link could become a FIFO before GDAL opens it.
    monkeypatch.chdir(tmp_path)
    there = tmp_path / "SR-ORG:6864"
    if entry == "file":
        there.write_text("+proj=longlat +ellps=WGS84")
    elif entry == "directory":
        there.mkdir()
    else:
        there.symlink_to(tmp_path / "nowhere")
    for args, name in (((wkt1_geographic(authority("SR-ORG", "6864")), 3857), "sourceProjection"),
                       ((4326, wkt2_geographic(',ID["SR-ORG",6864]')), "targetProjection")):
        with pytest.raises(Exception) as info:
            ProjectionHelper(*args)
        assert type(info.value) is Exception
        assert refused(str(info.value), name, "SR-ORG:6864")
        assert "working directory" in str(info.value)

def gdal_text(code, export, *options):
    srs = reference(code)
    if export == "MorphToESRI":
        srs.MorphToESRI()
        export = "ExportToWkt"
    return getattr(srs, export)(*options)


def projjson_with_schema(code, schema):
    text = json.loads(gdal_text(code, "ExportToPROJJSON"))
    assert text["$schema"].startswith("https://")
    return json.dumps(dict(text, **{"$schema": schema}))


# A PROJ string that GDAL writes as WKT 1 with a PROJ4 EXTENSION, and one of a
# method PROJ has no name for ("PROJ ob_tran o_proj=longlat").
MERC_GRID = ("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
             "+nadgrids=@null +wktext +no_defs")
OB_TRAN = "+proj=ob_tran +o_proj=longlat +o_lon_p=0 +o_lat_p=30 +lon_0=0 +ellps=WGS84 +type=crs"

# Forms that GDAL reads from its own database or from local files, some with
# URLs (on the listener) that it does not fetch; {prj} is a local .prj file.
LEGITIMATE = {
    "epsg": "EPSG:4326", "epsg-lower": "epsg:4326", "urn": "urn:ogc:def:crs:EPSG::4326",
    "ogc-url": "http://www.opengis.net/def/crs/EPSG/0/4326",
    "ogc-url-https": "https://www.opengis.net/def/crs/EPSG/0/32650",
    "urn-crs84": "urn:ogc:def:crs:OGC:1.3:CRS84", "crs84": "OGC:CRS84", "wgs84": "WGS84",
    "proj": "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs",
    "proj-grid": "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 "
                 "+units=m +nadgrids=@null +wktext +no_defs",
    "proj-init": "+init=epsg:4326",
    "proj-blanks": "+proj=tmerc   +lat_0=0\t+lon_0=99 +k=1\n+x_0=+500000 +y_0=0 +ellps=GRS80 "
                   "+towgs84=0,0,0,0,0,0,0 +units=m +no_defs\n",
    "proj-pipeline": "+proj=pipeline +step +proj=longlat +ellps=WGS84",
    "wkt1-proj4-extension": gdal_text(MERC_GRID, "ExportToWkt"),
    "wkt1-blank-before": "\n" + gdal_text(MERC_GRID, "ExportToWkt"),
    "wkt2-proj-method": gdal_text(OB_TRAN, "ExportToWkt", ["FORMAT=WKT2_2019"]),
    "projjson-proj-method": gdal_text(OB_TRAN, "ExportToPROJJSON"),
    "wkt1": gdal_text(32650, "ExportToWkt"),
    "wkt2-uri": wkt2_geographic(',ID["EPSG",4326,URI["{U}/uri"]]'),
    "wkt2-remark": wkt2_geographic(',REMARK["{U}/remark"]'),
    "projjson-schema": projjson_with_schema(32650, "{U}/schema.json"),
    "projjson-remarks": projjson_geographic(remarks="{U}/remarks"),
    "projjson-escaped": projjson_with_schema(32650, "{U}/schema.json").replace("/", "\\/"),
    "esri": gdal_text(32650, "MorphToESRI"), "esri-prefix": "ESRI::" + gdal_text(3857, "MorphToESRI"),
    "gauss-kruger": GK99,
    "lambert": ProjectionHelper.definition("Lambert", 1980),
    "albers": ProjectionHelper.definition("Albers", 1984),
    "web-mercator": ProjectionHelper.definition("WebMercator"),
    "prj": "{prj}", "prj-esri": "ESRI::{prj}",
}


@pytest.mark.parametrize("text", LEGITIMATE.values(), ids=LEGITIMATE.keys())
def test_common_references_keep_working_offline(offline, tmp_path, text):
    url, seen = offline
    prj = tmp_path / "gk99.prj"
    prj.write_text(GK99)
    text = text.replace("{U}", url).replace("{prj}", str(prj))
    helper = ProjectionHelper(text, 3857)
    assert helper.sourceProjection == esri(text)
    want = osr.CoordinateTransformation(reference(text), reference(3857)).TransformPoint(100, 36)
    assert close(helper.project(POINT)["coordinates"], list(want[:2]))
    assert seen == []


# --- paths that are not regular files ------------------------------------------

@pytest.fixture
def specials(tmp_path):
    """A FIFO without a writer (opening it blocks), FIFOs with ':' and a blank
    in their names, a listening socket and a directory, in tmp_path."""
    for name in ("pipe", "a:b", "my pipe"):
        os.mkfifo(tmp_path / name)
    server = socket.socket(socket.AF_UNIX)
    server.bind(str(tmp_path / "sock"))
    server.listen(1)
    (tmp_path / "dir").mkdir()
    yield tmp_path
    server.close()


def bound_to_grid(grid, escaped=True):
    """PROJJSON of a reference bound to WGS 84 through the grid file `grid`, its
    slashes written as JSON escapes unless `escaped` is false."""
    srs = osr.SpatialReference()
    srs.SetFromUserInput("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs")
    text = json.loads(srs.ExportToPROJJSON())
    for parameter in text["transformation"]["parameters"]:
        if parameter["value"] == "@null":
            parameter["value"] = grid
    text = json.dumps(text)
    return text.replace("/", "\\/") if escaped else text


def proj_method(text, parameter="lon_0", form="wkt2"):
    """A projected reference whose conversion is a method PROJ has no name for,
    named "PROJ " and `text`, with one parameter named `parameter`; as WKT 2 or
    as PROJJSON."""
    wkt = ('PROJCRS["x",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID['
           '"WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",'
           f'0.0174532925199433]],CONVERSION["unknown",METHOD["PROJ {text}"],PARAMETER['
           f'"{parameter}",0]],CS[Cartesian,2],AXIS["easting",east,ORDER[1],LENGTHUNIT["metre",1]],'
           'AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]]]')
    if form == "wkt2":
        return wkt
    value = json.loads(reference("+proj=tmerc +lon_0=0 +datum=WGS84 +type=crs").ExportToPROJJSON())
    value["conversion"] = {"name": "unknown", "method": {"name": "PROJ " + text},
                           "parameters": [{"name": parameter, "value": 0, "unit": "degree"}]}
    return json.dumps(value)


def test_paths_that_are_not_regular_files_are_refused(specials):
    # Each refused, named by the name that leads to the file (when short
    # enough to stand whole in the message), before anything opens it.
    p = str(specials)
    fifo = f"{p}/pipe"
    cases = [
        ("/dev/stdin", "/dev/stdin"), ("/proc/self/fd/0", "/proc/self/fd/0"),
        ("ESRI::/dev/stdin", "/dev/stdin"), ("esri::" + fifo, None), (fifo, None),
        # GDAL's C string of the text ends at a NUL.
        (fifo + "<NUL>.prj", None), ("pipe", "pipe"), (f"{p}/a:b", None), (f"{p}/my pipe", None),
        (f"{p}/sock", None), (p, None), (f"{p}/dir/", None),
        (f"+proj=longlat +ellps=WGS84 +nadgrids={fifo} +type=crs", None),
        ("+proj=longlat +ellps=WGS84 +nadgrids=@pipe,@null +type=crs", "pipe"),
        (f"+proj=longlat +ellps=WGS84 +nadgrids={p}/a:b +type=crs", None),
        (f"+init={fifo}:x", None), (f"+init={p}/a:b:x", None),
        (wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","{fifo}"]'), None),
        (wkt1_geographic(f',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids={fifo}"]'), None),
        (bound_to_grid(fifo), None), (bound_to_grid("pipe"), "pipe"),
        # each member of a list of grids and an init file up to its last
        # ':', as PROJ opens them, relative names with ':' included
        ("+proj=longlat +ellps=WGS84 +nadgrids=@null,a:b +type=crs", "a:b"), ("+init=a:b:x", "a:b"),
        (bound_to_grid("@null,a:b"), "a:b"), (bound_to_grid("@null,a:b", escaped=False), "a:b"),
        (wkt1_geographic(datum=',EXTENSION["PROJ4_GRIDS","@null,a:b"]'), "a:b"),
        (proj_method("tmerc init=a:b:x"), "a:b"),
        # GDAL's virtual files and dictionaries, read by no name of their own
        ("/vsigzip//dev/stdin", "/vsigzip//dev/stdin"), ("/vsigzip/pipe", "/vsigzip/pipe"),
        (f"/vsizip/{{{fifo}}}/a.prj", None), ("/vsistdin/", "/vsistdin/"),
        ("/vsistdin?buffer_limit=10", "/vsistdin?buffer_limit=10"),
        ("DICT:a:b,x", "DICT:a:b,x"), ("DICT:my pipe,x", "DICT:my pipe,x"), ("ESRI::dict:a:b,x", "dict:a:b,x"),
    ]
    env = dict(os.environ, CPL_ALLOW_VSISTDIN="YES")
    lines = run_each(env, 'ProjectionHelper(text.replace("<NUL>", chr(0)), 3857)',
                     [text for text, _ in cases], timeout=60, cwd=p)
    for line, (text, culprit) in zip(lines, cases):
        assert refused(line, "sourceProjection", *([culprit] if culprit else [])), (text, line)
    lines = run_each(env, "ProjectionHelper(4326, text)", ["/dev/stdin", fifo], timeout=60)
    assert [refused(line, "targetProjection") for line in lines] == [True, True], lines


def test_files_are_read_through_the_interpreters_os(monkeypatch, tmp_path):
    # A host's own os is obeyed: a name that its os.stat calls a FIFO is
    # refused though no such file exists; one that its os.open cannot open
    # reads as no file at all (GDAL's own error for a name it cannot open);
    # and what its os.open opens is what GDAL reads.
    (tmp_path / "gk99.prj").write_text(GK99)
    (tmp_path / "locked.prj").write_text(GK99)
    real_stat, real_open = os.stat, os.open

    def host_stat(path, *args, **kwargs):
        name = os.fsdecode(path)
        if name.endswith("made-up.prj"):
            return os.stat_result((stat.S_IFIFO | 0o600,) + (0,) * 9)
        if name.endswith("elsewhere.prj"):
            path = str(tmp_path / "gk99.prj")
        return real_stat(path, *args, **kwargs)

    def host_open(path, flags, *args, **kwargs):
        name = os.fsdecode(path)
        if name.endswith("locked.prj"):
            raise PermissionError(name)
        if name.endswith("elsewhere.prj"):
            path = str(tmp_path / "gk99.prj")
        return real_open(path, flags, *args, **kwargs)

    monkeypatch.setattr(os, "stat", host_stat)
    monkeypatch.setattr(os, "open", host_open)
    with pytest.raises(Exception) as info:
        ProjectionHelper(str(tmp_path / "made-up.prj"), 3857)
    assert refused(str(info.value), "sourceProjection") and "made-up.prj" in str(info.value)
    assert ProjectionHelper(str(tmp_path / "elsewhere.prj")).sourceProjection == \
        ProjectionHelper(GK99).sourceProjection
    with pytest.raises(RuntimeError, match="Corrupt data"):
        ProjectionHelper(str(tmp_path / "locked.prj"))


def test_references_in_odd_paths_keep_working(tmp_path):
    # A reference file whose directories hold blanks, colons and brackets,
    # next to a FIFO whose name starts the same way.
    folder = tmp_path / "a b:c(d)"
    folder.mkdir()
    os.mkfifo(folder / "gk99")
    prj = folder / "gk99.prj"
    prj.write_text(GK99)
    want = ProjectionHelper(GK99).sourceProjection
    for text in (str(prj), "ESRI::" + str(prj)):
        assert ProjectionHelper(text).sourceProjection == want, text


def test_virtual_file_names_are_refused(tmp_path):
    # GDAL's virtual file systems open the files they name themselves, by
    # names the module would have to read as GDAL does: refused by the
    # whole name, FIFOs of the working directory among the names they lead
    # to, as source and as target.  PROJ does not read them: a grid named
    # so is a plain local name.
    for name in ("q w", "k:v"):
        os.mkfifo(tmp_path / name)
    (tmp_path / "d,e").mkdir()
    os.mkfifo(tmp_path / "d,e" / "p")
    with zipfile.ZipFile(tmp_path / "r.zip", "w") as z:
        z.writestr("ref.prj", GK99)
    (tmp_path / "gk99.gz").write_bytes(gzip.compress(GK99.encode()))
    texts = ["/vsigzip/q w", "/vsisubfile/0_100,q w", "/vsizip/{q w}/x.prj", "/vsigzip/k:v",
             "/vsigzip/d,e/p", "/vsigzip//vsigzip/q w", "/vsizip/{/vsigzip/q w}/x.prj",
             "/vsisubfile/0_10,/vsigzip/k:v", "/vsitar/{d,e/p}/a.prj", "/vsigzip/./q w",
             "/VSIGZIP/d,e/../q w", "/vsisubfile/5,d,e/p", "/vsizip/r.zip/ref.prj",
             "/vsigzip/gk99.gz", f"/vsisubfile/0_{len(GK99)},{tmp_path}/gk99.gz", "ESRI::/vsigzip/gk99.gz",
             "/vsimem/x.prj", "/vsi/x"]
    env = dict(os.environ)
    for args, name in (("(text, 3857)", "sourceProjection"), ("(4326, text)", "targetProjection")):
        lines = run_each(env, f"ProjectionHelper{args}", texts, timeout=60, cwd=tmp_path)
        for line, text in zip(lines, texts):
            shown = text[len("ESRI::"):] if text.startswith("ESRI::") else text
            assert refused(line, name, *([shown] if len(shown) <= 40 else [])), (text, line)
    lines = run_each(env, "print(ProjectionHelper(text, 3857).sourceProjection[:6])",
                     ["+nadgrids=@/vsigzip/k:v +proj=longlat +ellps=WGS84"], timeout=60, cwd=tmp_path)
    assert lines == ["GEOGCS"]


def test_relative_and_odd_references_keep_working(tmp_path, monkeypatch):
    # The same forms naming regular files read as before, from the working
    # directory too, and a path through /dev that ends outside it.
    folder = tmp_path / "a b:c,d"
    folder.mkdir()
    prj = folder / "gk99.prj"
    prj.write_text(GK99)
    # GDAL reads a text with "+proj" in these letters as PROJ text, not others.
    (tmp_path / "+Projects").mkdir()
    (tmp_path / "+Projects" / "gk99.prj").write_text(GK99)
    monkeypatch.chdir(tmp_path)
    want = ProjectionHelper(GK99).sourceProjection
    for text in ("a b:c,d/gk99.prj", "./a b:c,d/../a b:c,d/gk99.prj", f"/dev/..{prj}",
                 "+Projects/gk99.prj", f"{tmp_path}/+Projects/gk99.prj"):
        assert ProjectionHelper(text).sourceProjection == want, text


# --- files of the kernel's own file systems ------------------------------------

def test_files_under_proc_and_sys_are_refused(tmp_path):
    # Regular files by their type, some of which block their reader (such as
    # /proc/kmsg once the kernel log is drained): refused by their file
    # system whatever name leads to them, a link or a relative one included,
    # before anything reads them.
    os.symlink("/proc/self/status", tmp_path / "status")
    os.symlink("/proc/self", tmp_path / "self")
    os.mkdir(tmp_path / "d")
    p = str(tmp_path)
    texts = [f"{p}/status", "status", "./d/../status", f"{p}/self/status", "self/status",
             f"+proj=longlat +ellps=WGS84 +nadgrids={p}/status +type=crs",
             f"+init={p}/status:x", "+init=status:x",
             wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","{p}/status"]'),
             bound_to_grid(f"{p}/status"), "/proc/self/status", "/proc/self/root/proc/self/status",
             "/proc/../proc/self/status", "/dev/../proc/self/status", "+nadgrids=@null,status +proj=longlat"]
    sys_file = "/sys/kernel/mm/transparent_hugepage/enabled"
    if os.path.isfile(sys_file):
        texts.append(sys_file)
    env = dict(os.environ)
    for args, name in (("(text, 3857)", "sourceProjection"), ("(4326, text)", "targetProjection")):
        lines = run_each(env, f"ProjectionHelper{args}", texts, timeout=60, cwd=p)
        for line, text in zip(lines, texts):
            assert refused(line, name) and "/proc, /sys" in line, (text, line)


@pytest.fixture
def shm(tmp_path):
    """A folder of /dev/shm (tmpfs: scratch space, regular files), removed after."""
    if not os.path.isdir("/dev/shm"):
        pytest.skip("no /dev/shm")
    folder = tmp_path / "x"
    folder.mkdir()
    shm = os.path.join("/dev/shm", f"orbalt-test-{os.getpid()}-{tmp_path.name}")
    os.mkdir(shm)
    yield shm, folder
    for name in os.listdir(shm):
        os.unlink(os.path.join(shm, name))
    os.rmdir(shm)


def test_regular_files_under_dev_read_as_anywhere(shm):
    # A regular file of /dev/shm reads as the same file under a folder of
    # the temporary directory does, as source and as target; what can block
    # there is refused by its type.
    shm, folder = shm
    here, there = os.path.join(shm, "a.prj"), str(folder / "a.prj")
    for path in (here, there):
        with open(path, "w") as f:
            f.write(esri(3857))
    point = {"type": "Point", "coordinates": [10, 50]}
    got = ProjectionHelper(4326, here).project(point)
    assert got == ProjectionHelper(4326, there).project(point)
    assert close(got["coordinates"], [1113194.91, 6446275.84], 0.005)
    assert ProjectionHelper(here, 4326).sourceProjection == \
        ProjectionHelper(there, 4326).sourceProjection
    os.mkfifo(os.path.join(shm, "pipe"))
    texts = [os.path.join(shm, "pipe"), f"+proj=longlat +ellps=WGS84 +nadgrids={shm}/pipe",
             "/dev/zero", shm]
    lines = run_each(dict(os.environ), "ProjectionHelper(4326, text)", texts, timeout=60)
    assert [refused(line, "targetProjection") and "not a regular file" in line for line in lines] \
        == [True] * len(texts), lines


@pytest.mark.skipif(not os.access("/proc/kmsg", os.R_OK), reason="/proc/kmsg is not readable")
def test_kernel_log_is_refused():
    texts = ["/proc/kmsg", "+proj=longlat +datum=WGS84 +nadgrids=/proc/kmsg", "+init=/proc/kmsg:x",
             "/dev/../proc/kmsg"]
    for args, name in (("(text, 3857)", "sourceProjection"), ("(4326, text)", "targetProjection")):
        lines = run_each(dict(os.environ), f"ProjectionHelper{args}", texts, timeout=60)
        assert [refused(line, name) for line in lines] == [True] * len(texts), lines


# --- grid and file names that are URLs -----------------------------------------

def projected_grids(u):
    """Reference texts that name the grid or init file `u/<name>` in each place
    PROJ reads one, by name."""
    h = u[len("http://"):]
    wkt2 = reference("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs").ExportToWkt(
        ["FORMAT=WKT2_2019"])
    return {
        "nadgrids": f"+proj=longlat +ellps=WGS84 +nadgrids={u}/a.tif +type=crs",
        "optional": f"+proj=longlat +ellps=WGS84 +nadgrids=@{u}/b.tif,@null +type=crs",
        "list": f"+proj=longlat +ellps=WGS84 +nadgrids=@null,{u}/c.tif +type=crs",
        "geoidgrids": f"+proj=longlat +datum=WGS84 +geoidgrids={u}/d.tif +vunits=m +type=crs",
        "init": f"+init={u}/e:4326",
        "quoted": f'+proj=longlat +ellps=WGS84 +nadgrids="{u}/f.tif" +type=crs',
        "blanks": f"+proj=longlat +ellps=WGS84 +nadgrids=  {u}/g.tif +type=crs",
        "capitals": f"+proj=longlat +ellps=WGS84 +nadgrids=HTTPS://{h}/h.tif +type=crs",
        "wkt-grids": wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","{u}/i.tif"]'),
        "wkt-proj4": wkt1_geographic(
            f',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids={u}/j.tif +wktext"]'),
        "wkt2-file": wkt2.replace('"@null"', f'"{u}/k.tif"'),
        "projjson": bound_to_grid(f"{u}/l.tif", escaped=False),
        "projjson-escaped": bound_to_grid(f"{u}/m.tif"),
        "projjson-unicode": bound_to_grid(f"{u}/n.tif", escaped=False).replace(
            '"http://', '"\\u0068ttp://'),
        "projjson-optional": bound_to_grid(f"@{u}/o.tif", escaped=False),
        # read as PROJ text, whose values take no quotes
        "in-quotes": f'x ,ID["{u}/z: +init={u}/p:4326",4326]',
    }


def proj_network(env, endpoint_url, home):
    """`env` with PROJ's networking on, its endpoint (for plain grid names) at
    `endpoint_url`, and its cache in `home`."""
    return dict(env, PROJ_NETWORK="ON", PROJ_NETWORK_ENDPOINT=endpoint_url,
                PROJ_USER_WRITABLE_DIRECTORY=str(home))


TRANSFORM = """
    osr.UseExceptions()
    osr.CoordinateTransformation(reference(text), reference(4326)).TransformPoint(-100.0, 40.0)
"""


def test_grid_urls_are_refused_with_networking_on(listener, tmp_path):
    url, env, seen = listener
    env = proj_network(env, url, tmp_path)
    texts = list(projected_grids(url).values())
    for args, name in (("(text, 4326)", "sourceProjection"), ("(4326, text)", "targetProjection")):
        lines = run_each(env, f"""
            helper = ProjectionHelper{args}
            helper.project({{"type": "Point", "coordinates": [-100.0, 40.0]}})
        """, texts, timeout=120)
        for line, text in zip(lines, texts):
            assert refused(line, name) and url[len("http://"):] in line, (text, line)
    assert seen == []


def test_the_listener_sees_the_grids_proj_fetches_itself(listener, tmp_path):
    # GDAL's own reading and transformation of these texts, with the same
    # setting, does reach the listener, one interpreter for each.
    url, env, seen = listener
    env = proj_network(env, url, tmp_path)
    grids = projected_grids(url)
    for form, path in (("nadgrids", "/a.tif"), ("list", "/c.tif"), ("init", "/e"),
                       ("quoted", "/f.tif"), ("blanks", "/g.tif"), ("wkt-proj4", "/j.tif"),
                       ("wkt2-file", "/k.tif"), ("projjson", "/l.tif"),
                       ("projjson-escaped", "/m.tif"), ("projjson-unicode", "/n.tif"),
                       ("in-quotes", "/p")):
        del seen[:]
        run_each(env, TRANSFORM, [grids[form]], timeout=60)
        assert any(f"GET {path} " in line for line in seen), (form, seen)


def test_plain_grid_names_still_go_to_the_configured_endpoint(listener, tmp_path):
    url, env, seen = listener
    env = proj_network(env, url, tmp_path)
    run_each(env, """
        helper = ProjectionHelper(text, 4326)
        helper.project({"type": "Point", "coordinates": [-100.0, 40.0]})
    """, ["+proj=longlat +ellps=WGS84 +nadgrids=us_noaa_conus.tif +type=crs"], timeout=60)
    assert any("GET /us_noaa_conus.tif " in line for line in seen), seen


def test_a_file_naming_a_grid_url_is_refused(listener, tmp_path):
    # A local file's content is read as the text itself is: a grid URL in it
    # is refused by name.
    url, env, seen = listener
    env = proj_network(env, url, tmp_path)
    prj = tmp_path / "bound.prj"
    prj.write_text(projected_grids(url)["wkt2-file"])
    lines = run_each(env, "ProjectionHelper(text, 4326)", [str(prj)], timeout=60)
    assert len(lines) == 1 and refused(lines[0], "sourceProjection", f"{url}/k.tif"), lines
    assert seen == []


def test_common_references_keep_working_with_networking_on(listener, tmp_path):
    # The forms of the table above, read with PROJ's networking on: the same
    # ESRI text and point as GDAL's own, and no request.
    url, env, seen = listener
    env = proj_network(env, url, tmp_path)
    prj = tmp_path / "gk99.prj"
    prj.write_text(GK99)
    texts = [t.replace("{U}", url).replace("{prj}", str(prj)) for t in LEGITIMATE.values()]
    lines = run_each(env, """
        helper = ProjectionHelper(text, 3857)
        srs = reference(text)
        want = osr.CoordinateTransformation(srs, reference(3857)).TransformPoint(100, 36)[:2]
        esri = srs.Clone()
        esri.MorphToESRI()
        got = helper.project({"type": "Point", "coordinates": [100, 36]})["coordinates"]
        print(helper.sourceProjection == esri.ExportToWkt(),
              max(abs(g - w) for g, w in zip(got, want)) < 1e-6, flush=True)
    """, texts, timeout=120)
    assert lines == ["True True"] * len(texts)
    assert seen == []


# --- PROJ text read as PROJ reads it -------------------------------------------

GRID = "+proj=longlat +ellps=WGS84 +nadgrids="


@pytest.fixture
def watched_fifos(tmp_path):
    """FIFOs "pipe", "a:b", "a:1" and "my pipe" in tmp_path, each with a writer in
    this process that notes its name whenever a reader opens it, then closes:
    the reader sees an empty file instead of blocking, and the notes tell
    whether anything opened it."""
    opened, stop = [], threading.Event()

    def writer(path):
        while True:
            fd = os.open(path, os.O_WRONLY)        # returns once a reader opens it
            if stop.is_set():
                os.close(fd)
                return
            opened.append(os.path.basename(path))  # before the reader can go on
            os.close(fd)

    paths = [str(tmp_path / name) for name in ("pipe", "a:b", "a:1", "my pipe")]
    for path in paths:
        os.mkfifo(path)
        threading.Thread(target=writer, args=(path,), daemon=True).start()
    yield tmp_path, opened
    stop.set()
    for path in paths:
        os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))


def hidden_by_proj(p):
    """Texts whose PROJ text, as PROJ's tokeniser rewrites it, names the FIFO
    p/pipe (or "pipe", "a:b" or "my pipe" of the working directory p) where no
    word of the text does: each rewriting, in a PROJ string, in the PROJ4
    EXTENSION of WKT and in the parameters of a method PROJ has no name for."""
    fifo = f"{p}/pipe"
    return {
        "semicolon": f"{GRID}{fifo};",
        "semicolons between": f"{GRID}@null,;{fifo}",
        "comment": f"+proj=longlat +ellps=WGS84 +type=crs +nadgrids={fifo}#",
        "comment after": f"{GRID}pipe#x",
        "plus dropped": f"{GRID} +{fifo}",
        "tab and plus": f"{GRID}\t+{fifo}",
        "two pluses": f"{GRID} ++{fifo}",
        "comma joined": f"{GRID}@null, +{fifo}",
        "blanks around =": f"+proj=longlat +ellps=WGS84 +nadgrids = {fifo}",
        "relative": f"{GRID}./pipe;",
        "quoted": f'{GRID}"{p}/my pipe"',
        "init semicolon": f"+init=;{fifo}:x",
        "init plus": f"+init= +{fifo}:x",
        "init relative": "+init=;a:b:x",
        "extension": wkt1_geographic(f',EXTENSION["PROJ4","{GRID}{fifo}; +wktext"]'),
        "extension plus": wkt1_geographic(f',EXTENSION["PROJ4","{GRID} +{fifo} +wktext"]'),
        "extension brackets": wkt1_geographic(f',extension ( "proj4" , "{GRID}pipe;" )'),
        "extension printed quotes": wkt1_geographic(f',EXTENSION[\u201cPROJ4\u201d,\u201c{GRID}pipe\u201d]'),
        "extension doubled quotes": wkt1_geographic(f',EXTENSION["PROJ4","{GRID}""pipe"""]'),
        "projected extension": wkt1_projected(
            f',EXTENSION["PROJ4","+proj=utm +zone=33 +ellps=WGS84 +init= +{fifo}:x"]'),
        "method parameter": proj_method("tmerc k=1", f"lon_0 +init= +{fifo}:x +k"),
        "projjson method parameter": proj_method("tmerc k=1", f"lon_0 +init= +{fifo}:x +k",
                                                 "projjson"),
    }


BUILD = """
    helper = ProjectionHelper{}
    helper.project({{"type": "Point", "coordinates": [10.0, 50.0]}})
"""
ROLE_ARGS = (("(text, 4326)", "sourceProjection"), ("(4326, text)", "targetProjection"))


def test_proj_text_is_read_as_proj_reads_it(watched_fifos):
    # Each text read as PROJ's tokeniser rewrites it, so that the FIFO is
    # found where PROJ would open it (or a name PROJ would split is refused),
    # and nothing opens it.  Each in a new interpreter: once PROJ has found
    # a grid missing (its look-up refused) it remembers that for the thread
    # and builds later transformations without asking again.
    p, opened = watched_fifos
    texts = list(hidden_by_proj(p).values())
    for args, name in ROLE_ARGS:
        lines = [line for text in texts
                 for line in run_each(dict(os.environ), BUILD.format(args), [text], timeout=120, cwd=p)]
        assert [refused(line, name) for line in lines] == [True] * len(texts), lines
    assert opened == []


def test_gdal_opens_the_fifos_those_texts_hide(watched_fifos):
    # GDAL's own reading and transformation of the same texts opens the FIFO
    # (while reading, for most), one interpreter for each: the texts above
    # are refused for what PROJ reads in them.
    p, opened = watched_fifos
    for form, text in hidden_by_proj(p).items():
        del opened[:]
        run_each(dict(os.environ), TRANSFORM, [text], timeout=60, cwd=p)
        assert opened, form


def hidden_urls(u):
    """Texts whose PROJ text, as PROJ's tokeniser rewrites it, names a grid or
    init file at the listener `u`."""
    return {
        "init semicolon": (f"+init=;{u}/x:y", "/x"),
        "init plus": (f"+init= +{u}/w:y", "/w"),
        "list joined": (f"{GRID}@null, +{u}/g.tif", "/g.tif"),
        "extension": (wkt1_geographic(
            f',EXTENSION["PROJ4","{GRID}@null, +{u}/h.tif +wktext"]'), "/h.tif"),
        "method parameter": (proj_method("tmerc k=1", f"lon_0 +init= +{u}/m:x +k"), "/m"),
    }


def test_proj_text_hiding_urls_is_refused(listener, endpoint, tmp_path):
    # PROJ's networking on, its endpoint a second listener: the endpoint may
    # be asked for PROJ's own grids, the host the text names never.
    url, env, seen = listener
    env = proj_network(env, endpoint[0], tmp_path)
    texts = [text for text, _ in hidden_urls(url).values()]
    for args, name in ROLE_ARGS:
        lines = run_each(env, BUILD.format(args), texts, timeout=120)
        assert [refused(line, name) for line in lines] == [True] * len(texts), lines
    assert seen == []


def test_the_listener_sees_what_those_texts_fetch(listener, endpoint, tmp_path):
    url, env, seen = listener
    env = proj_network(env, endpoint[0], tmp_path)
    for form, (text, path) in hidden_urls(url).items():
        del seen[:]
        run_each(env, TRANSFORM, [text], timeout=60)
        assert any(f"GET {path} " in line for line in seen), (form, seen)


# Refused or read by the one rule, whatever their values: each PROJ text
# either reads exactly as GDAL reads it or is refused.
PLAIN_FORMS = [
    "+proj=longlat +ellps=WGS84", "  +proj=longlat \t +ellps=WGS84\r\n", "+proj=longlat ellps=WGS84",
    "+proj=utm +zone=50 +south +ellps=GRS80 +units=m +no_defs",
    "+proj=tmerc +lon_0=-99 +x_0=+500000 +y_0=-1e+3 +ellps=GRS80",
    "+proj=longlat +ellps=intl +towgs84=-87,-98,-121", "+init=epsg:4326", "+init=epsg:4326 +over",
    f"{GRID}@null", "+proj=pipeline +step +proj=longlat +ellps=WGS84",
    "+proj=longlat +ellps=WGS84 +title=a'b\\c[d]{e}", "+proj=longlat\u00a0+ellps=WGS84",
    "+proj=longlat+ellps=WGS84", "+PROJ=longlat +ellps=WGS84",
    # WKT, whose names are not PROJ text; a PROJ4 EXTENSION in plain form
    wkt1_geographic().replace('GEOGCS["WGS 84"', 'GEOGCS["+proj=x; #y"'),
    wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +wktext"]'),
    "\n" + wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +wktext"]'),
    wkt1_geographic(',EXTENSION ( "Proj4" , "+proj=longlat  +ellps=WGS84" )'),
    wkt1_geographic(',EXTENSION["other","a;b"]'),
]
# PROJ text in the forms PROJ's own tokeniser takes: read as PROJ reads it
# and written plainly, each gives what GDAL gives for the text as it is.
READ_FORMS = [
    "+proj=longlat +ellps=WGS84;", "+proj=longlat;+ellps=WGS84", "+proj=longlat +ellps=WGS84 #x",
    "+proj=longlat + +ellps=WGS84", "++proj=longlat +ellps=WGS84", "+proj=longlat +ellps= WGS84",
    "+proj=longlat +ellps =WGS84", "+proj=longlat +ellps=intl +towgs84=1,2, 3",
    "+proj=longlat +ellps=intl +towgs84=-110, 150, 30", "+proj=longlat +ellps=intl +towgs84=-110 , 150 ,30",
    "+proj=tmerc +lon_0=117d30'30\"E +ellps=GRS80", "+proj=tmerc +lat_0=22d30'N +lon_0=117d30'30.5\"E",
    "<4326> +proj=longlat +datum=WGS84 +no_defs <>",
    "<32650> +proj=utm +zone=50 +datum=WGS84 +units=m +no_defs  <>",
    "+proj=longlat +datum=WGS84 +no_defs\u00a0", "+proj=longlat +datum=WGS84\u00a0",
    '+proj=longlat +ellps="WGS84"', "+proj=longlat +ellps=WGS84\x00", "+proj=longlat +ellps=WGS84 +x-y=1",
    "ESRI::+proj=longlat", "+title=my own crs +proj=longlat +ellps=WGS84",
    '+proj=longlat +ellps=WGS84 +title="a ""quoted"" title"', "+proj=longlat +datum=WGS84 +type= crs",
    "+proj=longlat +ellps=WGS84 +=1", "+proj=longlat +ellps=WGS84 +title=a;b",
    wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 #x"]'),
    "\v" + wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +wktext"]'),
    wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84;"]'),
    wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat","+ellps=WGS84"]'),
    wkt1_geographic(',EXTENSION[PROJ4,"+proj=longlat +ellps=WGS84"]'),
    wkt1_geographic(',EXTENSION["PROJ4","proj=longlat ellps=WGS84 nadgrids=@null"]'),
    "EPSG:4326 +proj=longlat +datum=WGS84", "urn:ogc:def:crs:EPSG::4326 +proj=longlat +ellps=WGS84",
]
# PROJ text with a value PROJ would read otherwise once it writes it again
# into a new PROJ string, refused by that value.
REFUSED_FORMS = [
    ("+proj=longlat +ellps=intl +towgs84=1,2,3,", "1,2,3,"), (f"{GRID}", ""), (f"{GRID}@null,", "@null,"),
    ("+proj=longlat +ellps=WGS84\x1f", "WGS84\\x1f"),
    (f'{GRID}"a b"', "a b"), (f"{GRID}a=b", "a=b"),
    (wkt1_geographic(',EXTENSION["other","a;b""]'), None),
    (proj_method("tmerc k=1", "lon_0 +k"), "lon_0 +k"), (proj_method("tmerc k=1", "lon-0", "projjson"), "lon-0"),
    (proj_method("+tmerc k=1"), "tmerc"),
    # the words of a "PROJ " method, which PROJ splits at each ' ', as written
    (proj_method("tmerc k=1;"), None), (proj_method("tmerc  k=1"), None), (proj_method("tmerc k=1 #x"), None),
]


def outcome(call):
    try:
        return "read " + call()
    except Exception as e:
        return f"{type(e).__name__} {e}"


@pytest.mark.parametrize("text", PLAIN_FORMS + READ_FORMS)
def test_proj_text_reads_as_gdal_reads_it(text):
    assert outcome(lambda: ProjectionHelper(text, 3857).sourceProjection) == \
        outcome(lambda: esri(text))
    assert outcome(lambda: ProjectionHelper(3857, text).targetProjection) == \
        outcome(lambda: esri(text))


@pytest.mark.parametrize("text, culprit", REFUSED_FORMS)
def test_proj_values_read_otherwise_when_written_again_are_refused(text, culprit):
    for call, name in ((lambda: ProjectionHelper(text, 3857), "sourceProjection"),
                       (lambda: ProjectionHelper(3857, text), "targetProjection")):
        with pytest.raises(Exception) as info:
            call()
        assert type(info.value) is Exception
        assert refused(str(info.value), name, *([culprit] if culprit is not None else [])), info.value


# --- large texts ----------------------------------------------------------------

LARGE = """
import json, resource, sys
sys.path.insert(0, {tests!r})
from large_references import text as make
from osgeo import osr
from models.orbalt import ProjectionHelper
osr.UseExceptions()


def outcome(f):
    try:
        f()
        return "read"
    except Exception as e:
        return type(e).__name__ + " " + str(e)


shape, size, headroom = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = make(shape, size)
gdal = outcome(lambda: osr.SpatialReference().SetFromUserInput(text))
with open("/proc/self/statm") as f:
    pages = int(f.read().split()[0])
limit = pages * resource.getpagesize() + headroom
resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
ours = [outcome(lambda: ProjectionHelper(text, 3857)), outcome(lambda: ProjectionHelper(4326, text))]
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(json.dumps([gdal, ours, grown * 1024]))
"""
MB = 1 << 20


def run_large(shape, size, headroom):
    """GDAL's own outcome of the text, ours as source and as target (with an
    address space of `headroom` bytes more than the interpreter had), and
    how far the largest memory the interpreter held grew meanwhile."""
    done = subprocess.run([sys.executable, "-c", LARGE.format(tests=TESTS), shape, str(size),
                           str(headroom)], capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.splitlines()[-1])


@pytest.mark.parametrize("shape", [
    "directories", "dot chains", "parent chains", "separators in names", "relative words",
    "quoted paths", "escaped quotes", "virtual rests", "nested braces", "subfiles",
    "projjson remark",
    # (a valid PROJJSON list of grids costs GDAL's own transformation seconds:
    # its row is in the bench)
    *(s for s in large_references.PROJ_SHAPES if s != "bound grid list")])
def test_large_texts_cost_in_proportion(shape):
    # Before, 1 MB of the first shape took 2.5 GB and 14 s and 10 MB ran out
    # of memory.  Each of these now ends as GDAL's own reading of the text
    # does, within 1 GB more address space and with under 100 MB more memory.
    gdal, ours, grown = run_large(shape, MB, 1 << 30)
    if shape in ("virtual rests", "nested braces", "subfiles", "bound grid list, no JSON"):
        # GDAL's virtual file names, and PROJJSON that is no JSON, refused
        # after reading the whole text
        assert [refused(line, name) for line, (_, name) in zip(ours, ROLE_ARGS)] == [True, True], ours
    else:
        assert ours == [gdal, gdal]
    assert grown < 100 * MB


@pytest.mark.parametrize("shape", ["directories", "escaped quotes", "projjson remark",
                                   "proj grid members"])
def test_ten_megabyte_texts(shape):
    gdal, ours, grown = run_large(shape, 10 * MB, 4 << 30)
    assert ours == [gdal, gdal]
    assert grown < 1000 * MB
