"""Every CRS of PROJ's database in every form GDAL writes, through
ProjectionHelper and through GDAL's own calls.

For each CRS of proj.db (every authority, every type, deprecated ones too)
the texts are its "authority:code" and what GDAL writes of it: WKT 1, ESRI
WKT, WKT 2 of 2015 and 2019, PROJJSON and the PROJ string (where GDAL
writes one).  Each text is the target of ProjectionHelper(4326, text) and
of GDAL's own calls (the reference read with SetFromUserInput in the
traditional axis order, its ESRI WKT, the transformation from EPSG:4326
and TransformPoint), which project the middle of the CRS's area of use (or
(10, 50)): the ESRI text and the point, or the exception, must be the same.
Each text is also read as the source the same way, projecting back the
point the target gave.  A line of JSON per text goes to the output: its
code, form, role, whether the module agrees with GDAL, and a digest of the
module's outcome, so that two builds can be compared text by text.  The
summary counts the texts whose outcome is GDAL's, those both refuse or
fail (each in its own words), those the module refuses where GDAL reads
them, and any other difference.

    .venv/bin/python tests/database_sweep.py [--every N] [--offset K]
        [--out results.jsonl]      # every N-th CRS from the K-th

A summary goes to standard error.  tests/test_database_sweep.py runs a
sample of it."""
import argparse
import hashlib
import json
import os
import sqlite3
import sys
import time
import warnings

from osgeo import gdal, osr

from models.orbalt import ProjectionHelper
from osr_support import outcome, reference

DATABASE = "/usr/share/proj/proj.db"
FORMS = ("code", "WKT1", "ESRI", "WKT2_2015", "WKT2_2019", "PROJJSON", "PROJ")
DEFAULT_POINT = [10.0, 50.0]


def codes(database=DATABASE):
    """(authority, code) of every CRS of PROJ's database, in a fixed order."""
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
        return db.execute("SELECT auth_name, code FROM crs_view ORDER BY auth_name, code").fetchall()



def texts(authority, code):
    """The texts of one CRS by form, and the middle of its area of use; the
    forms GDAL cannot write are left out."""
    name = f"{authority}:{code}"
    try:
        srs = reference(name)
    except RuntimeError:
        return {}, DEFAULT_POINT
    out = {"code": name}
    writers = {
        "WKT1": lambda: srs.ExportToWkt(["FORMAT=WKT1"]),
        "ESRI": lambda: esri(srs),
        "WKT2_2015": lambda: srs.ExportToWkt(["FORMAT=WKT2_2015"]),
        "WKT2_2019": lambda: srs.ExportToWkt(["FORMAT=WKT2_2019"]),
        "PROJJSON": lambda: srs.ExportToPROJJSON(),
        "PROJ": lambda: srs.ExportToProj4(),
    }
    for form, write in writers.items():
        try:
            text = write()
        except RuntimeError:
            continue
        if text:
            out[form] = text
    area = srs.GetAreaOfUse()
    point = DEFAULT_POINT if area is None else [(area.west_lon_degree + area.east_lon_degree) / 2,
                                                (area.south_lat_degree + area.north_lat_degree) / 2]
    return out, point


def esri(srs):
    copy = srs.Clone()
    copy.MorphToESRI()
    return copy.ExportToWkt()


def gdal_calls(source, target, point):
    """What ProjectionHelper(source, target).project(point) asks of GDAL."""
    s, t = reference(source), reference(target)
    texts = [esri(s), esri(t)]
    if s.IsSame(t):
        return texts + [point]
    moved = osr.CoordinateTransformation(s, t).TransformPoint(*point)
    return texts + [list(moved[:len(point)])]


def module_calls(source, target, point):
    helper = ProjectionHelper(source, target)
    moved = helper.project({"type": "Point", "coordinates": point})["coordinates"]
    return [helper.sourceProjection, helper.targetProjection, moved]


def digest(value):
    return hashlib.sha1(json.dumps(value).encode()).hexdigest()[:16]


def sweep(selected, out, progress=True):
    """Runs the texts of the CRSs `selected`; writes a line per text to `out`;
    returns the counts."""
    # same: the module's outcome is GDAL's; failing: both raise, in their
    # own words (the module refusing a text GDAL cannot read either);
    # refused: the module refuses a text GDAL reads; differ: any other
    # difference.
    counts = {"crs": 0, "texts": 0, "same": 0, "failing": 0, "refused": 0, "differ": 0}
    started = time.monotonic()
    for n, (authority, code) in enumerate(selected):
        counts["crs"] += 1
        forms, point = texts(authority, code)
        for form, text in forms.items():
            theirs = outcome(lambda: gdal_calls(4326, text, point))
            ours = outcome(lambda: module_calls(4326, text, point))
            rows = [("target", ours, theirs)]
            back = theirs[2] if isinstance(theirs, list) else DEFAULT_POINT
            rows.append(("source", outcome(lambda: module_calls(text, 4326, back)),
                         outcome(lambda: gdal_calls(text, 4326, back))))
            for role, mine, gdals in rows:
                counts["texts"] += 1
                same = mine == gdals
                if same:
                    counts["same"] += 1
                elif isinstance(mine, str) and isinstance(gdals, str):
                    counts["failing"] += 1
                elif isinstance(mine, str) and mine.startswith("Exception: "):
                    counts["refused"] += 1
                else:
                    counts["differ"] += 1
                out.write(json.dumps({"code": f"{authority}:{code}", "form": form, "role": role,
                                      "same": same, "ours": digest(mine),
                                      **({} if same else {"mine": str(mine)[:300],
                                                          "gdal": str(gdals)[:300]})}) + "\n")
        if progress and n % 200 == 0:
            print(f"{n}/{len(selected)} CRS, {counts} {time.monotonic() - started:.0f} s",
                  file=sys.stderr, flush=True)
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--every", type=int, default=1)
    parser.add_argument("--offset", type=int, default=0)
    parser.add_argument("--out", default="-")
    args = parser.parse_args()
    osr.UseExceptions()
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    warnings.simplefilter("ignore")
    selected = codes()[args.offset::args.every]
    out = sys.stdout if args.out == "-" else open(args.out, "w")
    counts = sweep(selected, out)
    print(json.dumps(counts), file=sys.stderr)


if __name__ == "__main__":
    main()
