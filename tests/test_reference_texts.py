"""Reference texts of ProjectionHelper: GDAL gets only what the module has
read itself.

Hostile texts in each place where GDAL or PROJ reads a file name or PROJ
text (the content of a file the text names, a CRS remark "PROJ CRS string:
...", a method "PROJ-based operation method: ...", a file parameter), each
run in a new interpreter whose standard input never delivers, as the
source, the target and both: refused with a short message that names the
culprit, without opening a FIFO or contacting a host the text names; GDAL
itself, given the same texts, does open and fetch what they name.  Then
the forms users pass read exactly as GDAL reads them: authority codes,
URNs, OGC URLs, PROJ strings (pyproj's, and the forms PROJ's own reader
takes: blanks after ',', DMS seconds with '"', lines of PROJ's old epsg
file, a trailing ';' or no-break space), WKT in six versions, PROJJSON,
ESRI WKT, compound codes, the texts of ProjectionHelper.definition and
.prj files by any path."""

import gzip
import itertools
import json
import os
import shutil
import tempfile
import threading
import warnings
import zipfile
from collections import namedtuple
from pathlib import Path

import pyproj
import pytest
from osgeo import gdal, osr
from pyproj.enums import WktVersion

from models.orbalt import ProjectionHelper
from osr_support import outcome, reference
from test_reference_guard import refusal
# The fixtures and builders of the earlier rounds of these checks.
from test_reprojection import (  # noqa: F401  (fixtures are used by name)
    GK99, LEGITIMATE, PLAIN_FORMS, bound_to_grid, endpoint, esri, listener, offline,
    proj_method, proj_network, projjson_geographic, run_each, shm, watched_fifos,
    wkt1_geographic, wkt1_projected, wkt2_geographic)

# A refusal is one or two lines, under this many characters.
MESSAGE_MAX = 300
# A culprit this short, of printable ASCII, stands verbatim in its message.
CULPRIT_MAX = 40
GRID = "+proj=longlat +ellps=WGS84 +nadgrids="


@pytest.fixture
def tmp_path():
    """A temporary folder with a short path, so that the names of the files in
    it are short enough to stand whole in a message."""
    path = tempfile.mkdtemp(prefix="ref-")
    yield Path(path)
    shutil.rmtree(path, ignore_errors=True)


# --- the shapes of the texts ---------------------------------------------------

BOUND = reference("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs").ExportToWkt(
    ["FORMAT=WKT2_2019"])
NTV2 = ('METHOD["NTv2",ID["EPSG",9615]],PARAMETERFILE["Latitude and longitude difference '
        'file","@null",ID["EPSG",8656]]')


def replaced(text, old, new):
    assert old in text, old
    return text.replace(old, new, 1)


def parameter_file(value, keyword="PARAMETERFILE"):
    """A WKT 2 reference bound to WGS 84 through the grid file `value`, written
    as it stands (its quotes included)."""
    return replaced(BOUND, 'PARAMETERFILE["Latitude and longitude difference file","@null"',
                    f'{keyword}["Latitude and longitude difference file",{value}')


def bound_method(name, keyword="METHOD"):
    """The same, through a transformation whose method is named `name`."""
    return replaced(BOUND, NTV2, f'{keyword}["{name}"]')


def bound_method_json(name):
    value = json.loads(bound_to_grid("@null", escaped=False))
    value["transformation"]["method"] = {"name": name}
    value["transformation"]["parameters"] = []
    return json.dumps(value)


def bound_source_remark(remark):
    """The same, its source CRS with the remark `remark`."""
    return replaced(BOUND, 'ID["EPSG",9122]]]]],TARGETCRS',
                    f'ID["EPSG",9122]]],REMARK["{remark}"]]],TARGETCRS')


def projected(method):
    """A WKT 2 projected reference whose conversion has the method `method`."""
    return ('PROJCRS["x",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID['
            '"WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",'
            f'0.0174532925199433]],CONVERSION["unknown",METHOD["{method}"]],CS[Cartesian,2],'
            'AXIS["easting",east,ORDER[1],LENGTHUNIT["metre",1]],'
            'AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]]]')


def projected_json(method):
    value = json.loads(reference("+proj=tmerc +lon_0=0 +datum=WGS84 +type=crs").ExportToPROJJSON())
    value["conversion"] = {"name": "unknown", "method": {"name": method}}
    return json.dumps(value)


UTM33 = reference(32633).ExportToWkt(["FORMAT=WKT2_2019"])
VERTICAL = ('VERTCRS["h",VDATUM["v"],CS[vertical,1],AXIS["gravity-related height (H)",up,'
            'LENGTHUNIT["metre",1]]{}]')


def compound_geoid(model):
    """A WKT 2 compound reference whose height has the geoid model `model`."""
    return (f'COMPOUNDCRS["c",{wkt2_geographic("")},'
            + VERTICAL.format(f',GEOIDMODEL["{model}"]') + "]")


def compound_geoid_json(model):
    value = json.loads(reference("EPSG:4326+5773").ExportToPROJJSON())
    value["components"][1]["geoid_model"] = {"name": model}
    return json.dumps(value)


def compound_grids(grids):
    """A WKT 1 compound reference whose vertical datum has PROJ4_GRIDS `grids`."""
    return (f'COMPD_CS["c",{wkt1_geographic()},VERT_CS["h",VERT_DATUM["v",2005,'
            f'EXTENSION["PROJ4_GRIDS","{grids}"]],UNIT["metre",1],AXIS["Up",UP]]]')


def geogtran(dataset):
    return ('GEOGTRAN["x",GEOGCS["GCS_North_American_1927",DATUM["D_North_American_1927",'
            'SPHEROID["Clarke_1866",6378206.4,294.9786982]],PRIMEM["Greenwich",0.0],'
            'UNIT["Degree",0.0174532925199433]],GEOGCS["GCS_North_American_1983",'
            'DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
            'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],METHOD["NTv2"],'
            f'PARAMETER["Dataset_{dataset}",0.0]]')


def remark(text):
    return wkt2_geographic(f',REMARK["{text}"]')


def json_escaped(text):
    """A JSON text with its ';' and '/' written as escapes."""
    return text.replace(";", "\\u003b").replace("/", "\\/")


def write(path, content):
    Path(path).write_text(content, encoding="utf-8")
    return str(path)


# --- hostile texts, by the place where GDAL or PROJ reads what they name -------

# A text; the culprits, any of which its refusal must name; and the other
# reference with which GDAL's own calls open or fetch what it names (None
# when they do not, the text being refused all the same).
Case = namedtuple("Case", "text culprits opens")


def file_contents(p, name):
    """Paths of files in p whose content names `name`, which GDAL reads and
    acts on: the content as GDAL reads it from a .prj, and the ways of
    naming such a file."""
    proj = write(f"{p}/proj.prj", f"{GRID}{name}")
    with gzip.open(f"{p}/proj.gz", "wt") as f:
        f.write(f"{GRID}{name}")
    with zipfile.ZipFile(f"{p}/proj.zip", "w") as z:
        z.writestr("a.prj", f"{GRID}{name}")
    os.symlink(proj, f"{p}/link.prj")
    files = {
        "PROJ string": proj,
        "PROJ string, +type=crs": write(f"{p}/crs.prj", f"{GRID}{name} +type=crs"),
        "PROJ string, ';' before the grid": write(f"{p}/semi.prj", f"{GRID};{name}"),
        "WKT 1, PROJ4 extension": write(
            f"{p}/ext.prj", wkt1_geographic(f',EXTENSION["PROJ4","{GRID}{name}"]')),
        "WKT 1 projected, PROJ4 extension": write(f"{p}/utm.prj", wkt1_projected(
            f',EXTENSION["PROJ4","+proj=utm +zone=33 +ellps=WGS84 +nadgrids={name}"]')),
        "WKT 1, PROJ4_GRIDS": write(
            f"{p}/grids.prj", wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","{name}"]')),
        "WKT 2, remark": write(f"{p}/remark.prj", remark(f"PROJ CRS string: {GRID}{name}")),
        "ESRI:: in the file": write(
            f"{p}/esri.prj", "ESRI::" + wkt1_geographic(f',EXTENSION["PROJ4","{GRID}{name}"]')),
        "blank lines first": write(f"{p}/blank.prj", "\n  \n" + wkt1_geographic(
            datum=f',EXTENSION["PROJ4_GRIDS","{name}"]')),
        "ESRI:: before the path": "ESRI::" + proj,
        "relative path": "proj.prj",
        "symbolic link": f"{p}/link.prj",
    }
    cases = {form: Case(text, (name,), 4979) for form, text in files.items()}
    # GDAL's virtual file systems lead to the same content; a refusal may
    # name the prefix instead.
    for form, text in (("/vsigzip/", f"/vsigzip/{p}/proj.gz"),
                       ("/vsizip/", f"/vsizip/{p}/proj.zip/a.prj"),
                       ("/vsisubfile/", f"/vsisubfile/0_{len(GRID + name)},{proj}")):
        cases[form] = Case(text, (name, form), 4979)
    return cases


def remarks(p, name):
    """Remarks from which PROJ takes the text after "PROJ CRS string: " (up to
    ". ") as the PROJ string of the CRS, with or without '+'."""
    text = f"PROJ CRS string: {GRID}{name}"
    return {
        "WKT 2, ';' before the grid": remark(f"PROJ CRS string: {GRID};{name}"),
        "WKT 2, without '+'": remark(f"PROJ CRS string: proj=longlat ellps=WGS84 nadgrids={name}"),
        "WKT 2, ';'-joined": remark(
            f"PROJ CRS string: +proj=longlat;+ellps=WGS84;+nadgrids={name}"),
        "WKT 2, after other text, ended by '. '": remark(f"Imported. {text}. More."),
        "WKT 2, printed quotes": wkt2_geographic(f",REMARK[\u201c{text}\u201d]"),
        "WKT 2, lower-case keyword, round brackets": wkt2_geographic(f',remark("{text}")'),
        "WKT 2, init file": remark(f"PROJ CRS string: +init={name}:x"),
        "WKT 2, projected": replaced(
            UTM33, 'ID["EPSG",32633]]', 'ID["EPSG",32633],REMARK["PROJ CRS string: '
            f'+proj=utm +zone=33 +ellps=WGS84 +nadgrids={name}"]]'),
        "WKT 2, source of a BOUNDCRS": bound_source_remark(text),
        "WKT 2, component of a COMPOUNDCRS":
            f'COMPOUNDCRS["c",{remark(text)},{VERTICAL.format("")}]',
        "PROJJSON, ';' before the grid": projjson_geographic(
            remarks=f"PROJ CRS string: {GRID};{name}"),
        "PROJJSON, without '+'": projjson_geographic(
            remarks=f"PROJ CRS string: proj=longlat ellps=WGS84 nadgrids={name}"),
        "PROJJSON, escapes": json_escaped(projjson_geographic(
            remarks=f"PROJ CRS string: {GRID};{name}")),
    }


def methods(p, name):
    """Methods named "PROJ-based operation method: " and PROJ text, in a
    transformation of a BOUNDCRS and in the conversion of a projected CRS;
    PROJ's older "PROJ " and PROJ text; and a geoid model "PROJ " and a
    grid, which PROJ reads as the name of a grid file."""
    based = "PROJ-based operation method: +proj=hgridshift +grids="
    return {
        "BOUNDCRS, ';' before the grid": bound_method(f"{based};{name}"),
        "BOUNDCRS": bound_method(f"{based}{name}"),
        "BOUNDCRS, lower-case keyword": bound_method(f"{based};{name}", keyword="method"),
        "BOUNDCRS, PROJJSON, ';' before the grid": bound_method_json(f"{based};{name}"),
        "BOUNDCRS, PROJJSON": bound_method_json(f"{based}{name}"),
        "conversion, ';' before the grid": projected(f"{based};{name}"),
        "conversion, PROJJSON": projected_json(f"{based}{name}"),
        "'PROJ ' method, ';' before the grid": proj_method(f"hgridshift grids=;{name}"),
        "geoid model": compound_geoid(f"PROJ {name}"),
        "geoid model, PROJJSON": compound_geoid_json(f"PROJ {name}"),
    }


def file_parameters(p, name):
    """Grid files PROJ writes into a pipeline as +grids=value, quoted only when
    the value holds a blank, and then tokenises again: PARAMETERFILE of WKT
    2, a parameter value of PROJJSON and PROJ4_GRIDS of WKT 1."""
    return {
        "PARAMETERFILE, ';' first": parameter_file(f'";{name}"'),
        "PARAMETERFILE, '#' after": parameter_file(f'"{name}#x"'),
        "PARAMETERFILE, tab first": parameter_file(f'"\t{name}"'),
        "PARAMETERFILE, not quoted": parameter_file(name),
        "PARAMETERFILE, doubled quotes": parameter_file(f'"""{name}"""'),
        "PARAMETERFILE, member of a list": parameter_file(f'"@null,{name}"'),
        "PARAMETERFILE, lower-case keyword": parameter_file(f'";{name}"', "parameterfile"),
        "PROJJSON, ';' first": bound_to_grid(f";{name}", escaped=False),
        "PROJJSON, '#' after": bound_to_grid(f"{name}#x", escaped=False),
        "PROJJSON, tab first": bound_to_grid(f"\t{name}", escaped=False),
        "PROJJSON, NUL after": bound_to_grid(f"{name}\0.tif", escaped=False),
        "PROJJSON, in quotes": bound_to_grid(f'"{name}"', escaped=False),
        "PROJJSON, escapes": json_escaped(bound_to_grid(f";{name}", escaped=False)),
        "PROJJSON, member of a list": bound_to_grid(f"@null,{name}", escaped=False),
        "PROJ4_GRIDS, ';' first": wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS",";{name}"]'),
        "PROJ4_GRIDS, '#' after": wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","{name}#x"]'),
        "PROJ4_GRIDS, tab first": wkt1_geographic(datum=f',EXTENSION["PROJ4_GRIDS","\t{name}"]'),
        "PROJ4_GRIDS, member of a list": wkt1_geographic(
            datum=f',EXTENSION["PROJ4_GRIDS","@null,{name}"]'),
        "PROJ4_GRIDS of a height, ';' first": compound_grids(f";{name}"),
    }


def gml(authority, code="1", datum_authority="EPSG"):
    """GML of a geographic reference as GDAL's GML reader takes it, its own
    identifier of the authority `authority` and the code `code`, its datum's
    of `datum_authority` (both as they stand in a URN, escaped for XML)."""
    return ('<gml:GeographicCRS xmlns:gml="http://www.opengis.net/gml"><gml:srsName>x</gml:srsName>'
            f'<gml:srsID><gml:name gml:codeSpace="urn:ogc:def:crs:{authority}::">{code}</gml:name>'
            '</gml:srsID><gml:usesEllipsoidalCS/><gml:usesGeodeticDatum><gml:GeodeticDatum>'
            '<gml:datumName>WGS</gml:datumName><gml:datumID><gml:name gml:codeSpace='
            f'"urn:ogc:def:datum:{datum_authority}::">6326</gml:name></gml:datumID>'
            '<gml:usesEllipsoid><gml:Ellipsoid><gml:ellipsoidName>WGS 84</gml:ellipsoidName>'
            '<gml:semiMajorAxis uom="m">6378137</gml:semiMajorAxis><gml:secondDefiningParameter>'
            '<gml:inverseFlattening uom="x">298.257223563</gml:inverseFlattening>'
            '</gml:secondDefiningParameter></gml:Ellipsoid></gml:usesEllipsoid></gml:GeodeticDatum>'
            '</gml:usesGeodeticDatum></gml:GeographicCRS>')


def own_readings(p, name):
    """Texts GDAL reads a second time with readers of its own, or whose init
    file PROJ reads line by line: the identifier of a reference, which GDAL
    hands its user-input reader as "authority:code" (a file name, "a:b" in
    the working directory p, unless the authority is one of PROJ's
    database); WKT holding CENTER_LONG, which GDAL reads again with its own
    node reader (it knows no printed quotes) and hands PROJ what that writes;
    GML, whose authority names GDAL writes unquoted into WKT; and init files
    whose lines end in a lone CR or hold a NUL."""
    quote = f'x&quot;,1],EXTENSION[&quot;PROJ4_GRIDS&quot;,&quot;{name}&quot;],AUTHORITY[&quot;y'
    printed = f'\u201cn,EXTENSION["PROJ4","{GRID}{name}"],z\u201d'
    datum = ('DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],'
             'UNIT["degree",0.0174532925199433]')
    init = f"<s> +proj=longlat +ellps=WGS84 +nadgrids={name}\n"
    lone_cr = write(f"{p}/cr.init", "<x> +proj=longlat\r" + init)
    with_nul = write(f"{p}/nul.init", init.replace(" +nadgrids", "\0x\n +nadgrids"))
    source_id = 'ID["EPSG",9122]]],ID["a","b"]]],TARGETCRS'
    return {
        "WKT 1 authority": (wkt1_geographic(',AUTHORITY["a","b"]'), ("a:b",)),
        "WKT 2 identifier": (wkt2_geographic(',ID["a","b"]'), ("a:b",)),
        "PROJJSON identifier": (projjson_geographic(id={"authority": "a", "code": "b"}), ("a:b",)),
        "BOUNDCRS, identifier of its source": (
            replaced(BOUND, 'ID["EPSG",9122]]]]],TARGETCRS', source_id), ("a:b",)),
        "CENTER_LONG, printed quotes": (
            f'GEOGCS[{printed},{datum},EXTENSION["CENTER_LONG","0"]]', (name,)),
        "CENTER_LONG in a printed name": (
            f"GEOGCS[{printed.replace('n,', 'CENTER_LONG,', 1)},{datum}]", (name,)),
        "GML, identifier naming a file": (
            write(f"{p}/own.xml", gml(f"{p}/a")), (f"{p}/a:1", "a:1")),
        "GML, quote in an authority": (
            write(f"{p}/quote.xml", gml("EPSG", "4326", quote)), ('urn:ogc:def:datum:x"',)),
        "init file, lone CR": (f"+init={lone_cr}:s", (name,)),
        "init file, NUL in a line": (f"+init={with_nul}:s", (name,)),
    }


def fifo_cases(p):
    """Every hostile text naming the FIFO p/pipe (or "my pipe" or the standard
    input), by class and form."""
    fifo = f"{p}/pipe"
    groups = {"file contents": file_contents(p, fifo)}
    for group, make in (("remarks", remarks), ("methods", methods),
                        ("file parameters", file_parameters)):
        groups[group] = {form: Case(text, (fifo,), 4979) for form, text in make(p, fifo).items()}
    groups["remarks"].update({
        "WKT 2, standard input after ';'": Case(
            remark(f"PROJ CRS string: {GRID};/dev/stdin"), ("/dev/stdin",), None),
        "WKT 2, standard input": Case(
            remark(f"PROJ CRS string: {GRID}/dev/stdin"), ("/dev/stdin",), None),
        "PROJJSON, quoted name with a blank": Case(projjson_geographic(
            remarks=f'PROJ CRS string: {GRID}"{p}/my pipe"'), (f"{p}/my pipe",), 4979),
    })
    groups["GDAL's own readings"] = {form: Case(text, culprits, 4979)
                                     for form, (text, culprits) in own_readings(p, fifo).items()}
    # GDAL 3.6 reads no GEOGTRAN as a reference; its grid is refused all the same.
    groups["file parameters"]["ESRI GEOGTRAN dataset"] = Case(
        geogtran(fifo), (fifo, "GEOGTRAN"), None)
    return groups


GROUPS = ["file contents", "remarks", "methods", "file parameters", "GDAL's own readings"]
# How each role is called: the arguments, and the parameter a refusal names.
ROLES = {"source": ("(text, 4979)", "sourceProjection"),
         "target": ("(4979, text)", "targetProjection"),
         "both": ("(text, text)", "sourceProjection")}

# Makes the instance and projects a point; prints the outcome as one line of
# JSON: "refused" (exactly the base exception) or the exception's type, and
# the message.
OUTCOME = """
    import json
    try:
        ProjectionHelper{args}.project({{"type": "Point", "coordinates": [10.0, 50.0]}})
        outcome = ["read", ""]
    except Exception as e:
        outcome = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
    print(json.dumps(outcome), flush=True)
"""


def not_refused(line, name, culprits):
    """Why the outcome `line` (of OUTCOME) is not a refusal for the parameter
    `name` in a message of a line or two that names one of `culprits`; None
    when it is."""
    assert all(len(c) <= CULPRIT_MAX and c.isascii() and c.isprintable() for c in culprits)
    kind, message = json.loads(line)
    if kind != "refused":
        return f"{kind}: {message[:200]!r}"
    if not message.startswith(f"Invalid [{name}] parameter."):
        return f"message {message[:200]!r}"
    if len(message) >= MESSAGE_MAX or message.count("\n") > 1:
        return f"message of {len(message)} characters: {message[:200]!r}..."
    if not any(c in message for c in culprits):
        return f"names none of {culprits}: {message!r}"
    return None


def refusals(env, cases, role, cwd):
    """Runs each case in the role in a new interpreter (all in one); returns
    what is wrong with each outcome that is not a refusal naming its culprit."""
    args, name = ROLES[role]
    lines = run_each(env, OUTCOME.format(args=args), [c.text for c in cases.values()],
                     timeout=60, cwd=cwd)
    why = {form: not_refused(line, name, case.culprits)
           for (form, case), line in zip(cases.items(), lines)}
    return {form: w for form, w in why.items() if w}


@pytest.mark.parametrize("role", list(ROLES))
@pytest.mark.parametrize("group", GROUPS)
def test_texts_naming_a_fifo_are_refused_before_anything_opens_it(watched_fifos, group, role):
    p, opened = watched_fifos
    cases = fifo_cases(p)[group]
    assert refusals(dict(os.environ), cases, role, p) == {}
    assert opened == []


# What ProjectionHelper(text, other) asks of GDAL, without any check.
GDAL_CALLS = """
    osr.UseExceptions()
    source = reference(text)
    esri = source.Clone()
    esri.MorphToESRI()
    esri.ExportToWkt()
    target = reference({other})
    if not source.IsSame(target):
        osr.CoordinateTransformation(source, target).TransformPoint(10.0, 50.0)
"""


@pytest.mark.parametrize("group", GROUPS)
def test_gdal_itself_opens_the_fifo_those_texts_name(watched_fifos, group):
    # The same calls without the module, one interpreter for each text (GDAL
    # keeps what it has read): each opens the FIFO, so each case above is a
    # way past any check that does not read the text as GDAL and PROJ do.
    p, opened = watched_fifos
    shut = []
    for form, case in fifo_cases(p)[group].items():
        if case.opens is None:
            continue
        del opened[:]
        run_each(dict(os.environ), GDAL_CALLS.format(other=case.opens), [case.text],
                 timeout=60, cwd=p)
        if not opened:
            shut.append(form)
    assert shut == []


def url_cases(u, p):
    """Texts naming a grid or init file at the listener u, in the same places,
    each its own path there: by form, the case (its culprit the URL as PROJ
    reads it) and whether GDAL's own calls ask the listener for that path
    (PROJ counts some grids that are not plain URLs as missing before it
    would fetch them, and does not get as far with some methods; refused
    all the same)."""
    rows = [
        ("file content", write(f"{p}/url.prj", f"{GRID}{u}/f1.tif"), "/f1.tif", True),
        ("file content, WKT 2 remark", write(
            f"{p}/url-remark.prj", remark(f"PROJ CRS string: {GRID}{u}/f2.tif")), "/f2.tif", True),
        ("remark, ';' before the grid", remark(
            f"PROJ CRS string: {GRID};{u}/r1.tif"), "/r1.tif", True),
        ("remark, without '+'", remark(
            f"PROJ CRS string: proj=longlat ellps=WGS84 nadgrids={u}/r2.tif"), "/r2.tif", True),
        ("remark, init file", remark(f"PROJ CRS string: +init={u}/r3:x"), "/r3", True),
        ("remarks, PROJJSON", projjson_geographic(
            remarks=f"PROJ CRS string: {GRID}{u}/r4.tif"), "/r4.tif", True),
        ("method, BOUNDCRS", bound_method(
            f"PROJ-based operation method: +proj=hgridshift +grids={u}/m1.tif"), "/m1.tif", False),
        ("method, BOUNDCRS, PROJJSON, ';' before the grid", bound_method_json(
            f"PROJ-based operation method: +proj=hgridshift +grids=;{u}/m2.tif"), "/m2.tif", False),
        ("method, conversion, ';' before the grid", projected(
            f"PROJ-based operation method: +proj=hgridshift +grids=;{u}/m3.tif"), "/m3.tif", True),
        ("geoid model", compound_geoid(f"PROJ {u}/m4.tif"), "/m4.tif", True),
        ("PARAMETERFILE, ';' first", parameter_file(f'";{u}/p1.tif"'), "/p1.tif", False),
        ("PARAMETERFILE, '#' after", parameter_file(f'"{u}/p2.tif#x"'), "/p2.tif", True),
        ("PROJJSON value, tab first", bound_to_grid(f"\t{u}/p3.tif", escaped=False),
         "/p3.tif", False),
        ("PROJJSON value, NUL after", bound_to_grid(f"{u}/p4.tif\0x", escaped=False),
         "/p4.tif", False),
        ("PROJJSON value, '#' after", bound_to_grid(f"{u}/p6.tif#x", escaped=False),
         "/p6.tif", True),
        ("PROJ4_GRIDS, ';' first", wkt1_geographic(
            datum=f',EXTENSION["PROJ4_GRIDS",";{u}/p5.tif"]'), "/p5.tif", False),
        ("PROJ4_GRIDS, '#' after", wkt1_geographic(
            datum=f',EXTENSION["PROJ4_GRIDS","{u}/p7.tif#x"]'), "/p7.tif", False),
        ("epsg-file line", f"<4326> {GRID}{u}/e1.tif <>", "/e1.tif", True),
        ("PROJ string, ';' after", f"{GRID}{u}/s1.tif;", "/s1.tif", True),
    ]
    # GDAL's own second readings and init files read line by line, each
    # written in a folder of its own
    for form, path in (("CENTER_LONG, printed quotes", "/o1.tif"), ("init file, lone CR", "/o2.tif"),
                       ("init file, NUL in a line", "/o3.tif")):
        folder = p / path[1:3]
        folder.mkdir()
        rows.append((form, own_readings(folder, u + path)[form][0], path, True))
    return {form: (Case(text, (u + path,), 4979 if fetched else None), path)
            for form, text, path, fetched in rows}


@pytest.mark.parametrize("role", list(ROLES))
def test_grid_urls_in_those_places_are_never_fetched(listener, endpoint, tmp_path, role):
    # PROJ's networking on, its endpoint a second listener: the endpoint may
    # be asked for PROJ's own grids, the host a text names never.
    url, env, seen = listener
    env = proj_network(env, endpoint[0], tmp_path)
    cases = {form: case for form, (case, _) in url_cases(url, tmp_path).items()}
    assert refusals(env, cases, role, tmp_path) == {}
    assert seen == []


def test_gdal_itself_fetches_those_grids(listener, endpoint, tmp_path):
    url, env, seen = listener
    env = proj_network(env, endpoint[0], tmp_path)
    missed = []
    for form, (case, path) in url_cases(url, tmp_path).items():
        if case.opens is None:
            continue
        del seen[:]
        run_each(env, GDAL_CALLS.format(other=case.opens), [case.text], timeout=60, cwd=tmp_path)
        if not any(f"GET {path} " in line for line in seen):
            missed.append(form)
    assert missed == [], missed


def test_a_name_swapped_between_a_file_and_a_fifo_never_blocks(tmp_path):
    # The name is judged on what was opened, not looked up before: while a
    # thread turns it from a link to a .prj into a link to a FIFO without a
    # writer and back, each call reads the .prj or refuses the FIFO.
    real = write(tmp_path / "real.prj", GK99)
    os.mkfifo(tmp_path / "fifo")
    name = str(tmp_path / "ref.prj")
    os.symlink(real, name)
    stop = threading.Event()

    def swap():
        for k in itertools.count():
            if stop.is_set():
                return
            spare = f"{name}.{k % 2}"
            os.symlink(real if k % 2 else str(tmp_path / "fifo"), spare)
            os.replace(spare, name)

    swapping = threading.Thread(target=swap, daemon=True)
    swapping.start()
    calls = 300
    try:
        lines = run_each(dict(os.environ), OUTCOME.format(args="(text, 4326)"), [name] * calls,
                         timeout=120)
    finally:
        stop.set()
        swapping.join()
    kinds = set()
    for line in lines:
        why = not_refused(line, "sourceProjection", (name,))
        kinds.add("read" if json.loads(line)[0] == "read" else why or "refused")
    assert kinds <= {"read", "refused"}, kinds
    assert len(lines) == calls


def test_a_file_beyond_the_size_limit_is_refused_unread(tmp_path):
    # A sparse file of 1 GB that starts with a reference: refused by its size
    # at once, not read (GDAL reads at most 100,000 bytes of a file).
    big = tmp_path / "big.prj"
    with open(big, "w") as f:
        f.write(GK99)
        f.truncate(1 << 30)
    lines = run_each(dict(os.environ), OUTCOME.format(args="(text, 4326)"), [str(big)], timeout=60)
    assert not_refused(lines[0], "sourceProjection", (str(big),)) is None


def test_files_naming_files_end(watched_fifos):
    # A .prj whose content is its own path, or the path of a FIFO: GDAL reads
    # neither as a reference; either is refused or left to GDAL's error,
    # without a second file being followed for ever or the FIFO opened.
    p, opened = watched_fifos
    itself = f"{p}/self.prj"
    write(itself, itself)
    other = write(f"{p}/other.prj", f"{p}/pipe")
    lines = run_each(dict(os.environ), OUTCOME.format(args="(text, 4326)"), [itself, other],
                     timeout=60)
    for line, culprits in zip(lines, [(itself,), (f"{p}/pipe", other)]):
        kind, message = json.loads(line)
        assert kind == "RuntimeError" or \
            not_refused(line, "sourceProjection", culprits) is None, line
    assert opened == []


# --- refusals name what they refuse --------------------------------------------

@pytest.mark.parametrize("text, culprits", [
    # keywords that no reader of this module knows
    (wkt1_geographic(',ORBALT_UNKNOWN["x"]'), ("ORBALT_UNKNOWN",)),
    (wkt2_geographic(',ORBALT_UNKNOWN["x",1]'), ("ORBALT_UNKNOWN",)),
    # file names that are not plain names, naming no file
    (parameter_file('"a b.tif"'), ("a b.tif",)),
    (bound_to_grid("x=y.tif", escaped=False), ("x=y.tif",)),
    (wkt1_geographic(datum=',EXTENSION["PROJ4_GRIDS","a+b.tif"]'), ("a+b.tif",)),
    # an identifier GDAL would read as a reference of its own
    (wkt1_geographic(',AUTHORITY["My Org","1"]'), ("My Org",)),
    # a directory, a file of the kernel's own
    ("/tmp", ("/tmp",)), ("/proc/self/status", ("/proc/self/status",)),
])
@pytest.mark.parametrize("name", ["sourceProjection", "targetProjection"])
def test_refusals_name_the_culprit_in_a_line_or_two(text, culprits, name):
    message = refusal(text, name)
    assert not_refused(json.dumps(["refused", message]), name, culprits) is None


def test_urls_are_refused_by_name(offline):
    url, seen = offline
    for text, culprit in ((f"{url}/x.prj", f"{url}/x.prj"),
                          (f"/vsicurl/{url}/y.prj", f"{url}/y.prj"),
                          (f"{GRID}{url}/z.tif", f"{url}/z.tif")):
        message = refusal(text, "targetProjection")
        assert not_refused(json.dumps(["refused", message]), "targetProjection", (culprit,)) is None
    assert seen == []


# --- forms that keep reading as GDAL reads them -------------------------------

def point_of(text):
    """A longitude and latitude inside the area of use of the reference, or
    (10, 50) when it has none."""
    area = reference(text).GetAreaOfUse()
    if area is None:
        return [10.0, 50.0]
    return [(area.west_lon_degree + area.east_lon_degree) / 2,
            (area.south_lat_degree + area.north_lat_degree) / 2]


def gdal_point(source, target, xy):
    transformation = osr.CoordinateTransformation(reference(source), reference(target))
    return list(transformation.TransformPoint(*xy)[:2])


def assert_reads_as_gdal(text):
    """ProjectionHelper(text, ...) gives GDAL's own ESRI text of the reference,
    as the source and as the target, and GDAL's own points both ways."""
    want = esri(text)               # GDAL reads it: the table holds only such texts
    assert ProjectionHelper(text, 3857).sourceProjection == want
    assert ProjectionHelper(4326, text).targetProjection == want
    lonlat = point_of(text)
    forward = outcome(lambda: gdal_point(4326, text, lonlat))
    point = {"type": "Point", "coordinates": lonlat}
    assert outcome(lambda: ProjectionHelper(4326, text).project(point)["coordinates"]) == forward
    if isinstance(forward, list):
        back = {"type": "Point", "coordinates": forward}
        assert outcome(lambda: ProjectionHelper(text, 4326).project(back)["coordinates"]) == \
            outcome(lambda: gdal_point(text, 4326, forward))


def pyproj_texts():
    """What pyproj writes: PROJ strings, WKT in six versions, PROJJSON."""
    texts = {}
    # 6350: later PROJ writes the anchor epoch of its datum (ANCHOREPOCH,
    # anchor_epoch), which GDAL 3.6 passes over
    for code in (4326, 4490, 32650, 3857, 2154, 27700, 4230, 26918, 2263, 4547, 9057, 6350):
        crs = pyproj.CRS.from_epsg(code)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")          # what a PROJ string leaves out
            texts[f"pyproj {code} PROJ"] = crs.to_proj4()
        for version in (WktVersion.WKT1_GDAL, WktVersion.WKT1_ESRI, WktVersion.WKT2_2015,
                        WktVersion.WKT2_2015_SIMPLIFIED, WktVersion.WKT2_2019,
                        WktVersion.WKT2_2019_SIMPLIFIED):
            texts[f"pyproj {code} {version.name}"] = crs.to_wkt(version)
        texts[f"pyproj {code} PROJJSON"] = crs.to_json()
    texts["pyproj 4326+5773 WKT2_2019"] = pyproj.CRS("EPSG:4326+5773").to_wkt()
    texts["pyproj 4326+5773 PROJJSON"] = pyproj.CRS("EPSG:4326+5773").to_json(pretty=True)
    return texts


def gdal_texts():
    """What GDAL writes: WKT in each of its formats, PROJJSON, ESRI WKT and
    PROJ strings, of projected, geographic, bound and compound references."""
    texts = {}
    for code in (4326, 32650, 4230, "EPSG:4326+5773", "+proj=longlat +ellps=WGS84 +nadgrids=@null"
                 " +type=crs", "+proj=tmerc +lon_0=99 +ellps=GRS80 +towgs84=1,2,3 +type=crs"):
        for form in ("WKT1", "WKT1_SIMPLE", "WKT2_2015", "WKT2_2018", "WKT2"):
            texts[f"GDAL {code} {form}"] = reference(code).ExportToWkt([f"FORMAT={form}"])
        texts[f"GDAL {code} PROJJSON"] = reference(code).ExportToPROJJSON()
        texts[f"GDAL {code} ESRI"] = esri(code)
        texts[f"GDAL {code} PROJ"] = reference(code).ExportToProj4()
    texts["GDAL 32650 pretty WKT"] = reference(32650).ExportToPrettyWkt()
    return texts


DEFINITIONS = {f"definition {name} {crs}": ProjectionHelper.definition(name, crs, *args)
               for name, args in (("GaussKruger", (117,)), ("Lambert", ()), ("Albers", (110.5,)),
                                  ("WebMercator", ()))
               for crs in (1954, 1980, 1984, 2000)}

CODES = {
    "EPSG:4326": "EPSG:4326", "EPSG:32650": "EPSG:32650", "epsg:3857": "epsg:3857",
    "EPSG:4490": "EPSG:4490", "EPSG:2056": "EPSG:2056", "EPSG:27700": "EPSG:27700",
    "ESRI:102100": "ESRI:102100", "IGNF:LAMB93": "IGNF:LAMB93", "OGC:CRS84": "OGC:CRS84",
    "WGS84": "WGS84", "NAD83": "NAD83", "NAD27": "NAD27", "WGS72": "WGS72",
    "urn 4326": "urn:ogc:def:crs:EPSG::4326", "urn 32650": "urn:ogc:def:crs:EPSG:9.8:32650",
    "urn CRS84": "urn:ogc:def:crs:OGC:1.3:CRS84",
    "OGC URL": "http://www.opengis.net/def/crs/EPSG/0/4326",
    "OGC URL https": "https://www.opengis.net/def/crs/EPSG/0/32650",
    "OGC URL, no www": "http://opengis.net/def/crs/EPSG/0/3857",
    # compound codes
    "EPSG:4326+5773": "EPSG:4326+5773", "EPSG:32650+5773": "EPSG:32650+5773",
    "EPSG:7405": "EPSG:7405",
    "urn compound": "urn:ogc:def:crs,crs:EPSG::4326,crs:EPSG::5773",
    "OGC URL compound": "http://www.opengis.net/def/crs-compound?1=http://www.opengis.net/def/crs/"
                        "EPSG/0/4326&2=http://www.opengis.net/def/crs/EPSG/0/5773",
}

# PROJ strings in the forms PROJ's own reader takes, which GDAL reads.
PROJ_FORMS = {
    "towgs84 with blanks after ','": "+proj=longlat +ellps=intl +towgs84=-110, 150, 30",
    "towgs84 with blanks around ','": "+proj=longlat +ellps=intl +towgs84=-110 , 150 ,30 +no_defs",
    "blanks around '='": "+proj=utm +zone = 50 +datum=WGS84",
    "DMS with seconds": "+proj=tmerc +lon_0=117d30'30\"E +ellps=GRS80",
    "DMS with decimal seconds": "+proj=tmerc +lat_0=22d30'N +lon_0=117d30'30.5\"E +ellps=GRS80",
    "epsg-file line": "<4326> +proj=longlat +datum=WGS84 +no_defs <>",
    "epsg-file line, projected": "<32650> +proj=utm +zone=50 +datum=WGS84 +units=m +no_defs  <>",
    "trailing ';'": "+proj=longlat +datum=WGS84 +no_defs;",
    "trailing ' ;'": "+proj=longlat +datum=WGS84 +no_defs ;",
    "';' between tokens": "+proj=longlat;+datum=WGS84;+no_defs",
    "trailing ';' after +type=crs": "+proj=longlat +datum=WGS84 +no_defs +type=crs;",
    "trailing no-break space": "+proj=longlat +datum=WGS84 +no_defs\u00a0",
    "+wktext": "+proj=utm +zone=50 +datum=WGS84 +units=m +no_defs +wktext",
}

# PROJJSON whose names and remarks hold PROJ-like text: PROJJSON all the same.
PROJJSON_FORMS = {
    "name with +init=": projjson_geographic(name="WGS 84 +init=epsg:4326"),
    "remarks with +init=": projjson_geographic(
        remarks="Converted from +init=epsg:4326 +proj=longlat"),
    "remarks with a PROJ CRS string": projjson_geographic(
        remarks="PROJ CRS string: +proj=longlat +datum=WGS84 +no_defs"),
    "WKT 2 remark with a PROJ CRS string": remark("PROJ CRS string: +proj=longlat +datum=WGS84"),
}


def axis_ranges():
    """A geographic reference whose axes have ranges, as later PROJ writes it
    (AXISMINVALUE, AXISMAXVALUE, RANGEMEANING; minimum_value ...)."""
    axes = [{"name": "Latitude", "abbreviation": "lat", "direction": "north", "unit": "degree",
             "minimum_value": -90, "maximum_value": 90},
            {"name": "Longitude", "abbreviation": "lon", "direction": "east", "unit": "degree",
             "minimum_value": -180, "maximum_value": 180, "range_meaning": "wraparound"}]
    value = json.loads(projjson_geographic())
    value["coordinate_system"]["axis"] = axes
    crs = pyproj.CRS.from_json_dict(value)
    return {"axis ranges, WKT 2": crs.to_wkt(), "axis ranges, PROJJSON": crs.to_json()}


# WKT holding CENTER_LONG, which GDAL reads a second time with its own reader.
CENTER_LONG = {
    "WKT 1, CENTER_LONG": wkt1_geographic(',EXTENSION["CENTER_LONG","180"]'),
    "WKT 1, CENTER_LONG and a quote": wkt1_geographic(
        ',EXTENSION["CENTER_LONG","-90"]').replace('"WGS 84"', '"WGS ""84"""', 1),
}


def round_trips():
    """ESRI texts written by ProjectionHelper, read back."""
    return {f"written by ProjectionHelper, {code}": ProjectionHelper(4326, code).targetProjection
            for code in (32650, 3857, 2056, GK99)}


def gdal_reads(text):
    try:
        esri(text)
    except Exception:
        return False
    return True


def other_tests_forms():
    """The forms of the other projection tests that GDAL reads (their URLs on
    a host nobody asks; the .prj rows are below)."""
    forms = {f"tests: {k}": v for k, v in LEGITIMATE.items() if "{prj}" not in v}
    forms.update({f"tests: plain form {k}": text for k, text in enumerate(PLAIN_FORMS)
                  if gdal_reads(text)})
    return forms


KEEP = {**CODES, **PROJ_FORMS, **PROJJSON_FORMS, **pyproj_texts(), **axis_ranges(), **CENTER_LONG,
        **gdal_texts(), **DEFINITIONS, **round_trips(), **other_tests_forms()}


@pytest.mark.parametrize("text", KEEP.values(), ids=KEEP.keys())
def test_legitimate_forms_read_as_gdal_reads_them(offline, text):
    url, seen = offline
    assert_reads_as_gdal(text.replace("{U}", url))
    assert seen == []


# Ten .prj files: two as data sets carry them (a shapefile's WGS 84 and a
# State Plane in US feet, as ESRI writes them), and eight ESRI WKT 1 texts
# of common codes, as ESRI writes them.
SHAPEFILE_WGS84 = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
                   '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
STATE_PLANE_FEET = (
    'PROJCS["NAD_1983_StatePlane_California_III_FIPS_0403_Feet",GEOGCS["GCS_North_American_1983",'
    'DATUM["D_North_American_1983",SPHEROID["GRS_1980",6378137.0,298.257222101]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],'
    'PROJECTION["Lambert_Conformal_Conic"],PARAMETER["False_Easting",6561666.666666666],'
    'PARAMETER["False_Northing",1640416.666666667],PARAMETER["Central_Meridian",-120.5],'
    'PARAMETER["Standard_Parallel_1",37.06666666666667],'
    'PARAMETER["Standard_Parallel_2",38.43333333333333],PARAMETER["Latitude_Of_Origin",36.5],'
    'UNIT["Foot_US",0.3048006096012192]]')
PRJ_FILES = {"shapefile WGS 84": SHAPEFILE_WGS84, "State Plane feet": STATE_PLANE_FEET,
             **{f"ESRI {code}": pyproj.CRS.from_epsg(code).to_wkt(WktVersion.WKT1_ESRI)
                for code in (4326, 3857, 32650, 4490, 27700, 4269, 26918, 2056)}}


@pytest.mark.parametrize("content", PRJ_FILES.values(), ids=PRJ_FILES.keys())
def test_prj_files_read_as_gdal_reads_their_paths(tmp_path, content):
    # GDAL reads the content of each exactly as it reads the path, with or
    # without ESRI::; the module, given the path, gives what GDAL gives.
    path = write(tmp_path / "data.prj", content)
    for text in (path, "ESRI::" + path):
        assert esri(text) == esri(content)
        assert_reads_as_gdal(text)


def test_prj_files_by_any_path(tmp_path, monkeypatch, shm):
    # Relative, absolute, through a link and under /dev/shm, each as GDAL
    # reads that path from the same working directory.
    shm, _ = shm
    (tmp_path / "sub").mkdir()
    write(tmp_path / "gk.prj", GK99)
    write(tmp_path / "esri.prj", esri(32650))
    os.symlink(tmp_path / "gk.prj", tmp_path / "sub" / "link.prj")
    write(os.path.join(shm, "shm.prj"), STATE_PLANE_FEET)
    monkeypatch.chdir(tmp_path)
    for text in ("gk.prj", "./gk.prj", "sub/../gk.prj", str(tmp_path / "gk.prj"), "esri.prj",
                 "ESRI::esri.prj", "sub/link.prj", str(tmp_path / "sub" / "link.prj"),
                 os.path.join(shm, "shm.prj"), "ESRI::" + os.path.join(shm, "shm.prj")):
        assert_reads_as_gdal(text)


# --- what GDAL and PROJ pass over ---------------------------------------------

class Handed(Exception):
    pass


class RecordingOsr:
    """Stands in for the module's osr: the first reader of a reference raises
    Handed with the reader's name and the text it is given."""

    def UseExceptions(self):
        pass

    def SpatialReference(self):
        class Reference:
            def __getattr__(self, reader):
                def read(text):
                    raise Handed(reader, text)
                return read
        return Reference()


def handed(text):
    """The reader and the text GDAL would be handed for `text` as the source."""
    import models.orbalt as module
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(module, "osr", RecordingOsr())
        with pytest.raises(Handed) as info:
            ProjectionHelper(text, 4326)
    return info.value.args


ESRI_COMPOUND = esri(32650) + (',VERTCS["EGM96_Geoid",VDATUM["EGM96_Geoid"],'
                               'PARAMETER["Vertical_Shift",0.0],PARAMETER["Direction",1.0],'
                               'UNIT["Meter",1.0]]')
# WKT of each kind, and what may follow it in a text or a .prj file: GDAL
# hands PROJ the whole text, and PROJ reads the WKT (and ESRI's ",VERTCS")
# and passes over the rest.
TAILED = {"WKT 1": reference(4326).ExportToWkt(), "ESRI WKT": esri(32650), "WKT 2": UTM33,
          "ESRI compound": ESRI_COMPOUND, "definition()": GK99}
TAILS = {"';'": ";", "' ;\\n'": " ;\n", "','": ",", "']'": "]", "' extra'": " extra",
         "DOS end of file": "\x1a", "CR LF and end of file": "\r\n\x1a", "unclosed quote": ' "',
         "unknown keyword": ' ORBALT_UNKNOWN["x"]', "PROJ text of a grid URL":
         ',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids={U}/tail.tif"]',
         "second copy": None}


def tailed(text, tail):
    return text + ("\n" + text if tail is None else tail)


@pytest.mark.parametrize("tail", TAILS.values(), ids=TAILS.keys())
@pytest.mark.parametrize("text", TAILED.values(), ids=TAILED.keys())
def test_what_follows_the_wkt_reads_as_gdal_reads_it(offline, text, tail):
    url, seen = offline
    assert_reads_as_gdal(tailed(text, tail).replace("{U}", url))
    assert seen == []


def test_nothing_after_the_wkt_reaches_gdal():
    # GDAL is handed the WKT alone, as it is handed the WKT without a tail,
    # in the text and in a file's content.
    for text in TAILED.values():
        alone = handed(text)
        assert alone[0] == "SetFromUserInput"
        for tail in TAILS.values():
            assert handed(tailed(text, tail)) == alone


@pytest.mark.parametrize("tail", [";\n", "\x1a", "\r\n\x1a", None],
                         ids=["';' and a line feed", "DOS end of file", "CR LF and end of file",
                              "second copy"])
@pytest.mark.parametrize("content", PRJ_FILES.values(), ids=PRJ_FILES.keys())
def test_prj_files_with_a_tail_read_as_gdal_reads_them(tmp_path, content, tail):
    path = write(tmp_path / "data.prj", tailed(content, tail))
    assert_reads_as_gdal(path)


def test_a_tail_naming_a_fifo_or_a_host_is_never_acted_on(watched_fifos, listener, tmp_path):
    # Each in a new interpreter, as the source and the target: read as GDAL
    # reads it, nothing opened or fetched; GDAL's own calls pass over the
    # same tails.
    p, opened = watched_fifos
    url, env, seen = listener
    tails = [f',EXTENSION["PROJ4","{GRID}{p}/pipe"]', f' EXTENSION["PROJ4_GRIDS","{p}/pipe"]',
             f',GEOGCS["x",DATUM["y",SPHEROID["z",1,0],EXTENSION["PROJ4_GRIDS","{url}/g.tif"]]]',
             f'\n{remark(f"PROJ CRS string: proj=longlat ellps=WGS84 nadgrids={url}/r.tif")}']
    texts = [TAILED["WKT 1"] + tail for tail in tails]
    texts += [write(tmp_path / f"t{k}.prj", text) for k, text in enumerate(texts)]
    for role in ("source", "target"):
        lines = run_each(env, OUTCOME.format(args=ROLES[role][0]), texts, timeout=60, cwd=p)
        assert [json.loads(line)[0] for line in lines] == ["read"] * len(texts), lines
    run_each(env, GDAL_CALLS.format(other=4979), texts, timeout=60, cwd=p)
    assert opened == [] and seen == []


KROVAK = ('PROJCS["S-JTSK / Krovak",GEOGCS["S-JTSK",DATUM["System_of_the_Unified_Trigonometrical_'
          'Cadastral_Network",SPHEROID["Bessel 1841",6377397.155,299.1528128]],PRIMEM["Greenwich",0],'
          'UNIT["degree",0.0174532925199433]],PROJECTION["Krovak"],PARAMETER["latitude_of_center",'
          '49.5],PARAMETER["longitude_of_center",24.8333333333333],PARAMETER["azimuth",'
          '30.2881397527778],PARAMETER["pseudo_standard_parallel_1",78.5],PARAMETER["scale_factor",'
          '0.9999],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]]')


@pytest.mark.parametrize("text, tail", [
    # WKT 1 without AXIS or AUTHORITY PROJ reads as ESRI's; with them
    # anywhere in the text, as GDAL's
    (KROVAK, " AXIS["), (KROVAK, ' AUTHORITY["EPSG","5513"]'),
    # "X_Scale" makes PROJ read ESRI's names strictly
    (esri(32650), ' PARAMETER["X_Scale",1]'),
    # "CENTER_LONG" makes GDAL read the text again with a reader of its own
    (TAILED["WKT 1"], ' EXTENSION["CENTER_LONG","0"]'),
])
@pytest.mark.parametrize("name", ["sourceProjection", "targetProjection"])
def test_a_tail_that_changes_the_reading_of_the_wkt_is_refused(tmp_path, text, tail, name):
    for given in (text + tail, write(tmp_path / "t.prj", text + tail)):
        message = refusal(given, name)
        assert not_refused(json.dumps(["refused", message]), name, (tail,)) is None


def test_the_wkt_reads_otherwise_with_such_a_tail():
    # Why such a tail cannot be left out: GDAL's points differ with it.
    xy = (-700000.0, -1100000.0)
    assert gdal_point(KROVAK, 4326, xy) != gdal_point(KROVAK + " AXIS[", 4326, xy)


def test_a_prj_whose_tail_holds_proj_text_is_refused(tmp_path):
    # GDAL hands a file holding "+proj" whole to PROJ's reader of any text,
    # which reads it without PROJ's database for that word: a text that
    # cannot be written without it is refused.
    path = write(tmp_path / "t.prj", TAILED["WKT 1"] + "\n+proj=longlat +datum=WGS84\n")
    assert refused_message(refusal(path))


def refused_message(message):
    return message.startswith("Invalid [sourceProjection] parameter. ") and len(message) < MESSAGE_MAX


# PROJJSON keys PROJ's reader passes over, at every level, and their
# values: ones that would be refused were they read (a name with a blank, a
# URL, PROJ text naming a FIFO, an identifier GDAL would read).
PASSED_OVER = {
    "title": "x",
    "is_deprecated": False,
    "orbalt_note": {"value": "a b.tif", "remarks": f"PROJ CRS string: {GRID}/dev/stdin",
                    "id": {"authority": "a b", "code": "http://x/y"}, "name": "{U}/n.tif"},
}


def with_passed_over(value, top=True):
    """`value` (PROJJSON read) with the keys of PASSED_OVER in each object."""
    if isinstance(value, list):
        return [with_passed_over(v, False) for v in value]
    if not isinstance(value, dict):
        return value
    out = {k: with_passed_over(v, False) for k, v in value.items()}
    out.update(PASSED_OVER if not top else {**PASSED_OVER, "$schema": "x"})
    return out


def without_passed_over(value):
    if isinstance(value, list):
        return [without_passed_over(v) for v in value]
    if not isinstance(value, dict):
        return value
    return {k: without_passed_over(v) for k, v in value.items()
            if k not in PASSED_OVER and k != "$schema"}


PROJJSON_PASSED_OVER = {
    f"{code}": json.dumps(with_passed_over(json.loads(reference(code).ExportToPROJJSON())))
    for code in (4326, 32650, "EPSG:4326+5773", "+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs")
}


@pytest.mark.parametrize("text", PROJJSON_PASSED_OVER.values(), ids=PROJJSON_PASSED_OVER.keys())
def test_projjson_keys_proj_passes_over_are_left_out(offline, text):
    url, seen = offline
    text = text.replace("{U}", url)
    assert_reads_as_gdal(text)
    assert seen == []
    reader, written = handed(text)
    assert reader == "SetFromUserInput"
    assert json.loads(written) == without_passed_over(json.loads(text))


@pytest.mark.parametrize("value", [float("nan"), float("inf"), 10 ** 400, "\udc00", {"\udc00": 1},
                                   [{"x": -float("inf")}]],
                         ids=["NaN", "Infinity", "integer beyond a double", "lone surrogate",
                              "lone surrogate in a key", "nested"])
def test_keys_passed_over_hold_nothing_projs_reader_refuses(value):
    # Left out, such a value would let PROJ read a text its JSON reader
    # refuses: the text is refused, as GDAL's reader refuses it.
    text = projjson_geographic(title=value)
    with pytest.raises(RuntimeError):
        esri(text)
    assert refused_message(refusal(text))


def test_keys_passed_over_that_gdal_reads_are_refused():
    # GDAL reads PROJJSON holding "datum_ensemble" anywhere through a JSON
    # reader of its own first: a text where only a key PROJ passes over
    # holds it would be read otherwise once that key is left out.
    for extra in ({"datum_ensemble_x": {"name": "x"}}, {"title": "datum_ensemble"}):
        assert refused_message(refusal(projjson_geographic(**extra)))


# --- GML ------------------------------------------------------------------------

# GDAL's point of EPSG:3857 (12958000, 4852000) in EPSG:4326.
BEIJING = [116.40369451620758, 39.903988890897]


def xml_file(path, gml, encoding):
    """`gml` under an XML declaration of `encoding`, written in it; in UTF-8
    without a declaration when `encoding` is None."""
    if encoding is not None:
        gml = f'<?xml version="1.0" encoding="{encoding}"?>\n{gml}'
    Path(path).write_bytes(gml.encode(encoding or "utf-8"))
    return str(path)


def accented_tmerc():
    """GDAL's GML of a transverse Mercator whose every name is accented, in
    the characters Latin-1 and windows-1252 share."""
    srs = reference("+proj=tmerc +lon_0=99 +k=0.9996 +x_0=500000 +ellps=GRS80 +type=crs")
    srs.SetProjCS("R\xe9seau caf\xe9 \xb0")
    srs.SetGeogCS("G\xe9o", "D\xe9tum \xe7a", "Ellipso\xefde", 6378137, 298.257222101,
                  "M\xe9ridien", 0)
    return srs.ExportToXML()


@pytest.mark.parametrize("encoding", ["ISO-8859-1", "windows-1252", "UTF-8", None])
@pytest.mark.parametrize("gml", [
    reference(4326).ExportToXML().replace("WGS 84", "WGS 84 caf\xe9", 1),
    accented_tmerc(),
], ids=["4326", "tmerc"])
def test_gml_files_in_latin1_and_windows_1252_read_as_gdal_reads_them(tmp_path, gml, encoding):
    # The file's bytes read as Latin-1 characters: GDAL's own reading of the
    # file, its ESRI text and its points, as the source and as the target.
    if encoding == "windows-1252":
        gml = gml.replace("caf\xe9", "caf\xe9 \u20ac \u2019 \u0153", 1)
    path = xml_file(tmp_path / "latin.prj", gml, encoding)
    assert_reads_as_gdal(path)
    if "WGS 84 caf" in gml:
        mercator = {"type": "Point", "coordinates": [12958000.0, 4852000.0]}
        assert ProjectionHelper(3857, path).project(mercator)["coordinates"] == BEIJING
        assert gdal_point(3857, path, [12958000.0, 4852000.0]) == BEIJING


def gdal_exceptions(on):
    """Switches GDAL's own exceptions (gdal, not osr) on or off; returns the
    former setting."""
    former = gdal.GetUseExceptions()
    if on:
        gdal.UseExceptions()
    else:
        gdal.DontUseExceptions()
    return former


GML_4326 = reference(4326).ExportToXML()


@pytest.mark.parametrize("gdal_raises", [False, True], ids=["gdal quiet", "gdal raising"])
@pytest.mark.parametrize("content", [
    # a character in a tag, which GDAL's XML parser splits into its bytes,
    # naming the half it stops at in its message: an element, an attribute
    # (a file GDAL reads from its bytes, which the bindings cannot pass)
    "<\xe9/>",
    GML_4326.replace("<gml:GeographicCRS ", '<gml:GeographicCRS \xe9="1" ', 1),
    # an element and attribute GDAL's parser makes of the two halves, in the tree
    GML_4326.replace("<gml:srsID>", '<\xe9="1"/><gml:srsID>', 1),
    # a reference to no character, which GDAL's parser writes all the same
    GML_4326.replace("WGS 84", "WGS 84 caf\xe9 &#xD800;", 1),
    # GDAL's message cut at 500 bytes, within a character
    '<a "x' + "\xe9" * 300 + '">',
], ids=["element", "attribute", "tree", "reference", "cut message"])
def test_latin1_xml_that_gdals_bindings_cannot_answer_is_refused_by_name(tmp_path, content,
                                                                         gdal_raises):
    path = tmp_path / "latin.prj"
    path.write_bytes(content.encode("latin-1"))
    former = gdal_exceptions(gdal_raises)
    try:
        for role in ("sourceProjection", "targetProjection"):
            message = refusal(str(path), role)
            assert not_refused(json.dumps(["refused", message]), role, (str(path),)) is None
            assert "not UTF-8" in message
    finally:
        gdal_exceptions(former)


@pytest.mark.parametrize("content", [
    "\n <a>\xff</a>", "<a b='\xe9'>\xe9<!-- \xe9 --></a>",
    GML_4326.replace("<gml:srsID>", "<gml:srsID>\xe9", 1).replace("</gml:GeographicCRS>", ""),
], ids=["text", "values", "unclosed"])
def test_latin1_xml_that_gdal_refuses_raises_gdals_error(tmp_path, content):
    # Read whole by GDAL's parser, GDAL's reader refuses it as it refuses the
    # file itself.
    path = tmp_path / "latin.prj"
    path.write_bytes(content.encode("latin-1"))
    gdal_error = outcome(lambda: reference(str(path)))
    assert gdal_error.startswith("RuntimeError")
    assert outcome(lambda: ProjectionHelper(str(path), 3857)) == gdal_error
    assert outcome(lambda: ProjectionHelper(3857, str(path))) == gdal_error


HOST_PARSER = """
    import json, sys, time
    from osgeo import gdal


    def holding_itself(text):
        tree = [0, "a"]
        tree.append(tree)
        return tree


    def the_same_many_times(text):
        tree = [0, "a"]
        tree.extend([tree] * 100000)
        return tree


    def shared(text):
        tree = [0, "a"]
        for _ in range(64):
            tree = [0, "a", tree, tree]
        return tree


    def deep(text):
        tree = [0, "a"]
        for _ in range(200000):
            tree = [0, "a", tree]
        return tree


    gdal.ParseXMLString = {parser}
    start = time.monotonic()
    try:
        ProjectionHelper{args}
        outcome = ["read", ""]
    except Exception as e:
        outcome = ["refused" if type(e) is Exception else type(e).__name__, str(e)]
    print(json.dumps(outcome + [time.monotonic() - start]), flush=True)
"""


@pytest.mark.parametrize("parser", ["holding_itself", "the_same_many_times", "shared", "deep"])
def test_a_hosts_xml_parser_that_returns_a_cycle_ends_at_once(tmp_path, parser):
    # Each in a new interpreter with a timeout, as the source and the target:
    # a tree of more nodes than the GML has characters is refused at once.
    path = write(tmp_path / "g.xml", reference(4326).ExportToXML())
    for args, name in (ROLES["source"], ROLES["target"]):
        line, = run_each(dict(os.environ), HOST_PARSER.format(parser=parser, args=args), [path],
                         timeout=60)
        kind, message, seconds = json.loads(line)
        assert not_refused(json.dumps([kind, message]), name, ("ParseXMLString",)) is None, message
        assert seconds < 2


HOST_JSON = """
    import json, time
    import models.orbalt as module


    class Json:
        dumps = staticmethod(json.dumps)

        @staticmethod
        def loads(text):
            value = json.loads(text)
            value[{key!r}] = value
            return value


    module.json = Json()
    start = time.monotonic()
    try:
        ProjectionHelper{args}
        outcome = "read"
    except Exception as e:
        outcome = type(e).__name__
    print(json.dumps([outcome, time.monotonic() - start]), flush=True)
"""


@pytest.mark.parametrize("key", ["title", "datum"], ids=["key PROJ passes over", "key PROJ reads"])
def test_a_hosts_json_that_returns_a_cycle_ends_at_once(key):
    # Left out or read, a value that holds itself raises RecursionError at
    # once, in a new interpreter with a timeout, as the source and the target.
    for args, _ in (ROLES["source"], ROLES["target"]):
        line, = run_each(dict(os.environ), HOST_JSON.format(key=key, args=args),
                         [projjson_geographic()], timeout=60)
        kind, seconds = json.loads(line)
        assert kind == "RecursionError" and seconds < 2, line
