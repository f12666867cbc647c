"""Topology.area and Topology.length against pyproj's Geod (GeographicLib's
geodesic routines) on the same vertices, side by side in one run:
polygon_area_perimeter for rings of 1,000, 10,000 and 100,000 vertices in
the Gauss-Kruger, the Albers and the web Mercator plane, a ring of 10,000
float-subclass latitudes half on the pole (the real calls to Projection,
edge by edge), a band of 100,000 vertices round the whole globe cut at
100 W (beside the same band from -180 to 180), one 0.0100001 degree past
its seam, which is refused once its longitudes are read (beside the band
0.01 past, measured), a strip of 100,000 vertices 1 cm tall on the equator,
measured in the Albers plane and again in the web Mercator plane (beside
one at 1 degree, in Albers alone), one 1 m tall with a north side of 10
edges and one 1 mm tall at 1e-4 degrees with a north side of 60, measured
in the Albers plane and again in the cone with heights formed from
differences (beside their twins at 1 degree), the pole ring with Decimal
latitudes through a host's Projection (beside float-subclass ones through
the same host), and line_length for a dense 100,000-vertex line and a
sparse line of long (geodesic) segments.  pyproj gets numpy arrays made
beforehand, the module its coordinate lists.

Run: .venv/bin/python bench/measure.py   (pyproj is installed with the test
dependencies, pinned in constraints.txt)."""

import math
import random
import sys
from decimal import Decimal

import models.orbalt as orbalt
from models.orbalt import Projection, Topology
from timer import FLOOR, compare

try:
    import numpy as np
    from pyproj import Geod
except ImportError:
    sys.exit("bench/measure.py needs pyproj: .venv/bin/pip install -c constraints.txt pyproj")

CRS = 2000


def ring(n, lon, lat, rx, ry):
    """An open counter-clockwise ring of n vertices on an ellipse."""
    return [[lon + rx * math.cos(2 * math.pi * i / n), lat + ry * math.sin(2 * math.pi * i / n)]
            for i in range(n)]


def dense_line(n):
    """A random walk of n vertices with steps of about 100 m near 116 E."""
    rnd = random.Random(1)
    x, y, out = 116.0, 39.0, []
    for _ in range(n):
        out.append([x, y])
        x = min(max(x + rnd.uniform(-1e-3, 1e-3), 113.0), 119.0)
        y = min(max(y + rnd.uniform(-1e-3, 1e-3), 30.0), 45.0)
    return out


def sparse_line(n):
    """n vertices hopping tens of degrees at a time."""
    rnd = random.Random(2)
    return [[rnd.uniform(-180.0, 180.0), rnd.uniform(-80.0, 80.0)] for _ in range(n)]


class Latitude(float):
    """A float subclass, as a host's number type may be: such values take
    the real calls to Projection, edge by edge."""


def pole_cap(n):
    """A ring of n vertices from 60 N to the pole, 30 degrees wide, half of
    them on the pole, every latitude a Latitude."""
    half = n // 2
    south = [[-15.0 + 30.0 * i / (half - 1), Latitude(60.0)] for i in range(half)]
    pole = [[15.0 - 30.0 * i / (n - half - 1), Latitude(90.0)] for i in range(n - half)]
    return south + pole


def band(west, south, north, n):
    """A band round the whole globe of n vertices, eastward along `south`
    from `west` back to it and westward along `north`, every longitude
    written within [-180, 180] as (x + 180) % 360 - 180 writes it."""
    half = n // 2
    xs = [west + 360.0 * i / (half - 1) for i in range(half)]
    xs = [x if x <= 180.0 else (x + 180.0) % 360.0 - 180.0 for x in xs]
    return [[x, south] for x in xs] + [[x, north] for x in xs[::-1]]


def band_past(west, south, north, n, past):
    """band(), running `past` degrees beyond its seam."""
    half = n // 2
    xs = [west + (360.0 + past) * i / (half - 1) for i in range(half)]
    xs = [(x + 180.0) % 360.0 - 180.0 for x in xs]
    return [[x, south] for x in xs] + [[x, north] for x in xs[::-1]]


def attempt(polygon):
    """Topology.area of a polygon it may refuse, the refusal caught."""
    def call():
        try:
            return Topology.area(polygon, CRS)
        except Exception:  # noqa: BLE001 - the refusal is the work timed
            return None
    return call


def strip(west, south, height, n, top=None):
    """A strip 60 degrees wide and `height` degrees tall of n vertices,
    `top` of them (half unless given) along its north side."""
    top = top or n // 2
    xs = [west + 60.0 * i / (n - top - 1) for i in range(n - top)]
    ts = [west + 60.0 * i / (top - 1) for i in range(top)]
    return [[x, south] for x in xs] + [[x, south + height] for x in ts[::-1]]


class HostProjection:
    """A host's replacement for the module global Projection that takes any
    real number: it passes each value but the code on as a float."""

    def __init__(self, real):
        self._real = real

    def __getattr__(self, name):
        attr = getattr(self._real, name)
        if name not in ("centralMeridian", "zone", "gaussKruger", "albers", "webMercator"):
            return attr
        return lambda **kw: attr(**{k: v if k == "crs" else float(v) for k, v in kw.items()})


def row(label, ours, floor, theirs, agree, others=()):
    print(f"  ({label}: results differ by {agree:.1e} relative)")
    compare(label, ours, floor, [("pyproj Geod", theirs)] + list(others))


def geod_area(geod, ring):
    """Geod's call on the ring's vertices as arrays, and the area it gives."""
    lons = np.array([float(p[0]) for p in ring])
    lats = np.array([float(p[1]) for p in ring])
    area = abs(geod.polygon_area_perimeter(lons, lats)[0])
    return lambda: geod.polygon_area_perimeter(lons, lats), area


def main():
    rec = Projection.datum[CRS]
    geod = Geod(a=rec.a, f=rec.f)
    print(f"Topology.area / Geod.polygon_area_perimeter, code {CRS}")
    for plane, centre in (("Gauss-Kruger", (117.0, 30.0, 2.0, 1.5)),
                          ("Albers", (105.0, 35.0, 10.0, 8.0)),
                          ("web Mercator", (105.0, 0.0, 10.0, 8.0))):
        for n in (1_000, 10_000, 100_000):
            polygon = [ring(n, *centre)]
            lons = np.array([p[0] for p in polygon[0]])
            lats = np.array([p[1] for p in polygon[0]])
            ours = Topology.area(polygon, CRS)["area"]
            theirs = abs(geod.polygon_area_perimeter(lons, lats)[0])
            row(f"area, {plane}, {n:,} vertices", lambda: Topology.area(polygon, CRS),
                lambda: FLOOR(polygon, CRS), lambda: geod.polygon_area_perimeter(lons, lats),
                abs(ours / theirs - 1))
    # the worst input of the pole test on the real calls: every edge tests
    # two latitudes that are not exact floats, and half the edges lie on
    # the pole (an edge on the pole is one point: its length is 0 for Geod)
    polygon = [pole_cap(10_000)]
    lons = np.array([p[0] for p in polygon[0]])
    lats = np.array([float(p[1]) for p in polygon[0]])
    ours = Topology.area(polygon, CRS)["area"]
    theirs = abs(geod.polygon_area_perimeter(lons, lats)[0])
    row("area, Albers, 10,000 vertices, float subclass, half on the pole",
        lambda: Topology.area(polygon, CRS), lambda: FLOOR(polygon, CRS),
        lambda: geod.polygon_area_perimeter(lons, lats), abs(ours / theirs - 1))
    # a band round the whole turn cut at 100 W: each vertex far from the
    # cone's meridian is kept on its own half; beside the band from -180
    for label, polygon, other in (
            ("area, Albers, whole turn cut at 100 W, 100,000 vertices",
             [band(-100.0, 10.0, 20.0, 100_000)],
             ("the turn from -180", [band(-180.0, 10.0, 20.0, 100_000)])),
            # the thin strip: its Albers sums, then its web Mercator sums
            ("area, thin strip 1 cm tall on the equator, 100,000 vertices",
             [strip(100.0, 0.0, 1e-7, 100_000)],
             ("the strip at 1 degree", [strip(100.0, 1.0, 1e-7, 100_000)])),
            # its north side cut in 10 edges, which the cone curves more
            # than the Mercator plane: measured in the cone, then again
            # with heights formed from differences (the Mercator plane is
            # left out, surely short)
            ("area, thin strip 1 m tall on the equator, north side of 10 edges",
             [strip(100.0, 0.0, 1e-5, 100_000, top=11)],
             ("the strip at 1 degree", [strip(100.0, 1.0, 1e-5, 100_000, top=11)])),
            ("area, thin strip 1 mm tall at 1e-4 degrees, north side of 60 edges",
             [strip(100.0, 1e-4, 1e-8, 100_000, top=61)],
             ("the strip at 1 degree", [strip(100.0, 1.0, 1e-8, 100_000, top=61)]))):
        theirs, reference = geod_area(geod, polygon[0])
        ours = Topology.area(polygon, CRS)["area"]
        other_name, other_polygon = other
        row(label, lambda: Topology.area(polygon, CRS), lambda: FLOOR(polygon, CRS), theirs,
            abs(ours / reference - 1), [(other_name, lambda: Topology.area(other_polygon, CRS))])
    # a band past its seam by more than 0.01 degree: its longitudes are
    # read and unwrapped, then it is refused; beside the band 0.01 past
    polygon = [band_past(-100.0, 10.0, 20.0, 100_000, 0.0100001)]
    measured = [band_past(-100.0, 10.0, 20.0, 100_000, 0.01)]
    theirs, _ = geod_area(geod, polygon[0])
    print("  (refused: no result to compare)")
    compare("area, band 0.0100001 degree past its seam, 100,000 vertices, refused",
            attempt(polygon), lambda: FLOOR(polygon, CRS),
            [("pyproj Geod", theirs), ("the band 0.01 past", lambda: Topology.area(measured, CRS))])
    # the pole ring through a host's Projection: Decimal latitudes compare
    # with 90 by their own code, float-subclass ones by their double
    decimal_cap = [[[x, Decimal(float(y))] for x, y in pole_cap(10_000)]]
    subclass_cap = [pole_cap(10_000)]
    theirs, reference = geod_area(geod, decimal_cap[0])
    orbalt.Projection = HostProjection(Projection)
    try:
        ours = Topology.area(decimal_cap, CRS)["area"]
        row("area, host's Projection, 10,000 Decimal latitudes, half on the pole",
            lambda: Topology.area(decimal_cap, CRS), lambda: FLOOR(decimal_cap, CRS), theirs,
            abs(ours / reference - 1),
            [("float subclass, same host", lambda: Topology.area(subclass_cap, CRS))])
    finally:
        orbalt.Projection = Projection
    print(f"Topology.length / Geod.line_length, code {CRS}")
    for label, line in (("100,000 vertices", dense_line(100_000)),
                        ("10,000 long segments", sparse_line(10_001))):
        lons = np.array([p[0] for p in line])
        lats = np.array([p[1] for p in line])
        ours = Topology.length(line, CRS)["length"]
        theirs = geod.line_length(lons, lats)
        row(f"length, {label}", lambda: Topology.length(line, CRS), lambda: FLOOR(line, CRS),
            lambda: geod.line_length(lons, lats), abs(ours / theirs - 1))


if __name__ == "__main__":
    main()
