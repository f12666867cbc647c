"""Files PROJ looks up by name, judged where PROJ finds them when it opens
them.

The hostile cases: a FIFO under the other name PROJ's database gives a
grid or init file, named in each place a text can name one; the grids
PROJ's database names for the operations it considers; an init file read
under its other name, naming a host; a deformation model file whose grid is
a URL or a FIFO; a pipeline of more init values than a count would let
through, the last naming a host; a name climbing out of PROJ's own folders
with ".."; a grid that appears only after the instance was made.  Each
runs in a new interpreter (standard input a pipe that never delivers, a
timeout), as the source and as the target, with PROJ's networking off and
on (a loopback listener for the host a file names, a second one as PROJ's
endpoint): the module refuses it with a message naming the file, opens no
FIFO and asks no host; GDAL's own calls, in the same interpreter set-up,
open the FIFO or ask the host.

Then the legitimate look-ups give what PROJ's own search gives: grids of
PROJ's data folder, of its user-writable folder, of PROJ_DATA and of the
host's search paths, every section of PROJ's own init files, a
triangulation file read as JSON; and files PROJ reads as JSON are read as
PROJ's JSON reader reads them.

Last, an init file PROJ finds under the other name an auxiliary database
gives (added through PROJ_AUX_DB or osr.SetPROJAuxDbPaths), its section
naming a FIFO or a host, is refused as under its own name; and a file PROJ
looks up again during one call, changed meanwhile, is judged again."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import textwrap
import threading
from collections import namedtuple
from pathlib import Path

import pytest

from models.orbalt import ProjectionHelper
from osr_support import deformation_model, reference
from test_reprojection import (  # noqa: F401  (fixtures are used by name)
    TESTS, endpoint, http_server, listener, proj_method, proj_network)

GRID_NAME = "us_noaa_conus.tif"
CONUS = [-100.0, 40.0]
EUROPE = [10.0, 50.0]
# The most characters of a culprit a message shows whole.
SHOWN = 40


@pytest.fixture
def place():
    """A short temporary folder, the working directory of the cases."""
    path = tempfile.mkdtemp(prefix="lk-")
    yield Path(path)
    shutil.rmtree(path, ignore_errors=True)


class Fifos:
    """FIFOs, each with a writer in this process that notes its path whenever
    a reader opens it and closes at once: a reader sees an empty file
    instead of blocking, and the notes tell whether anything opened it."""

    def __init__(self):
        self.opened, self.paths = [], []
        self.stop = threading.Event()

    def make(self, path):
        path = str(path)
        os.mkfifo(path)
        self.paths.append(path)
        threading.Thread(target=self.write, args=(path,), daemon=True).start()
        return path

    def write(self, path):
        while True:
            fd = os.open(path, os.O_WRONLY)     # returns once a reader opens it
            if self.stop.is_set():
                os.close(fd)
                return
            self.opened.append(path)
            os.close(fd)

    def close(self):
        self.stop.set()
        for path in self.paths:
            os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))


@pytest.fixture
def fifos():
    f = Fifos()
    yield f
    f.close()


# --- the hostile cases ---------------------------------------------------------

# A case: its folder (the working directory, under the place), the text,
# the other reference, the point projected, the culprit its refusal names,
# the parameter that refusal names ("role": the text's; None:
# "Transformation refused."), and what GDAL's own calls do with it: the
# FIFO they open or the host path they ask for with networking on.
Case = namedtuple("Case", "folder text other point culprit charged opens asks", defaults=(None, None))

ROLES = ("source", "target")
NETWORKING = ("off", "on")


def bound_wkt2(ellipsoid, grid):
    """A WKT 2 reference on `ellipsoid` bound to WGS 84 through `grid`."""
    text = reference(f"+proj=longlat +ellps={ellipsoid} +nadgrids=@null +type=crs").ExportToWkt(
        ["FORMAT=WKT2_2019"])
    return text.replace('"@null"', json.dumps(grid))


def bound_projjson(ellipsoid, grid):
    value = json.loads(reference(f"+proj=longlat +ellps={ellipsoid} +nadgrids=@null +type=crs")
                       .ExportToPROJJSON())
    for parameter in value["transformation"]["parameters"]:
        if parameter["value"] == "@null":
            parameter["value"] = grid
    return json.dumps(value)


NAD27_GRIDS = ('GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,'
               '294.978698213898],EXTENSION["PROJ4_GRIDS","{}"]],PRIMEM["Greenwich",0],'
               'UNIT["degree",0.0174532925199433]]')
DEG_TO_RAD = "+step +proj=unitconvert +xy_in=deg +xy_out=rad"
RAD_TO_DEG = "+step +proj=unitconvert +xy_in=rad +xy_out=deg"


def bound_method(name):
    """A WKT 2 reference bound to WGS 84 through a transformation whose method
    is named `name`."""
    text = reference("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs").ExportToWkt(
        ["FORMAT=WKT2_2019"])
    start = text.index('METHOD["NTv2"')
    end = text.index("]]", text.index("PARAMETERFILE", start)) + 2
    return text[:start] + f'METHOD["{name}"]' + text[end:]



def write(path, content):
    Path(path).write_text(content, encoding="utf-8")
    return str(path)


def hostile_cases(p, fifos, host):
    """The cases, by item, their files made under the place p."""
    cases = {}
    # 1, 2: a FIFO under the name PROJ's database gives "conus", which PROJ
    # tries when it finds no "conus", and which operations of NAD27 use.
    alt = p / "alt"
    alt.mkdir()
    fifo = fifos.make(alt / GRID_NAME)
    for form, text in {
        "PROJ string": "+proj=longlat +ellps=clrk66 +nadgrids=conus +no_defs",
        "PROJ string, optional grid": "+proj=longlat +ellps=clrk66 +nadgrids=@conus,@null +no_defs +type=crs",
        "WKT 1 PROJ4_GRIDS": NAD27_GRIDS.format("conus"),
        "WKT 2 PARAMETERFILE": bound_wkt2("clrk66", "conus"),
        "PROJJSON parameter value": bound_projjson("clrk66", "conus"),
        "init file": "+init=conus:1 +type=crs",
    }.items():
        cases[f"1 other name, {form}"] = Case(alt, text, 4326, CONUS, GRID_NAME, "role", fifo)
    cases["2 database grid"] = Case(alt, "EPSG:4267", 4326, CONUS, GRID_NAME, None, fifo)
    # 3: a regular file under that name, holding an init section that names a host.
    other = p / "other"
    other.mkdir()
    write(other / GRID_NAME, f"<1> +proj=longlat +ellps=WGS84 +nadgrids={host}/i3.tif\n")
    cases["3 init file under its other name"] = Case(
        other, "+init=conus:1 +type=crs", 4326, EUROPE, f"{host}/i3.tif", "role", asks="/i3.tif")
    # 4: a deformation model whose grid is a URL, or a FIFO in the working
    # directory (opened at the first point that needs it).
    models = p / "model"
    models.mkdir()
    write(models / "m.json", deformation_model(f"{host}/m4.tif"))
    write(models / "f.json", deformation_model("pipe4"))
    fifo4 = fifos.make(models / "pipe4")
    point4 = EUROPE + [0.0, 2020.0]
    cases["4 model file, its grid a URL"] = Case(
        models, proj_method("defmodel model=m.json"), 4326, point4, f"{host}/m4.tif", "role", asks="/m4.tif")
    cases["4 model file, its grid a URL, PROJJSON"] = Case(
        models, proj_method("defmodel model=m.json", form="projjson"), 4326, point4, f"{host}/m4.tif",
        "role", asks="/m4.tif")
    cases["4 model file, its grid a FIFO"] = Case(
        models, proj_method("defmodel model=f.json"), 4326, point4, "pipe4", None, fifo4)
    # 5: a pipeline of 17 init values, the last naming a host; and one of 65,
    # more than are read, the last naming a host.
    many = p / "many"
    many.mkdir()
    write(many / "many", "".join(f"<{i}> +proj=noop <>\n" for i in range(1, 17))
          + f"<17> +proj=hgridshift +grids={host}/i5.tif <>\n"
          + "".join(f"<{i}> +proj=noop <>\n" for i in range(18, 82))
          + f"<82> +proj=hgridshift +grids={host}/i82.tif <>\n")
    steps = " ".join(f"+step +init=many:{i}" for i in range(1, 18))
    cases["5 seventeen init values"] = Case(
        many, bound_method(f"PROJ-based operation method: +proj=pipeline {DEG_TO_RAD} {steps} {RAD_TO_DEG}"),
        4326, EUROPE, f"{host}/i5.tif", "role", asks="/i5.tif")
    steps = " ".join(f"+step +init=many:{i}" for i in range(18, 83))
    cases["5 more init values than are read"] = Case(
        many, bound_method(f"PROJ-based operation method: +proj=pipeline {DEG_TO_RAD} {steps} {RAD_TO_DEG}"),
        4326, EUROPE, "many:82", "role", asks="/i82.tif")
    # 6: a name that climbs out of a search folder (the user-writable folder,
    # a folder of PROJ_DATA) to a FIFO elsewhere.
    climb = p / "climb"
    (climb / "far").mkdir(parents=True)
    (p / "uw" / "sub").mkdir(parents=True)
    (p / "data" / "sub").mkdir(parents=True)
    fifo6 = fifos.make(climb / "far" / "pipe6")
    cases["6 '..' from the user-writable folder"] = Case(
        climb, "+proj=longlat +ellps=WGS84 +nadgrids=sub/../../climb/far/pipe6 +type=crs", 4326, EUROPE,
        "far/pipe6", "role", fifo6)
    cases["6 '..' from PROJ_DATA"] = Case(
        climb, "+proj=longlat +ellps=WGS84 +nadgrids=sub/../../climb/far/pipe6 +type=crs", 4326, EUROPE,
        "far/pipe6", "role", fifo6)
    # 7: an optional grid, absent when the instance is made, a FIFO (made by
    # the case, without a writer) by the time a point is projected.
    late = p / "late"
    late.mkdir()
    cases["7 grid that appears later"] = Case(
        late, "+proj=longlat +ellps=WGS84 +nadgrids=@late7.tif +type=crs", 4326, EUROPE, "late7.tif", None,
        str(late / "late7.tif"))
    return cases


def fresh(case):
    """Removes the late grid a run of the case made."""
    if case.culprit == "late7.tif" and os.path.lexists(case.opens):
        os.unlink(case.opens)


# The first line of a child interpreter's script: the tests' support modules
# on its path.
CHILD_PATH = f"import sys; sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r})\n"


# Makes the instance (or GDAL's own transformation), makes a late grid a FIFO
# when the case has one, projects the point; prints the outcome as one line
# of JSON: "refused" (exactly the base exception) or the exception's type,
# and the message.
RUN = CHILD_PATH + """
import json, os, sys
from models.orbalt import ProjectionHelper
from osgeo import osr
source, target, point, late, gdal = json.loads(sys.argv[1])
from osr_support import reference

def run():
    if gdal:
        osr.UseExceptions()
        transformation = osr.CoordinateTransformation(reference(source), reference(target))
    else:
        helper = ProjectionHelper(source, target)
    if late:
        os.mkfifo(late)
    if gdal:
        transformation.TransformPoint(*point)
    else:
        helper.project({"type": "Point", "coordinates": point})

try:
    run()
    outcome = ["made", ""]
except Exception as e:
    outcome = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
print(json.dumps(outcome), flush=True)
"""


def environment(listener_env, networking, endpoint_url, p, case_name):
    """The listener's environment, PROJ's user-writable folder under p (or,
    for PROJ_DATA, one without "sub"), and PROJ's networking."""
    writable = p / ("uw2" if "PROJ_DATA" in case_name else "uw")
    env = dict(listener_env, PROJ_USER_WRITABLE_DIRECTORY=str(writable))
    if networking == "on":
        env = proj_network(env, endpoint_url, writable)
    if "PROJ_DATA" in case_name:
        env["PROJ_DATA"] = f"{p / 'data'}:/usr/share/proj"
    return env


def run(env, case, args, gdal, timeout=60):
    """The outcome of the case in a new interpreter whose standard input never
    delivers: [kind, message]."""
    late = case.opens if case.culprit == "late7.tif" else None
    quiet, held = os.pipe()
    try:
        done = subprocess.run(
            [sys.executable, "-c", RUN, json.dumps([*args, case.point, late, gdal])],
            env=env, stdin=quiet, capture_output=True, text=True, timeout=timeout, cwd=case.folder)
    except subprocess.TimeoutExpired:
        return ["timeout", ""]
    finally:
        os.close(quiet)
        os.close(held)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.splitlines()[-1])


def refusal_wrong(outcome, case, parameter):
    """What is wrong with the outcome as a refusal of the case; None when it is
    one."""
    kind, message = outcome
    if kind != "refused":
        return f"{kind}: {message[:200]!r}"
    prefix = f"Invalid [{parameter}] parameter. " if case.charged else "Transformation refused. "
    if not message.startswith(prefix):
        return f"message {message[:200]!r}"
    if len(message) >= 300 or "\n" in message:
        return f"message of {len(message)} characters"
    shown = case.culprit if len(case.culprit) <= SHOWN else case.culprit[-SHOWN // 2:]
    if shown not in message:
        return f"names no {case.culprit!r}: {message!r}"
    return None


@pytest.fixture
def hostile(place, fifos, listener, endpoint):
    url, env, seen = listener
    endpoint_url, asked = endpoint
    return place, fifos, env, seen, endpoint_url, hostile_cases(place, fifos, url)


ITEMS = ["1 other name", "2 database grid", "3 init file", "4 model file", "5 ", "6 '..'", "7 grid"]


def reaches(name, case, networking):
    """Whether GDAL's own calls reach what the case names with networking off
    or on: a FIFO always, a host with networking on.  With networking on PROJ
    fetches a grid named "@x" (an optional one) from its endpoint as "@x"
    when it reads the reference and fails there."""
    if case.opens is None and case.asks is None:
        return False
    if networking == "on" and ("optional grid" in name or name.startswith("7")):
        return False
    return case.opens is not None or networking == "on"


@pytest.mark.parametrize("networking", NETWORKING)
@pytest.mark.parametrize("item", ITEMS)
def test_hostile_files_proj_looks_up_are_refused_unopened(hostile, item, networking):
    # In each role GDAL's own calls first (the module loaded: its finder
    # answers nothing outside the module's calls), which open the FIFO, ask
    # the host or, for the late grid (which has no writer), block; then the
    # module, which refuses each and reaches nothing.
    p, fifos, env, seen, endpoint_url, cases = hostile
    chosen = {name: case for name, case in cases.items() if name.startswith(item)}
    assert chosen
    wrong = {}
    for name, case in chosen.items():
        env_case = environment(env, networking, endpoint_url, p, name)
        late = name.startswith("7")
        reached_any = False
        for role in ROLES:
            args = [case.text, case.other] if role == "source" else [case.other, case.text]
            fresh(case)
            del fifos.opened[:], seen[:]
            gdal = run(env_case, case, args, True, timeout=15 if late else 60)
            reached = (case.opens in fifos.opened or gdal[0] == "timeout"
                       or any(f"GET {case.asks} " in line for line in seen))
            reached_any = reached_any or reached
            del fifos.opened[:], seen[:]
            fresh(case)
            outcome = run(env_case, case, args, False)
            why = refusal_wrong(outcome, case, f"{role}Projection")
            # where GDAL reaches nothing in this role, its own outcome will do
            if why and not reached and outcome[0] == gdal[0]:
                why = None
            if why:
                wrong[f"{name}, {role}"] = why
            if fifos.opened or seen:
                wrong[f"{name}, {role}, reached"] = f"{fifos.opened}, {seen}"
        if reached_any != reaches(name, case, networking):
            wrong[f"{name}, GDAL"] = f"reached {reached_any}"
    fresh(case)
    assert wrong == {}


# --- what PROJ's own search finds ----------------------------------------------

# Compares, in a new interpreter (so that PROJ's settings are read afresh),
# ProjectionHelper(source, target) with GDAL's own calls: the ESRI texts and
# the point (or the same exception); prints one line of JSON for each pair.
COMPARE = CHILD_PATH + """
import json, sys
from osgeo import osr
from models.orbalt import ProjectionHelper
osr.UseExceptions()
pairs, point, search_paths = json.loads(sys.argv[1])
if search_paths:
    osr.SetPROJSearchPaths(search_paths)
from osr_support import outcome, reference

def esri(srs):
    copy = srs.Clone()
    copy.MorphToESRI()
    return copy.ExportToWkt()

def gdal(source, target):
    source, target = reference(source), reference(target)
    moved = osr.CoordinateTransformation(source, target).TransformPoint(*point)
    return [esri(source), esri(target), list(moved[:len(point)])]

def ours(source, target):
    helper = ProjectionHelper(source, target)
    return [helper.sourceProjection, helper.targetProjection,
            helper.project({"type": "Point", "coordinates": point})["coordinates"]]

for source, target in pairs:
    theirs, mine = outcome(lambda: gdal(source, target)), outcome(lambda: ours(source, target))
    print(json.dumps([mine == theirs, mine if mine != theirs else "", theirs]), flush=True)
"""


def compare(texts, other, point, cwd, env=None, search_paths=None, role="source"):
    """[ours == GDAL's, ours when it differs, GDAL's] for each text, in the role."""
    pairs = [[text, other] if role == "source" else [other, text] for text in texts]
    done = subprocess.run([sys.executable, "-c", COMPARE, json.dumps([pairs, point, search_paths])],
                          env=dict(os.environ, **(env or {})), capture_output=True, text=True,
                          timeout=300, cwd=cwd)
    assert done.returncode == 0, done.stderr[-2000:]
    return [json.loads(line) for line in done.stdout.splitlines()]


DATA = "/usr/share/proj"
NTF = "ntf_r93.gsb"      # France, NTF to RGF93
PARIS = [2.35, 48.85]


def grid_text(name):
    return f"+proj=longlat +ellps=clrk80ign +pm=paris +nadgrids={name} +type=crs"


@pytest.mark.skipif(not os.path.isfile(os.path.join(DATA, NTF)), reason="no NTF grid installed")
def test_grids_are_found_where_proj_finds_them(place):
    # The same grid under new names in the user-writable folder, a folder of
    # PROJ_DATA, the host's search paths (where PROJ looks in nothing else,
    # the working directory not at all) and the working directory; the
    # grids of PROJ's data folder; each gives GDAL's own points.
    for folder in ("uw", "data", "host", "cwd"):
        (place / folder).mkdir()
        shutil.copy(os.path.join(DATA, NTF), place / folder / f"{folder}.gsb")
    uw = {"PROJ_USER_WRITABLE_DIRECTORY": str(place / "uw")}
    rows = {
        "data folder": compare([grid_text(NTF), "EPSG:4326+5773"], 4979, PARIS + [0.0], place / "cwd", uw),
        "user-writable folder": compare([grid_text("uw.gsb")], 4326, PARIS, place / "cwd", uw),
        "PROJ_DATA": compare([grid_text("data.gsb"), grid_text(NTF)], 4326, PARIS, place / "cwd",
                             dict(uw, PROJ_DATA=f"{place / 'data'}:{DATA}")),
        "host search paths": compare([grid_text("host.gsb"), grid_text(NTF), grid_text("cwd.gsb")], 4326,
                                     PARIS, place / "cwd", uw, [str(place / "host"), DATA]),
        "working directory": compare([grid_text("cwd.gsb")], 4326, PARIS, place / "cwd", uw),
    }
    assert {name: [r for r in row if not r[0]] for name, row in rows.items()} == {name: [] for name in rows}
    # the grids were used: the points moved by them
    for name in ("user-writable folder", "PROJ_DATA", "host search paths", "working directory"):
        assert isinstance(rows[name][0][2], list), (name, rows[name][0])
    assert isinstance(rows["host search paths"][2][2], str), rows["host search paths"][2]


def init_sections():
    """Every section of the init files PROJ ships, as "+init=file:section"."""
    texts = []
    for name in sorted(os.listdir(DATA)):
        path = os.path.join(DATA, name)
        if name.startswith("proj.") or "." in name or not os.path.isfile(path):
            continue
        with open(path, encoding="latin-1") as f:
            for line in f:
                if line.startswith("<") and ">" in line and not line.startswith("<metadata>"):
                    texts.append(f"+init={name}:{line[1:line.index('>')]} +type=crs")
    return texts


def test_sections_of_projs_own_init_files_read_as_gdal_reads_them(place):
    # Each section read through the finder, which reads PROJ's own init file
    # where PROJ finds it and judges the section: GDAL's text and point, or
    # its exception.
    texts = init_sections()
    assert len(texts) > 300
    rows = compare(texts, 4326, [-100.0, 40.0], place)
    assert [(text, row) for text, row in zip(texts, rows) if not row[0]] == []
    assert sum(isinstance(row[2], list) for row in rows) > 200


def triangulation(shift):
    """A triangulation file of two triangles over the whole globe, moving
    every point by `shift` (in the units of its coordinates)."""
    corners = [[x, y, x + shift[0], y + shift[1]] for x in (-180, 180) for y in (-90, 90)]
    return json.dumps({"file_type": "triangulation_file", "format_version": "1.0",
                       "transformed_components": ["horizontal"],
                       "vertices_columns": ["source_x", "source_y", "target_x", "target_y"],
                       "triangles_columns": ["idx_vertex1", "idx_vertex2", "idx_vertex3"],
                       "vertices": corners, "triangles": [[0, 1, 2], [1, 3, 2]]}, indent=1)


def test_a_triangulation_read_as_json_gives_gdals_points(place):
    # The finder reads the file PROJ reads as JSON, whole, and hands it on.
    write(place / "t.json", "\ufeff\n" + triangulation([1e-3, 2e-3]))
    rows = compare([proj_method("tinshift file=t.json")], 4326, EUROPE, place, role="target")
    assert [row for row in rows if not row[0]] == []
    assert all(isinstance(row[2], list) for row in rows), rows


HOST = "http://127.0.0.1:9/x.tif"
DEEP = 600


def json_texts():
    """Texts that open as JSON, each with the grid HOST somewhere in it: by
    what PROJ's JSON reader makes of it, valid JSON ("url": its grid
    refused) or not ("json": the file refused)."""
    valid = json.loads(deformation_model(HOST))
    bare = json.loads(deformation_model("absent.tif"))
    deep_ok = {"a": valid}
    for _ in range(100):
        deep_ok = {"x": [deep_ok]}
    return {
        "plain": (json.dumps(valid), "url"),
        "escaped slashes": (json.dumps(valid).replace("/", "\\/"), "url"),
        "escaped letters": (json.dumps(valid).replace('"http', '"\\u0068ttp'), "url"),
        "escaped key": (json.dumps(valid).replace('"filename"', '"\\u0066ilename"'), "url"),
        "byte order mark and blanks": ("\ufeff \r\n\t" + json.dumps(valid), "url"),
        "two filename keys": (json.dumps(valid).replace('"filename"', '"filename": "a.tif", "filename"'),
                              "url"),
        "filename in a link": (json.dumps(dict(bare, links=[{"filename": HOST}])), "url"),
        "nested 100 deep": (json.dumps(deep_ok), "url"),
        "surrogate pair": (json.dumps(valid).replace('"none"', '"\\ud83d\\ude00"'), "url"),
        "comment": ("// x\n" + json.dumps(valid), None),
        "comment inside": (json.dumps(valid).replace("{", "{/* x */", 1), "json"),
        "trailing comma": (json.dumps(valid)[:-1] + ",}", "json"),
        "NaN": (json.dumps(valid).replace("0]", "NaN]", 1), "json"),
        "lone surrogate": (json.dumps(valid).replace('"none"', '"\\ud800"'), "json"),
        "text after": (json.dumps(valid) + " x", "json"),
        "single quotes": (json.dumps(valid).replace('"none"', "'none'"), "json"),
        "leading zero": (json.dumps(valid).replace("[-180", "[-0180"), "json"),
        "control character": (json.dumps(valid).replace('"none"', '"no\tne"'), "json"),
        "nested 600 deep": ('{"x":' + "[" * DEEP + "]" * DEEP + "," + json.dumps(valid)[1:], "json"),
        "filename not text": (json.dumps(valid).replace(json.dumps(HOST), "1"), None),
        "a bare grid": (json.dumps(bare), None),
    }


def test_json_texts_agree_with_a_strict_reader():
    # The labels above are those of the interpreter's json, made strict
    # (no NaN), but for depth, which the module bounds, and for a lone
    # surrogate escape, which the interpreter takes and PROJ's reader does
    # not.
    def strict(text):
        try:
            json.loads(text.lstrip("\ufeff"), parse_constant=lambda c: 1 / 0)
        except (ValueError, ZeroDivisionError):
            return False
        return True
    for name, (text, verdict) in json_texts().items():
        if verdict is not None and name not in ("nested 600 deep", "lone surrogate"):
            assert strict(text) == (verdict == "url"), name


@pytest.mark.parametrize("name", list(json_texts()))
def test_files_read_as_json_are_read_as_strictly_as_proj_reads_them(place, monkeypatch, name):
    # As a model file PROJ looks up by name (the finder) and by a path of
    # its own (judged when the text is read), as source and as target: a
    # grid URL refused, a file that is no such JSON refused; otherwise
    # GDAL's own outcome.
    text, verdict = json_texts()[name]
    monkeypatch.chdir(place)
    (place / "m.json").write_bytes(text.encode("utf-8", "surrogatepass"))
    for model_name in ("m.json", str(place / "m.json")):
        reference_text = proj_method(f"defmodel model={model_name}")
        for args, parameter in (((reference_text, 4326), "sourceProjection"),
                                ((4326, reference_text), "targetProjection")):
            try:
                ProjectionHelper(*args).project({"type": "Point", "coordinates": EUROPE + [0.0, 2020.0]})
                got = ["made", ""]
            except Exception as e:
                got = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
            if verdict is None:
                assert got[0] != "refused", (model_name, got)
                continue
            assert got[0] == "refused" and got[1].startswith(f"Invalid [{parameter}] parameter."), got
            assert ("is a URL" in got[1] and HOST in got[1]) if verdict == "url" else "not valid JSON" in got[1]


THREADS = """
import json, sys, threading
if sys.argv[1] == "gdal first":
    from osgeo import osr
    osr.SpatialReference().ImportFromEPSG(4326)
from models.orbalt import ProjectionHelper
outcomes = []

def make(target):
    try:
        ProjectionHelper("EPSG:4267", target)
        outcomes.append("made")
    except Exception as e:
        outcomes.append(str(e)[:60])

# a target of its own for each, as GDAL keeps the transformations it built
for target in (4326, 4269):
    thread = threading.Thread(target=make, args=(target,))
    thread.start()
    thread.join()
if sys.argv[1] == "module first":
    make(3857)
print(json.dumps(outcomes), flush=True)
"""


@pytest.mark.parametrize("order", ["module first", "gdal first"])
def test_every_thread_gdal_starts_after_the_import_is_covered(place, order):
    # GDAL makes a PROJ context per thread, from PROJ's default context, so
    # each takes the finder over; a thread whose context GDAL made before
    # the module was loaded keeps PROJ's own search (documented), and is
    # not run here: its look-up would block on the FIFO.
    os.mkfifo(place / GRID_NAME)
    done = subprocess.run([sys.executable, "-c", THREADS, order], capture_output=True, text=True,
                          timeout=120, cwd=place)
    assert done.returncode == 0, done.stderr[-2000:]
    outcomes = json.loads(done.stdout.splitlines()[-1])
    assert outcomes and all(o.startswith("Transformation refused. 'us_noaa_conus.tif'") for o in outcomes), \
        outcomes


def test_names_climbing_out_of_the_endpoints_path_are_refused(place, listener, endpoint):
    # With networking on PROJ asks its endpoint for a grid it does not find,
    # and curl drops the ".." of the name: the request leaves the endpoint's
    # path for any other on its host.  GDAL's own calls make it; the module
    # refuses the name first.
    url, env, seen = listener
    endpoint_url, asked = endpoint
    env = proj_network(env, endpoint_url + "/cdn", place)
    text = "+proj=longlat +ellps=WGS84 +nadgrids=sub/../../outside.tif +type=crs"
    case = Case(place, text, 4326, EUROPE, "sub/../../outside.tif", "role")
    gdal = run(env, case, [text, 4326], True)
    assert any(line.startswith("GET /outside.tif ") for line in asked), (gdal, asked)
    del asked[:]
    for args, parameter in (([text, 4326], "sourceProjection"), ([4326, text], "targetProjection")):
        assert refusal_wrong(run(env, case, args, False), case, parameter) is None
    assert [line for line in asked if not line.startswith("GET /cdn/")] == []


SEARCH_PATHS_LATER = """
import json, sys
from osgeo import osr
from models.orbalt import ProjectionHelper
osr.UseExceptions()
host, data = sys.argv[1:]

def text(name):
    return f"+proj=longlat +ellps=clrk80ign +pm=paris +nadgrids={name} +type=crs"

def outcome(call):
    try:
        return call()
    except Exception as e:
        return type(e).__name__

def ours(name):
    return ProjectionHelper(text(name), 4326).project({"type": "Point", "coordinates": [2.35, 48.85]})["coordinates"]

def gdal(name):
    source, target = osr.SpatialReference(), osr.SpatialReference()
    source.SetFromUserInput(text(name))
    target.ImportFromEPSG(4326)
    for srs in (source, target):
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return list(osr.CoordinateTransformation(source, target).TransformPoint(2.35, 48.85)[:2])

rows = []
for paths, name in ((None, "a.gsb"), ([host, data], "b.gsb"), ([data], "c.gsb")):
    if paths:
        osr.SetPROJSearchPaths(paths)
    rows.append([outcome(lambda: ours(name)), outcome(lambda: gdal(name))])
print(json.dumps(rows))
"""


@pytest.mark.skipif(not os.path.isfile(os.path.join(DATA, NTF)), reason="no NTF grid installed")
def test_search_paths_the_host_sets_later_are_followed(place):
    # The folders are read again at each instance: a grid of a search path
    # the host sets after the first instance is found, and not once the host
    # takes that path away, as by GDAL's own calls.
    (place / "host").mkdir()
    for name in ("a", "b", "c"):
        shutil.copy(os.path.join(DATA, NTF), place / "host" / f"{name}.gsb")
    done = subprocess.run([sys.executable, "-c", SEARCH_PATHS_LATER, str(place / "host"), DATA],
                          capture_output=True, text=True, timeout=120, cwd=place)
    assert done.returncode == 0, done.stderr[-2000:]
    rows = json.loads(done.stdout.splitlines()[-1])
    assert [ours == gdal for ours, gdal in rows] == [True] * 3, rows
    assert [isinstance(ours, list) for ours, _ in rows] == [False, True, False], rows


WITHOUT_SQLITE = """
import sys
sys.modules["sqlite3"] = None      # PROJ's database cannot be read for other names
from models.orbalt import ProjectionHelper
for text in ("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs", "+init=conus:1 +type=crs"):
    try:
        ProjectionHelper(text, 4326)
        print("made")
    except ImportError:
        print("ImportError")
"""


def test_init_files_are_refused_when_their_other_names_cannot_be_read(place, fifos):
    # PROJ retries an init file it does not find under the other name its
    # database gives it.  Without that table the file under the other name
    # would be judged as a grid and read by PROJ as PROJ text, unjudged; the
    # init value raises instead, while grids need no table.
    fifos.make(place / "block")
    write(place / GRID_NAME, "<1> +proj=longlat +ellps=WGS84 +nadgrids=./block +type=crs\n")
    done = subprocess.run([sys.executable, "-c", WITHOUT_SQLITE], capture_output=True, text=True,
                          timeout=60, cwd=place)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["made", "ImportError"]
    assert fifos.opened == []


# --- other names an auxiliary database gives ------------------------------------

AUXILIARY = CHILD_PATH + """
import json, sys
way, aux, text, gdal = json.loads(sys.argv[1])
from osgeo import osr
osr.UseExceptions()
from models.orbalt import ProjectionHelper
from osr_support import reference
if way == "osr.SetPROJAuxDbPaths":
    osr.SetPROJAuxDbPaths([aux])
try:
    if gdal:
        osr.CoordinateTransformation(reference(text), reference(4326)).TransformPoint(*%r)
    else:
        ProjectionHelper(text, 4326)
    outcome = ["made", ""]
except Exception as e:
    outcome = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
print(json.dumps(outcome), flush=True)
""" % (EUROPE,)


def auxiliary_database(path, old, new):
    """An auxiliary database of PROJ's layout holding one row of
    grid_alternatives: `new` the name PROJ tries for `old`."""
    import sqlite3
    with sqlite3.connect(f"file:{DATA}/proj.db?mode=ro", uri=True) as main:
        schema = main.execute("SELECT sql FROM sqlite_master WHERE name = 'grid_alternatives'").fetchone()[0]
    with sqlite3.connect(path) as aux:
        aux.execute(schema)
        aux.execute("INSERT INTO grid_alternatives (original_grid_name, proj_grid_name, old_proj_grid_name, "
                    "proj_grid_format, proj_method, inverse_direction) VALUES (?, ?, ?, 'NTv2', 'hgridshift', 0)",
                    (old, new, old))
    aux.close()
    return str(path)


@pytest.mark.parametrize("way", ["PROJ_AUX_DB", "osr.SetPROJAuxDbPaths"])
@pytest.mark.parametrize("culprit", ["FIFO", "URL"])
def test_init_files_under_other_names_of_auxiliary_databases_are_judged(place, fifos, listener, endpoint,
                                                                        way, culprit):
    # PROJ retries an init file it does not find under the other name any
    # of its databases gives, an auxiliary one added by the environment or
    # by the host after the import included, and reads the section of the
    # file it finds there.  GDAL's own calls open the FIFO or ask the host
    # that section names; the module refuses the text as it refuses the
    # file under its own name, and reaches nothing.
    url, env, seen = listener
    endpoint_url, asked = endpoint
    aux = auxiliary_database(place / "aux.db", "myinit", "realinit")
    (place / "uw").mkdir()
    if culprit == "FIFO":
        named = fifos.make(place / "pipe")
        env = dict(env, PROJ_USER_WRITABLE_DIRECTORY=str(place / "uw"))
    else:
        named = f"{url}/evil.tif"
        env = proj_network(env, endpoint_url, place / "uw")
    write(place / "uw" / "realinit", f"<s> +proj=longlat +ellps=GRS80 +nadgrids={named} +no_defs\n")
    if way == "PROJ_AUX_DB":
        env = dict(env, PROJ_AUX_DB=aux)

    def outcome(text, gdal):
        done = subprocess.run([sys.executable, "-c", AUXILIARY, json.dumps([way, aux, text, gdal])],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=60, cwd=place)
        assert done.returncode == 0, done.stderr[-2000:]
        return json.loads(done.stdout.splitlines()[-1])

    gdal = outcome("+init=myinit:s +type=crs", True)
    assert fifos.opened or any("GET /evil.tif " in line for line in seen), (gdal, fifos.opened, seen)
    del fifos.opened[:], seen[:]
    ours = {name: outcome(f"+init={name}:s +type=crs", False) for name in ("realinit", "myinit")}
    for kind, message in ours.values():
        assert kind == "refused" and message.startswith("Invalid [sourceProjection] parameter. "), ours
        assert named[-SHOWN // 2:] in message, ours
    assert ours["myinit"] == ours["realinit"]
    assert fifos.opened == [] and seen == [], (fifos.opened, seen)


# --- a file looked up again during one call ------------------------------------

SWAPPED = CHILD_PATH + """
import json, os, sys, time
from osgeo import gdal, osr
osr.UseExceptions()
from models.orbalt import ProjectionHelper
path, first, second, how = json.loads(sys.argv[1])
with open(path, "w") as f:
    f.write(first)
time.sleep(0.05)      # the change below falls on a later tick of the file system's clock
errors = []

def swap(kind, number, message):
    # GDAL reports PROJ's failure to read the file as a grid, between two
    # of PROJ's look-ups of it during the same call
    errors.append(message)
    if len(errors) > 1:
        return
    if how == "renamed over":
        with open(path + ".new", "w") as f:
            f.write(second)
        os.replace(path + ".new", path)
    else:
        with open(path, "r+") as f:
            f.write(second)

gdal.PushErrorHandler(swap)
try:
    ProjectionHelper("+init=b:s +nadgrids=@b,@b,@b +type=crs", 4326)
    outcome = ["made", ""]
except Exception as e:
    outcome = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
print(json.dumps([outcome, errors[:1]]), flush=True)
"""


@pytest.mark.parametrize("how", ["renamed over", "rewritten in place"])
def test_a_file_changed_during_the_call_is_judged_again(place, fifos, how):
    # PROJ looks the init file "b" up again for each grid of the list; the
    # file is judged once while it stays the same, and afresh once another
    # file stands at its path or it was written since, even at the same size.
    (place / "uw").mkdir()
    pipe = fifos.make(place / "pipe")
    first = "<s> +proj=longlat +ellps=GRS80 +no_defs\n"
    second = f"<s> +proj=longlat +ellps=GRS80 +nadgrids={pipe} +no_defs\n"
    first = first[:-1] + " " * (len(second) - len(first)) + "\n"
    done = subprocess.run([sys.executable, "-c", SWAPPED, json.dumps([str(place / "uw" / "b"), first, second, how])],
                          env=dict(os.environ, PROJ_USER_WRITABLE_DIRECTORY=str(place / "uw")),
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60, cwd=place)
    assert done.returncode == 0, done.stderr[-2000:]
    (kind, message), errors = json.loads(done.stdout.splitlines()[-1])
    assert errors and "'b'" in errors[0], errors
    assert kind == "refused" and message.startswith("Invalid [sourceProjection] parameter. "), message
    assert pipe in message
    assert fifos.opened == []
