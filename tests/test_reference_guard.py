"""The reading of reference texts before GDAL gets them, unit by unit: the
message of each kind of refusal names its culprit; a file is read the way
GDAL reads a file's content, within GDAL's own size limit; WKT whose layout
decides how PROJ guesses its dialect, texts GDAL refuses by their length,
authority codes and the exports of GDAL read exactly as GDAL reads them."""

import json
import os
import subprocess
import sys

import pytest
from osgeo import osr

from models.orbalt import ProjectionHelper
import large_references
from osr_support import reference
from test_reprojection import (  # noqa: F401  (fixtures are used by name)
    GK99, TESTS, bound_to_grid, esri, outcome, proj_method, projjson_geographic, refused, run_each,
    watched_fifos, wkt1_geographic, wkt2_geographic)

GRID = "+proj=longlat +ellps=WGS84 +nadgrids="


def refusal(text, name="sourceProjection"):
    """The message of the refusal of `text` as the source (or the target)."""
    with pytest.raises(Exception) as info:
        if name == "sourceProjection":
            ProjectionHelper(text, 4326)
        else:
            ProjectionHelper(4326, text)
    assert type(info.value) is Exception
    return str(info.value)


def remark(text):
    return wkt2_geographic(f',REMARK["{text}"]')


# A text and the culprit its refusal names.
CULPRITS = [
    # WKT read as a tree
    (wkt1_geographic(',FOO["x"]'), "FOO"),
    (wkt1_geographic(',AXIS["x",no/rth]'), "no/rth"),
    (wkt1_geographic(',AXIS["x"north]'), '"x"north'),
    # what follows the WKT, where it would change GDAL's reading of the WKT
    (wkt1_geographic() + " AXIS[", " AXIS["),
    ('GEOGCS["x",DATUM["y"', '"y"'),
    ("GEOGTRAN[\"x\",METHOD[\"NTv2\"],PARAMETER[\"Dataset_a\",0]]", "GEOGTRAN"),
    # PROJJSON read with json, and values of keys PROJ passes over that its
    # JSON reader refuses
    (bound_to_grid("\ud800", escaped=False).replace("\\ud800", "\\udc00"), "\\udc00"),
    (projjson_geographic(title=float("nan")), "nan"),
    (projjson_geographic(title={"x": [1e400]}), "inf"),
    (projjson_geographic(title="\udc00"), "\\udc00"),
    # PROJ text
    (f"{GRID}a,", "a,"), (f"{GRID}a'b", "a'b"), (f"{GRID}ftp://x/y", "ftp://x/y"),
    (f"{GRID}@null,https://x/y.tif", "https://x/y.tif"), ("+init=http://h/e:4326", "http://h/e"),
    (remark("PROJ CRS string: +proj=longlat +x_0=1.\t+ellps=WGS84"),
     "+proj=longlat +x_0=1. +ellps=WGS84"),
    (proj_method("tmerc", "lon 0"), "lon 0"),
    (proj_method("tmerc k=1;"), "PROJ tmerc k=1;"),
    # identifiers, files, networks
    (wkt2_geographic(',ID["a b",1]'), "a b"),
    (wkt1_geographic(',AUTHORITY["EPSG","4326 "]'), "4326 "),
    ("/dev/null", "/dev/null"), ("/proc/self/status", "/proc/self/status"),
    ("/vsicurl/http://x/y", "/vsicurl/http://x/y"), ("/vsizip/a.zip/b.prj", "/vsizip/a.zip/b.prj"),
    ("DICT:epsg.wkt,4326", "DICT:epsg.wkt,4326"), ("https://example.com/x.prj", "https://example.com/x.prj"),
    (" ESRI::ftp://example.com/x", "ftp://example.com/x"),
]


@pytest.mark.parametrize("text, culprit", CULPRITS)
@pytest.mark.parametrize("name", ["sourceProjection", "targetProjection"])
def test_each_refusal_names_its_culprit(text, culprit, name):
    message = refusal(text, name)
    assert refused(message, name, *([culprit] if culprit is not None else [])), message
    assert len(message) < 300


def test_long_culprits_show_both_ends():
    folder = "/tmp/" + "d" * 60
    message = refusal(f"{GRID}{folder}/a'b.gsb")
    assert "'/tmp/ddddddddddddddd...dddddddddddd/a'b.gsb'" in message, message
    message = refusal(wkt1_geographic(',ORBALT_' + "X" * 50 + '["x"]'))
    assert "'ORBALT_XXXXXXXXXXXXX...XXXXXXXXXXXXXXXXXXXX'" in message, message


# --- files --------------------------------------------------------------------

def content_forms():
    """File contents GDAL reads from a path, each way it reads a content."""
    srs = reference(32650)
    wkt1, proj = srs.ExportToWkt(), srs.ExportToProj4()
    esri_wkt = esri(32650)
    return {
        "PROJ text": proj,
        "PROJ text after blank lines": "\n\n  " + proj,
        "PROJ text with a comment, no type=crs": proj + " # from a file",
        "PROJ text, an old epsg-file line": f"<32650> {proj} <>\n",
        "PROJ text, type= crs": proj + " +type= crs",
        # with "+proj" and no EXTENSION, GDAL hands PROJ the whole content
        "WKT 2 with a PROJ CRS string remark": srs.ExportToWkt(["FORMAT=WKT2_2019"])[:-1]
        + f',REMARK["PROJ CRS string: {proj}"]]',
        "WKT 1": wkt1,
        "WKT 1 after blank lines and a tab": "\n \n\t" + wkt1 + "\r\n",
        "WKT 1 with +proj in an extension": reference(
            "+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +wktext +type=crs").ExportToWkt(),
        "ESRI WKT": esri_wkt,
        "ESRI:: and ESRI WKT": "ESRI::" + esri_wkt,
        "WKT 2": srs.ExportToWkt(["FORMAT=WKT2_2019"]),
        "WKT, then a NUL and anything": wkt1 + "\0<garbage>",
        "GML": srs.ExportToXML(),
        "Latin-1 name": esri_wkt.replace("WGS_1984_UTM", "R\xe9seau_UTM"),
        "definition()": GK99,
    }


@pytest.mark.parametrize("content", content_forms().values(), ids=content_forms().keys())
def test_a_file_reads_as_gdal_reads_its_path(tmp_path, content):
    path = tmp_path / "ref.prj"
    path.write_bytes(content.encode("latin-1" if "R\xe9seau" in content else "utf-8"))
    for text in (str(path), "ESRI::" + str(path)):
        assert outcome(lambda: ProjectionHelper(text, 3857).sourceProjection) == \
            outcome(lambda: esri(text))
        assert outcome(lambda: ProjectionHelper(3857, text).targetProjection) == \
            outcome(lambda: esri(text))


def test_files_up_to_gdals_own_limit_are_read(tmp_path):
    # GDAL reads at most 99,998 bytes of a reference file; a larger one,
    # sparse or not, is refused by its size before any of it is read.
    wkt = reference(4326).ExportToWkt()
    path = tmp_path / "ref.prj"
    path.write_text(wkt + " " * (99998 - len(wkt)))
    assert ProjectionHelper(str(path)).sourceProjection == esri(str(path))
    path.write_text(wkt + " " * (99999 - len(wkt)))
    with pytest.raises(RuntimeError):
        esri(str(path))
    assert refused(refusal(str(path)), "sourceProjection") and "99,998" in refusal(str(path))
    with open(path, "w") as f:
        f.write(GK99)
        f.truncate(1 << 40)
    assert refused(refusal(str(path)), "sourceProjection") and "99,998" in refusal(str(path))


def test_names_that_open_nothing_fail_as_in_gdal(tmp_path, monkeypatch):
    # A name GDAL cannot open (none such, a name too long for the kernel):
    # GDAL's own error; a text that starts as WKT but that GDAL takes for a
    # file name is refused by its keyword.
    monkeypatch.chdir(tmp_path)
    for text in ("no-such.prj", "x" * 5000, "foo:bar", "{\"type\": \"x\"}"):
        assert outcome(lambda: ProjectionHelper(text).sourceProjection) == \
            outcome(lambda: esri(text)), text
    assert refused(refusal('UNKNOWNCRS["x"]'), "sourceProjection", "UNKNOWNCRS")


# --- texts read as GDAL reads them --------------------------------------------

G84 = 'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137,298.257223563]],' \
      'PRIMEM["Greenwich",0],UNIT["Degree",0.0174532925199433]'
# WKT whose blanks and brackets decide the dialect PROJ guesses (ESRI or
# GDAL's WKT 1), and layouts PROJ's parser takes.
LAYOUTS = [
    G84 + "]", G84 + ',AXIS["Lat",NORTH],AXIS["Long",EAST]]', G84 + ',AXIS ["Lat",NORTH],AXIS ["Long",EAST]]',
    G84 + ',AUTHORITY["EPSG","4326"]]', G84 + ',AUTHORITY ("EPSG","4326")]',
    G84.replace('GEOGCS["GCS_', 'GEOGCS [ "GCS_') + "]",
    G84.replace('GEOGCS["GCS_WGS_1984"', 'GEOGCS[\u201cGCS_WGS_1984\u201d') + "]",
    G84.replace(",", " , ") + "]", G84.replace(",", ",\n  ") + "\n]",
    G84.replace("[", "(").replace("]", ")") + ")",
    G84.replace('"Degree",', '"Degree",,') + "]", G84 + ",]",
    G84.replace("GCS_WGS_1984", 'a ""quoted"" name') + "]",
    'PROJCS["x",' + G84 + '],PROJECTION["Mercator"],PARAMETER["False_Easting",0],'
    'PARAMETER["X_Scale",1.0],UNIT["Meter",1]],VERTCS["h",VDATUM["v"],UNIT["Meter",1]]',
    "geogcs" + G84[6:] + "]", "ESRI::" + G84 + "]",
]


@pytest.mark.parametrize("text", LAYOUTS)
def test_wkt_layouts_read_as_gdal_reads_them(text):
    assert outcome(lambda: ProjectionHelper(text, 3857).sourceProjection) == \
        outcome(lambda: esri(text))


def gdal_exports():
    """What GDAL writes for references of every kind: WKT in its formats,
    PROJJSON, ESRI WKT, PROJ strings."""
    bound = "+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs"
    texts = {}
    for code in (4326, 32650, "EPSG:4326+5773", bound, "+proj=ob_tran +o_proj=longlat +o_lon_p=0 "
                 "+o_lat_p=30 +lon_0=0 +ellps=WGS84 +type=crs", "EPSG:4979", "EPSG:5773"):
        srs = reference(code)
        for form in ("WKT1", "WKT1_ESRI", "WKT2_2015", "WKT2_2019", "WKT2_2019_SIMPLIFIED"):
            try:
                texts[f"{code} {form}"] = srs.ExportToWkt([f"FORMAT={form}"])
            except RuntimeError:
                pass
        texts[f"{code} PROJJSON"] = srs.ExportToPROJJSON()
        texts[f"{code} pretty PROJJSON"] = json.dumps(json.loads(srs.ExportToPROJJSON()), indent=4)
        texts[f"{code} PROJ"] = srs.ExportToProj4()
    return texts


def same_as_gdal(text):
    """ProjectionHelper(text, text) holds GDAL's own ESRI text of `text`, or
    fails where GDAL's reader fails."""
    ours, gdal = outcome(lambda: ProjectionHelper(text, text).sourceProjection), outcome(lambda: esri(text))
    if gdal.startswith("read"):
        assert ours == gdal
    else:
        assert not ours.startswith("read"), ours


@pytest.mark.parametrize("text", gdal_exports().values(), ids=gdal_exports().keys())
def test_what_gdal_writes_reads_as_gdal_reads_it(text):
    same_as_gdal(text)


@pytest.mark.parametrize("text", [
    "ESRI:102100", "IGNF:LAMB93", "IAU:2015:49900", "IAU_2015:49900", "OGC:CRS84", "osgb:BNG",
    "EPSG:4326+5773", "urn:ogc:def:crs,crs:EPSG::4326,crs:EPSG::5773", "AUTO:42001,9001,-100,45",
    "nad83", "EPSGA:4326",
    "+proj=" + "x" * 10000, "urn:ogc:def:crs:EPSG::" + "4" * 1000,
    "http://www.opengis.net/def/crs/EPSG/0/" + "4" * 10000,
    wkt1_geographic(',AUTHORITY["EPSG","4326"]' + ",EXTENSION[\"x\",\"" + "y" * 100000 + "\"]"),
])
def test_database_forms_and_texts_refused_by_length_read_as_gdal_reads_them(text):
    assert outcome(lambda: ProjectionHelper(text, text).sourceProjection) == \
        outcome(lambda: esri(text))


LIMIT_OFF = """
import sys
sys.path.insert(0, {tests!r})
from models.orbalt import ProjectionHelper
from test_reprojection import esri, outcome, wkt1_geographic
import os
big = ',EXTENSION["x","' + "y" * 100000 + '"]'
texts = [wkt1_geographic(big),
         wkt1_geographic(',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids=pipe"]' + big)]
for text in texts:
    ours = outcome(lambda: ProjectionHelper(text, 3857).sourceProjection)
    print(ours == outcome(lambda: esri(text)), ours[:60], flush=True)
"""


def test_wkt_beyond_gdals_limit_is_read_when_gdal_reads_it(tmp_path):
    # With OSR_IMPORT_FROM_WKT_LIMIT off GDAL reads WKT of any length: so does
    # the module, a FIFO in such a text refused (a new interpreter, the FIFO
    # without a writer).
    os.mkfifo(tmp_path / "pipe")
    done = subprocess.run([sys.executable, "-c", LIMIT_OFF.format(tests=TESTS)], cwd=tmp_path,
                          env=dict(os.environ, OSR_IMPORT_FROM_WKT_LIMIT="NO"), capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    first, second = done.stdout.splitlines()
    assert first.startswith("True read GEOGCS")
    assert second.startswith("False Exception Invalid [sourceProjection] parameter. 'pipe'")


INIT = "# an init file\n<a> +proj=longlat +ellps=WGS84\n  +nadgrids={grid} <>\n<b> +proj=longlat +ellps=WGS84 <>\n"


def test_the_sections_of_init_files_are_read_as_proj_text(watched_fifos):
    # PROJ reads the section of an init file as PROJ text of the reference:
    # one naming a FIFO is refused by it, as the source and as the target,
    # whether the init file is named by its path or found in the working
    # directory, and nothing opens the FIFO; GDAL itself does open it.
    p, opened = watched_fifos
    (p / "my.init").write_text(INIT.format(grid=f"{p}/pipe"))
    texts = [f"+init={p}/my.init:a", "+init=my.init:a", f"+proj=longlat +ellps=WGS84 +init={p}/my.init:a",
             wkt1_geographic(f',EXTENSION["PROJ4","+init={p}/my.init:a"]')]
    for args, name in (("(text, 4326)", "sourceProjection"), ("(4326, text)", "targetProjection")):
        lines = run_each(dict(os.environ), f"ProjectionHelper{args}", texts, timeout=60, cwd=p)
        assert [refused(line, name) and "(+nadgrids)" in line for line in lines] == [True] * len(texts), lines
    assert opened == []
    assert ProjectionHelper(f"+init={p}/my.init:b").sourceProjection == esri(f"+init={p}/my.init:b")
    run_each(dict(os.environ), "osr.UseExceptions(); reference(text)", [texts[0]], timeout=60, cwd=p)
    assert opened


# The guard alone, GDAL's reader replaced by a stub that notes what it is
# handed: what the guard does with each large text, and how far the largest
# memory of the interpreter grows meanwhile.
TREE = """
import json, resource, sys
sys.path.insert(0, {tests!r})
import large_references
import models.orbalt as module
from models.orbalt import ProjectionHelper


class Handed(Exception):
    pass


class Reference:
    def __getattr__(self, reader):
        def read(text):
            raise Handed(reader, len(text))
        return read


class Osr:
    def UseExceptions(self):
        pass

    def SpatialReference(self):
        return Reference()


module.osr = Osr()
shape, size = sys.argv[1], int(sys.argv[2])
text = large_references.text(shape, size)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
try:
    ProjectionHelper(text, 4326)
    outcome = ["read"]
except Handed as e:
    outcome = ["handed", *e.args]
except Exception as e:
    outcome = [type(e).__name__, str(e)]
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
print(json.dumps([outcome, len(text), grown * 1024]))
"""


@pytest.mark.parametrize("size, most", [(1 << 20, 60 << 20), (10 << 20, 400 << 20)])
@pytest.mark.parametrize("shape", large_references.TREE_SHAPES)
def test_trees_of_large_texts_cost_in_proportion(shape, size, most):
    # WKT beyond GDAL's own limit, as GDAL reads it once the limit is off.
    # Before, the methods of PROJ text beside many parameters took 14 s at
    # 1 MB (each method judged every parameter beside it).
    done = subprocess.run([sys.executable, "-c", TREE.format(tests=TESTS), shape, str(size)],
                          env=dict(os.environ, OSR_IMPORT_FROM_WKT_LIMIT="NO"), capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    (kind, *detail), length, grown = json.loads(done.stdout.splitlines()[-1])
    if shape.endswith("nesting"):
        assert kind == "Exception" and refused(detail[0], "sourceProjection"), detail
    else:
        # the whole text read and written again, in no more than its length
        assert kind == "handed" and detail[0] == "SetFromUserInput" and detail[1] <= length, detail
    assert grown < most
