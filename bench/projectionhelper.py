"""ProjectionHelper side by side with GDAL's own calls.

project() of one 10,000-vertex polygon against GDAL's own batch call
(CoordinateTransformation.TransformPoints) on the same vertices, both with the
same transformation; then of vertices of three and four values, a line of
100,000 vertices and 25,000 small rings.  project() transforms one vertex per TransformPoint call
and re-reads the instance's scales and transformation for each vertex, so the
ratio shows what that walk costs over a single batch call (peer/ours below 1).

Then making an instance, whose reference texts are checked before GDAL reads
them, against the same GDAL calls without the checks: GDAL's reader on the
text (osr.SpatialReference().SetFromUserInput), the ESRI text of a clone,
EPSG:3857, the comparison and the transformation.  First for everyday
references (an authority code, WKT 1 and 2, PROJJSON, a PROJ string, a
text of ProjectionHelper.definition, the path of a .prj file), each row
with ours/GDAL beside the aim of at most 1.5.  Then texts of 100 kB, 1 MB
and 10 MB of each form: a PROJ string of many tokens, WKT 1 with many
PROJ4 extensions, WKT 2 whose remark carries a PROJ string of many tokens,
PROJJSON with many identifiers, and the path of a .prj file holding such
WKT 1 (GDAL reads a file only below 100,000 bytes, so the 100 kB file
holds just under that; GDAL's reader also refuses WKT and PROJ strings of
more than 100,000 characters at once); each row with ours/GDAL, and the
1 MB rows with the aim of under 1 s.  Then a PROJJSON list of some
220,000 short distinct grid names (1 MB), each of which the module
records for its finder (where PROJ would look each up in turn), with the
aims of under 1 s and at most 10 times GDAL's own calls.  Then the texts
GDAL reads a second
time or line by line, at their largest: WKT holding CENTER_LONG, GML and
an init file (read_again); and GML files of 99 kB in UTF-8 and in
windows-1252, which the module reads as Latin-1 (latin1_gml).  Then texts of 1 MB of the shapes
that cost the checks most (tests/large_references.py), most of which
GDAL's reader refuses at once, in the instance as alone; and PROJ text of
100 kB, 1 MB and 10 MB built to cost its plain reading most (PROJ strings
and lists of grids of many tokens and members, init names with many ':',
WKT with many PROJ4 extensions, a method PROJ has no name for of many
tokens, a PROJJSON list of many grids), each value of which is looked up
as PROJ would open it.

Then, with GDAL's OSR_IMPORT_FROM_WKT_LIMIT off (GDAL then reads WKT of any
length, and so does the module), texts of 100 kB, 1 MB and 10 MB: WKT whose
conversion holds many methods that carry PROJ text beside as many
parameters, whose names PROJ adds to that text; WKT followed by many
copies of itself, which PROJ passes over; and PROJJSON of many keys PROJ
passes over.  The everyday rows include texts followed by what GDAL passes
over (a ';', a second copy of the text) and PROJJSON holding keys PROJ
passes over.

Last, texts that make PROJ look the same file up many times during one
call, which the module's finder judges once: a pipeline naming PROJ's own
nad27 1,000 times as a grid and 64 of its sections as init values; an init
file of 1 MB in PROJ's user folder, its 64 sections at its end, named as a
grid 3,200 times, with one of its sections and with all 64 read; PROJ's
own projjson.schema.json (37 kB), which opens as JSON, named 10,000 times
as the grid of a PROJJSON BoundCRS; and a JSON file of 10 MB named 100
times (PROJ stops at its header, the module reads it whole once; no
aim).  PROJ keeps an init section it has read for the process, so each
call runs in a fresh interpreter, timed inside it, best of FRESH_RUNS, beside
GDAL's same calls (also in a fresh interpreter) and, when
ORBALT_BUILD_BEFORE names a folder holding another build of the module
(models/orbalt*.so), beside that build; each row with the aim of at most
FINDER_AIM times GDAL.

Run: .venv/bin/python bench/projectionhelper.py   (GDAL is a dependency of
the module, nothing further to install)."""

import json
import math
import os
import subprocess
import sys
import tempfile

from osgeo import gdal, osr

from models.orbalt import ProjectionHelper
from timer import FLOOR, REPEAT, compare

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import large_references  # noqa: E402  (the shapes the tests use)

VERTICES = 10_000
LARGE = 1 << 20
PROJ_SIZES = ((100 << 10, "100 kB"), (1 << 20, "1 MB"), (10 << 20, "10 MB"))
# The most GDAL reads of a file named as a reference, in bytes, and of WKT.
GDAL_FILE_MAX = 99_999
GDAL_WKT_MAX = 100_000
# Shapes measured from 100 kB to 10 MB with GDAL's limit on WKT off.
LIMIT_OFF_SHAPES = ("wkt proj methods", "wkt tail", "projjson passed over")
# The aims: ours/GDAL on everyday texts, the time of a 1 MB text, and
# ours/GDAL on a 1 MB list of grids.
EVERYDAY_AIM = 1.5
MEGABYTE_AIM = 1.0
GRID_LIST_AIM = 10.0
# Texts that look one file up many times: fresh interpreters per candidate,
# and the aim of ours/GDAL.
FRESH_RUNS = 5
FINDER_AIM = 4.0
PROJ_DATA_FOLDER = "/usr/share/proj"


def ring(n):
    """A closed ring of n vertices about 99 E, 36 N."""
    pts = [[99.0 + 2.0 * math.cos(2 * math.pi * i / (n - 1)),
            36.0 + 1.5 * math.sin(2 * math.pi * i / (n - 1))] for i in range(n - 1)]
    return pts + [list(pts[0])]


def vertex_families():
    """(label, geometry, the same vertices for TransformPoints): vertices of
    two, three and four values (x, y, z, time), a long line, and many small
    rings."""
    line = [[99.0 + 1.5 * math.sin(k / 997.0), 30.0 + k * 1e-4] for k in range(100_000)]
    rings = [[[[98.0 + (k % 300) * 0.01 + dx, 30.0 + (k // 300) * 0.01 + dy]
               for dx, dy in ((0, 0), (0.005, 0), (0.005, 0.005), (0, 0))]] for k in range(25_000)]
    families = [
        ("project, 10,000 vertices of x, y, z", {"type": "Polygon", "coordinates": [[p + [12.5] for p in ring(VERTICES)]]}),
        ("project, 10,000 vertices of x, y, z, t", {"type": "Polygon", "coordinates": [[p + [12.5, 2020.0] for p in ring(VERTICES)]]}),
        ("project, line of 100,000 vertices", {"type": "LineString", "coordinates": line}),
        ("project, 25,000 rings of 4 vertices", {"type": "MultiPolygon", "coordinates": rings}),
    ]
    for name, geometry in families:
        coords = geometry["coordinates"]
        flat = (coords if geometry["type"] == "LineString" else
                [p for r in coords for p in r] if geometry["type"] == "Polygon" else
                [p for poly in coords for r in poly for p in r])
        yield name, geometry, [tuple(p) for p in flat]


def gdal_instance(text):
    """What ProjectionHelper(text, 3857) asks of GDAL, without the checks."""
    source = osr.SpatialReference()
    source.SetFromUserInput(text)
    source.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    esri = source.Clone()
    esri.MorphToESRI()
    esri.ExportToWkt()
    target = osr.SpatialReference()
    target.ImportFromEPSG(3857)
    target.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    target_esri = target.Clone()
    target_esri.MorphToESRI()
    target_esri.ExportToWkt()
    if not source.IsSame(target):
        osr.CoordinateTransformation(source, target)


def quietly(call, *args):
    """call(*args), its exception (GDAL's refusal of a text) swallowed."""
    try:
        call(*args)
    except Exception:
        pass


def everyday(home):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    esri = srs.Clone()
    esri.MorphToESRI()
    prj = os.path.join(home, "utm50.prj")
    with open(prj, "w") as f:
        f.write(esri.ExportToWkt())
    return {
        "EPSG:4326": "EPSG:4326",
        "WKT 1 (EPSG:32650)": srs.ExportToWkt(),
        "WKT 2 (EPSG:32650)": srs.ExportToWkt(["FORMAT=WKT2_2019"]),
        "PROJJSON (EPSG:32650)": srs.ExportToPROJJSON(),
        "PROJ text": "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs",
        "Gauss-Kruger WKT (definition)": ProjectionHelper.definition("GaussKruger",
                                                                     centralMeridian=99),
        ".prj path (ESRI WKT of EPSG:32650)": prj,
    }


def tokens(size):
    """PROJ tokens " +a1=b1 +a2=b2 ..." of about `size` characters."""
    return large_references.repeated(lambda k: f" +a{k}=b{k}", size, cut=False)


def wkt2_remark(size):
    """WKT 2 whose remark carries a PROJ string of many tokens, which PROJ
    takes as the PROJ string of the reference."""
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    wkt = srs.ExportToWkt(["FORMAT=WKT2_2019"])
    head = 'REMARK["PROJ CRS string: +proj=longlat +ellps=WGS84'
    return wkt[:-1] + "," + head + tokens(size - len(wkt) - len(head) - 3) + '"]]'


def projjson_ids(size):
    """PROJJSON of EPSG:32650 with a list of many identifiers."""
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    value = json.loads(srs.ExportToPROJJSON())
    del value["id"]
    each = len(json.dumps({"authority": "EPSG", "code": 32650})) + 2
    count = max(1, (size - len(json.dumps(value))) // each)
    value["ids"] = [{"authority": "EPSG", "code": 32650}] * count
    return json.dumps(value)


def large_forms(size, home):
    """Texts of about `size` characters of each form, and the path of a .prj
    file holding WKT 1 of that size (or, below 1 MB, of the largest size
    GDAL reads from a file)."""
    wkt1 = large_references.text("proj4 extensions", size)
    prj = os.path.join(home, f"large-{size}.prj")
    with open(prj, "w") as f:
        f.write(wkt1 if size >= LARGE else large_references.text("proj4 extensions",
                                                                 GDAL_FILE_MAX))
    return {
        "PROJ string": "+proj=longlat +ellps=WGS84" + tokens(size - 26),
        "WKT 1": wkt1,
        "WKT 2": wkt2_remark(size),
        "PROJJSON": projjson_ids(size),
        ".prj file content": prj,
    }


def read_again(home):
    """The texts GDAL reads a second time or line by line, at their largest:
    WKT 1 of just under GDAL's limit holding CENTER_LONG (GDAL reads it again
    with its own node reader, whose text the module judges too), GML of just
    under the 100,000 bytes GDAL reads of a file, many identifiers in it, and
    init files of 1 MiB, the most of one the module reads, line by line as
    PROJ does: one whose short section stands at its end, one whose section
    is the whole file.  Each beside GDAL's same calls."""
    wkt1 = large_references.text("proj4 extensions", GDAL_WKT_MAX - 30)
    center_long = wkt1[:-1] + ',EXTENSION["CENTER_LONG","0"]]'
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    gml = srs.ExportToXML()
    ids = '<gml:srsID><gml:name codeSpace="urn:ogc:def:crs:EPSG::">32650</gml:name></gml:srsID>'
    first = gml.index("<gml:srsID>")
    gml = gml[:first] + ids * ((GDAL_FILE_MAX - 1 - len(gml)) // len(ids)) + gml[first:]
    gml_path = os.path.join(home, "large.xml")
    with open(gml_path, "w") as f:
        f.write(gml)
    init = os.path.join(home, "large.init")
    with open(init, "w") as f:
        filler = "<x> +proj=longlat +ellps=WGS84 +towgs84=1,2,3\n"
        f.write(filler * (((1 << 20) - 100) // len(filler)))
        f.write("<s> +proj=longlat +ellps=WGS84 +towgs84=1,2,3 <>\n")
    section = os.path.join(home, "section.init")
    with open(section, "w") as f:
        f.write("<s> +proj=longlat +ellps=WGS84\n" + " +towgs84=1,2,3\n" * ((1 << 20) // 16 - 2))
    return {"WKT 1 of 100 kB holding CENTER_LONG": center_long, "GML file of 99 kB": gml_path,
            "init file of 1 MiB, its section at the end": f"+init={init}:s",
            "init file of 1 MiB, one section": f"+init={section}:s"}


def latin1_gml(home):
    """GML files of just under the 100,000 bytes GDAL reads of a file, in
    windows-1252, whose bytes the module reads as Latin-1 characters and
    hands GDAL as UTF-8 (twice as many bytes where every one is accented),
    beside the same GML in UTF-8: many identifiers and one accented name; a
    name of accented characters filling the file; accented comments filling
    it, a node each; and that long name followed by a tag whose
    accented attribute GDAL's parser splits, at the end of the file (refused
    by name in windows-1252)."""
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    gml = srs.ExportToXML().replace("WGS 84", "WGS 84 caf\xe9", 1)
    ids = '<gml:srsID><gml:name codeSpace="urn:ogc:def:crs:EPSG::">32650</gml:name></gml:srsID>'
    first = gml.index("<gml:srsID>")
    files = {}
    for encoding, codec in (("UTF-8", "utf-8"), ("windows-1252", "cp1252")):
        head = f'<?xml version="1.0" encoding="{encoding}"?>\n'
        room = GDAL_FILE_MAX - 1 - len(head) - len(gml.encode(codec)) - 40

        def fill(unit):
            return unit * (room // len(unit.encode(codec)))

        name = fill("\xe9\xe8\u20ac\xe7")
        forms = {
            "many identifiers": gml[:first] + fill(ids) + gml[first:],
            "accented name": gml.replace("caf\xe9", name, 1),
            "accented comments": gml[:first] + fill("<!--\xe9\xe8\xe0-->") + gml[first:],
            "split attribute at its end": gml.replace("caf\xe9", name, 1).replace(
                "</gml:ProjectedCRS>", '<x \xe9="1"/></gml:ProjectedCRS>'),
        }
        for form, text in forms.items():
            path = os.path.join(home, f"{form.replace(' ', '_')}.{codec}.xml")
            with open(path, "wb") as f:
                f.write((head + text).encode(codec))
            assert os.path.getsize(path) < GDAL_FILE_MAX, path
            files[f"GML {encoding}, {form}"] = path
    return files


def passed_over():
    """Everyday texts with what GDAL and PROJ pass over: WKT followed by a ';'
    or by a second copy of itself (as .prj files hold them), and PROJJSON
    with a title and keys of later schemas at each level."""
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    wkt = srs.ExportToWkt()

    def noted(value):
        if isinstance(value, list):
            return [noted(v) for v in value]
        if not isinstance(value, dict):
            return value
        return {**{k: noted(v) for k, v in value.items()}, "title": "x", "is_deprecated": False}

    return {"WKT 1 (EPSG:32650) and ';'": wkt + ";",
            "WKT 1 (EPSG:32650) twice": wkt + "\n" + wkt,
            "PROJJSON (EPSG:32650), keys PROJ passes over": json.dumps(
                noted(json.loads(srs.ExportToPROJJSON())))}


def against_gdal(times, aim=None):
    """Prints ours/GDAL of a row whose first peer is GDAL's same calls."""
    line = f"      {'ours/GDAL':<28} {times[0] / times[1]:>10.2f}"
    if aim is not None:
        line += f"   (aim: at most {aim})"
    print(line, flush=True)


def looked_up_again(home):
    """Texts that make PROJ look the same file up many times in one call (the
    files in `home`, PROJ's user folder in the fresh interpreters)."""
    with open(os.path.join(PROJ_DATA_FOLDER, "nad27"), encoding="latin-1") as f:
        sections = [line[1:line.index(">")] for line in f
                    if line.startswith("<") and ">" in line and not line.startswith("<metadata>")]
    with open(os.path.join(home, "b"), "w") as f:
        filler = "# a line of an init file, nothing in it\n"
        f.write(filler * (((1 << 20) - 64 * 40) // len(filler)))
        for k in range(1, 65):
            f.write(f"<s{k}> +proj=longlat +ellps=GRS80 <>\n")
    with open(os.path.join(home, "big.json"), "w") as f:
        f.write('{"numbers": [' + ",".join(["0.125"] * ((10 << 20) // 6 - 10)) + "]}")
    srs = osr.SpatialReference()
    srs.SetFromUserInput("+proj=longlat +ellps=GRS80 +nadgrids=@null +type=crs")
    value = json.loads(srs.ExportToPROJJSON())
    for parameter in value["transformation"]["parameters"]:
        if parameter["value"] == "@null":
            parameter["value"] = ",".join(["@projjson.schema.json"] * 10_000)
    many_b = ",".join(["@b"] * 2800)
    return {
        "nad27 as a grid 1,000 times, 64 of its sections":
            "+proj=pipeline +step +proj=hgridshift +grids=" + ",".join(["@nad27"] * 1000)
            + "".join(f" +step +init=nad27:{s}" for s in sections[:64]),
        "init file of 1 MB as a grid 2,800 times, 1 section": f"+init=b:s64 +nadgrids={many_b}",
        "init file of 1 MB as a grid 2,800 times, 64 sections":
            "+proj=pipeline" + "".join(f" +step +init=b:s{k}" for k in range(1, 65))
            + f" +step +proj=hgridshift +grids={many_b}",
        "projjson.schema.json as a grid 10,000 times": json.dumps(value),
        "JSON file of 10 MB as a grid 100 times":
            "+proj=longlat +ellps=GRS80 +nadgrids=" + ",".join(["@big.json"] * 100) + " +type=crs",
    }


# Times one call in a fresh interpreter: ProjectionHelper(text, 3857) or
# GDAL's same calls, text on standard input; prints the seconds.
FRESH = """
import json, sys, time
sys.path.insert(0, %r)
text, who = json.loads(sys.stdin.read())
from osgeo import osr
osr.UseExceptions()
if who == "gdal":
    from projectionhelper import gdal_instance
    call = lambda: gdal_instance(text)
else:
    from models.orbalt import ProjectionHelper
    call = lambda: ProjectionHelper(text, 3857)
start = time.perf_counter()
try:
    call()
except Exception:
    pass
print(time.perf_counter() - start)
""" % os.path.dirname(os.path.abspath(__file__))


def fresh_call(text, who, home, build=None):
    """The best time of one call in FRESH_RUNS fresh interpreters."""
    env = dict(os.environ, PROJ_USER_WRITABLE_DIRECTORY=home)
    if build:
        env["PYTHONPATH"] = build + os.pathsep + env.get("PYTHONPATH", "")
    best = math.inf
    for _ in range(FRESH_RUNS):
        done = subprocess.run([sys.executable, "-c", FRESH], input=json.dumps([text, who]), env=env,
                              capture_output=True, text=True, cwd=home, check=True)
        best = min(best, float(done.stdout.split()[-1]))
    return best


def finder_rows():
    home = tempfile.TemporaryDirectory(prefix="bench-finder-")
    before = os.environ.get("ORBALT_BUILD_BEFORE")
    print("ProjectionHelper(text, 3857), one file looked up many times in one call, "
          f"each in a fresh interpreter (best of {FRESH_RUNS})")
    print(f"  {'case':<56} {'GDAL':>9} {'ours':>9} {'before':>9} {'ours/GDAL':>10} {'before/ours':>12}")
    for name, text in looked_up_again(home.name).items():
        gdal_time = fresh_call(text, "gdal", home.name)
        ours = fresh_call(text, "ours", home.name)
        was = fresh_call(text, "ours", home.name, before) if before else math.nan
        line = (f"  {name:<56} {gdal_time:>8.3f}s {ours:>8.3f}s {was:>8.3f}s {ours / gdal_time:>10.2f} "
                f"{was / ours:>12.2f}")
        if "10 MB" in name:
            # PROJ reads the file as a grid and stops at its header; the
            # module reads it whole once, as PROJ would read a model file.
            line += "   (no aim: read whole once)"
        else:
            line += f"   (aim: at most {FINDER_AIM}: {'met' if ours <= FINDER_AIM * gdal_time else 'NOT MET'})"
        print(line, flush=True)
    home.cleanup()


def main():
    if "--finder" in sys.argv[1:]:
        finder_rows()
        return
    osr.UseExceptions()
    target = ProjectionHelper.definition("GaussKruger", centralMeridian=99)
    helper = ProjectionHelper(4326, target)
    polygon = {"type": "Polygon", "coordinates": [ring(VERTICES)]}

    transformer = helper._ProjectionHelper__transformer
    batch = [tuple(p) for p in polygon["coordinates"][0]]

    # both give the same vertices
    ours = helper.project(polygon)["coordinates"][0]
    theirs = transformer.TransformPoints(batch)
    worst = max(max(abs(a[0] - b[0]), abs(a[1] - b[1])) for a, b in zip(ours, theirs))
    assert worst == 0.0, worst

    print(f"ProjectionHelper.project, {VERTICES}-vertex polygon (EPSG:4326 -> Gauss-Kruger 99 E)")
    compare(f"project, {VERTICES:,} vertices", lambda: helper.project(polygon),
            lambda: FLOOR(polygon), [("TransformPoints", lambda: transformer.TransformPoints(batch))])

    print("ProjectionHelper.project, vertex families (EPSG:4326 -> Gauss-Kruger 99 E)")
    for name, geometry, batch in vertex_families():
        compare(name, lambda: helper.project(geometry), lambda: FLOOR(geometry),
                [("TransformPoints", lambda: transformer.TransformPoints(batch))])

    home = tempfile.TemporaryDirectory(prefix="bench-references-")
    print("ProjectionHelper(text, 3857), everyday references")
    for name, text in everyday(home.name).items():
        times = compare(f"instance, {name}", lambda: ProjectionHelper(text, 3857),
                        lambda: FLOOR(text), [("GDAL, same calls", lambda: gdal_instance(text))])
        against_gdal(times, EVERYDAY_AIM)

    print("ProjectionHelper(text, 3857), everyday references and what GDAL passes over")
    for name, text in passed_over().items():
        times = compare(f"instance, {name}", lambda: ProjectionHelper(text, 3857),
                        lambda: FLOOR(text), [("GDAL, same calls", lambda: gdal_instance(text))])
        against_gdal(times, EVERYDAY_AIM)

    print("ProjectionHelper(text, 3857), texts of each form, 100 kB to 10 MB")
    for size, size_name in PROJ_SIZES:
        for name, text in large_forms(size, home.name).items():
            times = compare(f"instance, {size_name} {name}",
                            lambda: quietly(ProjectionHelper, text, 3857), lambda: FLOOR(text),
                            [("GDAL, same calls", lambda: quietly(gdal_instance, text))],
                            repeat=3 if size > LARGE else REPEAT)
            against_gdal(times)
            if size == LARGE:
                print(f"      {'aim at 1 MB':<28} {'under ' + str(MEGABYTE_AIM) + ' s':>10}   "
                      f"{'met' if times[0] < MEGABYTE_AIM else 'NOT MET'}", flush=True)

    print("ProjectionHelper(text, 3857), texts GDAL reads again or line by line, at their largest")
    for name, text in read_again(home.name).items():
        times = compare(f"instance, {name}", lambda: quietly(ProjectionHelper, text, 3857),
                        lambda: FLOOR(text), [("GDAL, same calls", lambda: quietly(gdal_instance, text))])
        against_gdal(times)

    print("ProjectionHelper(text, 3857), GML files of 99 kB in UTF-8 and in windows-1252 "
          "(read as Latin-1)")
    for name, text in latin1_gml(home.name).items():
        times = compare(f"instance, {name}", lambda: quietly(ProjectionHelper, text, 3857),
                        lambda: FLOOR(text), [("GDAL, same calls", lambda: quietly(gdal_instance, text))])
        against_gdal(times)

    print(f"ProjectionHelper(text, 3857), texts of {LARGE:,} characters")
    for shape in large_references.SHAPES:
        if shape in large_references.PROJ_SHAPES or shape in LIMIT_OFF_SHAPES:
            continue
        text = large_references.text(shape, LARGE)
        compare(f"instance, 1 MB {shape}", lambda: quietly(ProjectionHelper, text, 3857),
                lambda: FLOOR(text), [("GDAL, same calls", lambda: quietly(gdal_instance, text))])

    text = large_references.text("bound short grid names", LARGE)
    names = text.count(",")
    print(f"ProjectionHelper(text, 3857), a PROJJSON list of {names:,} short distinct grid names (1 MB)")
    times = compare("instance, 1 MB list of short grid names", lambda: quietly(ProjectionHelper, text, 3857),
                    lambda: FLOOR(text), [("GDAL, same calls", lambda: quietly(gdal_instance, text))])
    against_gdal(times, GRID_LIST_AIM)
    print(f"      {'aim at 1 MB':<28} {'under ' + str(MEGABYTE_AIM) + ' s':>10}   "
          f"{'met' if times[0] < MEGABYTE_AIM else 'NOT MET'}", flush=True)

    print("ProjectionHelper(text, 3857), PROJ text that costs its plain reading most, "
          "100 kB to 10 MB")
    for shape in large_references.PROJ_SHAPES:
        for size, name in PROJ_SIZES:
            # GDAL's own calls on a valid list of 1.5 million grids take some
            # 18 s and 400 MB of their own at 10 MB.
            if shape == "bound grid list" and size > LARGE:
                continue
            text = large_references.text(shape, size)
            compare(f"instance, {name} {shape}", lambda: quietly(ProjectionHelper, text, 3857),
                    lambda: FLOOR(text), [("GDAL, same calls", lambda: quietly(gdal_instance, text))],
                    repeat=3 if size > LARGE else REPEAT)

    print("ProjectionHelper(text, 3857), WKT of many methods of PROJ text beside many "
          "parameters, WKT followed by copies of itself and PROJJSON of many keys PROJ passes "
          "over, 100 kB to 10 MB, OSR_IMPORT_FROM_WKT_LIMIT=NO")
    limit = gdal.GetConfigOption("OSR_IMPORT_FROM_WKT_LIMIT")
    gdal.SetConfigOption("OSR_IMPORT_FROM_WKT_LIMIT", "NO")
    try:
        for shape in LIMIT_OFF_SHAPES:
            for size, name in PROJ_SIZES:
                text = large_references.text(shape, size)
                times = compare(f"instance, {name} {shape}",
                                lambda: quietly(ProjectionHelper, text, 3857), lambda: FLOOR(text),
                                [("GDAL, same calls", lambda: quietly(gdal_instance, text))],
                                repeat=3 if size > LARGE else REPEAT)
                against_gdal(times)
    finally:
        gdal.SetConfigOption("OSR_IMPORT_FROM_WKT_LIMIT", limit)
    home.cleanup()
    finder_rows()


if __name__ == "__main__":
    main()
