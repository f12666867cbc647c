"""The area and perimeter errors of Topology.area's Gauss-Kruger and web
Mercator planes, against geodesic polygons on the same spheroid
(GeographicLib).

The docstring states, for the Gauss-Kruger plane, an upper bound of each
over boxes with a vertex at least every degree along each side, at any
latitude; for the web Mercator plane, a range of each per band from R south
to R north of the equator (R = 5, 10, 20, 30 degrees), 10 to 340 degrees
wide, with a vertex at least every degree along its parallels.  EDGE_RINGS
are the rings where each figure takes its extremes; the test holds them.
Run as a script, the sweeps below search the domains for the extremes and
print the figures to state (rounded outward: to 0.01% for Gauss-Kruger, to
0.1% for web Mercator) and the rings where they fall (a minute or so):

    .venv/bin/python tests/plane_figures.py
"""
import math
import re

from geographiclib.geodesic import Geodesic

import models.orbalt as orbalt
from measure_support import box, densify, geodesic, parallels, reference_area

CODES = (2000, 1954, 1980, 1984)
REACHES = (5, 10, 20, 30)
WIDTHS = (10.0, 12.0, 15.0, 20.0, 30.0, 40.0, 60.0, 90.0, 120.0, 180.0, 240.0, 300.0, 330.0,
          340.0)
# Degrees between the vertices along the parallels, at most 1: the area
# errs most on the densest (the geodesics between the vertices bulge off
# the parallels, which the plane draws straight), the perimeter least.
STEPS = (1.0, 0.5, 0.25, 0.1, 0.05, 0.02)
WESTS = (-170.0, 3.7, 100.0)

# The Gauss-Kruger plane errs most at a point 3 degrees from its central
# meridian on the equator: a box of 0.001 degree at a zone's west edge
# comes within 3e-6 of that (the area error falls with the square of the
# distance from the meridian over the box).
GK_EDGE = (0.0, 0.0, 0.001, 0.001)

# (figure, R, (width, step, west), code) of each web Mercator figure's
# lowest and highest, as the sweep finds them: the area lowest on the
# sparsest vertices and highest on the densest, whatever the width; the
# perimeter lowest on the densest vertices of the narrowest bands (of the
# widest for R = 5) and highest on the sparsest of the widest (of the
# narrowest for R = 5).  Code 1954, whose axis is the largest, gives the
# lowest values, 2000 the highest.
EDGE_RINGS = [
    ("area", r, (10.0, 1.0, -170.0), 1954) for r in REACHES
] + [
    ("area", r, (12.0, 0.02, -170.0), 2000) for r in REACHES
] + [
    ("perimeter", 5, (340.0, 0.02, -170.0), 1954),
    ("perimeter", 5, (10.0, 1.0, 3.7), 2000),
] + [
    ("perimeter", r, (10.0, 0.02, 3.7), 1954) for r in REACHES[1:]
] + [
    ("perimeter", r, (340.0, 1.0, -170.0), 2000) for r in REACHES[1:]
]


def outward(lowest, highest, digits=1):
    """The range as percentages to `digits` decimals, rounded outward."""
    scale = 10 ** digits
    return (math.floor(lowest * 100 * scale) / scale, math.ceil(highest * 100 * scale) / scale)


def gauss_kruger_figures(doc):
    """The upper bounds of area and perimeter stated for the Gauss-Kruger
    plane, in percent."""
    low, high = re.search(r"Gauss-Kruger +up to \+(\d+\.\d+)% +up to \+(\d+\.\d+)%", doc).groups()
    return float(low), float(high)


def mercator_figures(doc):
    """{R: ((area low, high), (perimeter low, high))} in percent."""
    rows = re.findall(r"R = (\d+) +([-+]\d+\.\d)% to ([-+]\d+\.\d)% +"
                      r"([-+]\d+\.\d)% to ([-+]\d+\.\d)%", doc)
    return {int(r): ((float(a), float(b)), (float(c), float(d))) for r, a, b, c, d in rows}


def errors(ring, crs):
    """Topology.area's area and perimeter over the geodesic polygon's, less 1."""
    area, perimeter = reference_area(ring, crs)
    r = orbalt.Topology.area([[list(v) for v in ring]], crs)
    return r["area"] / area - 1, r["perimeter"] / perimeter - 1


def gauss_kruger_box(west, south, east, north, step=1.0):
    """A box with a vertex at least every `step` degrees along each side."""
    return densify(box(west, south, east, north),
                   max(1, math.ceil(max(east - west, north - south) / step)))


def band(reach, width, step, west):
    return parallels(west, -float(reach), west + width, float(reach), step)


def band_errors(g, crs, reach, width, step, west):
    """errors() of band(...), the geodesic polygon summed from one edge per
    parallel and the two meridians (the edges along a parallel are
    congruent; a meridian adds no area to the sum)."""
    k = max(1, math.ceil(width / step))
    d = width / k
    south = g.Inverse(-reach, 0.0, -reach, d, Geodesic.AREA | Geodesic.DISTANCE)
    north = g.Inverse(reach, d, reach, 0.0, Geodesic.AREA | Geodesic.DISTANCE)
    meridian = g.Inverse(-reach, 0.0, reach, 0.0, Geodesic.DISTANCE)["s12"]
    area = abs(k * (south["S12"] + north["S12"]))
    perimeter = k * (south["s12"] + north["s12"]) + 2 * meridian
    r = orbalt.Topology.area([band(reach, width, step, west)], crs)
    return r["area"] / area - 1, r["perimeter"] / perimeter - 1


# --- the sweeps -----------------------------------------------------------------------

def sweep_gauss_kruger():
    """The highest area and perimeter errors over boxes from 0.001 to 6
    degrees wide and to 180 degrees tall, at a zone's edges and inside,
    at every latitude band, with a vertex every degree or every quarter."""
    highest = [(-math.inf, None), (-math.inf, None)]
    for crs in CODES:
        for west in (-180.0, -6.0, 0.0, 1.5, 2.9995, 114.0, 117.0, 174.0):
            for south in (-90.0, -89.0, -60.0, -30.0, -10.0, -0.001, 0.0, 10.0, 45.0, 80.0, 89.0):
                for tall in (0.001, 0.1, 1.0, 10.0, 90.0, 180.0):
                    for wide in (0.001, 0.1, 1.0, 3.0, 6.0):
                        if south + tall > 90 or west + wide > 180:
                            continue
                        for step in (1.0, 0.25):
                            ring = gauss_kruger_box(west, south, west + wide, south + tall, step)
                            key = (west, south, west + wide, south + tall, step, crs)
                            for i, e in enumerate(errors(ring, crs)):
                                if e > highest[i][0]:
                                    highest[i] = (e, key)
    return highest


def sweep_mercator():
    extremes = {}
    for crs in CODES:
        g = geodesic(crs)
        for reach in REACHES:
            for width in WIDTHS:
                for step in STEPS:
                    for west in WESTS:
                        if west + width > 180:
                            continue
                        for i, e in enumerate(band_errors(g, crs, reach, width, step, west)):
                            low, high = extremes.setdefault((reach, i), [(math.inf, None),
                                                                         (-math.inf, None)])
                            key = (width, step, west, crs)
                            if e < low[0]:
                                extremes[reach, i][0] = (e, key)
                            if e > high[0]:
                                extremes[reach, i][1] = (e, key)
    return extremes


def main():
    for (reach, i), ((low, low_ring), (high, high_ring)) in sorted(sweep_mercator().items()):
        lo, hi = outward(low, high)
        print(f"web Mercator R = {reach} {('area', 'perimeter')[i]}: {lo:+.1f}% to {hi:+.1f}%")
        print(f"    lowest  {low * 100:+.5f}% at {low_ring}")
        print(f"    highest {high * 100:+.5f}% at {high_ring}")
    (area, area_ring), (perimeter, perimeter_ring) = sweep_gauss_kruger()
    print("Gauss-Kruger: area up to %+.2f%% (%+.5f%% at %s), perimeter up to %+.2f%% "
          "(%+.5f%% at %s)" % (outward(0, area, 2)[1], area * 100, area_ring,
                               outward(0, perimeter, 2)[1], perimeter * 100, perimeter_ring))


if __name__ == "__main__":
    main()
