"""Topology.build's label search on long, jagged outlines beside shapely's
polylabel (GEOS) to the same tolerance 1.0.

Stars whose radius jumps at every vertex (2,000 to 100,000 vertices, 5 units
across and 5 km across in metres), whose edges' boxes overlap so widely that
a validity test of them takes seconds; coastlines wandering at every scale
(2,049 to 131,073 vertices, in degrees and in metres, with lakes); a jagged
star round a square hole; a square with 2,000 holes in 100 columns, and
squares with 10,000 and 36,100 in 100 and 190 columns; diamonds in a row,
each touching the next; a ring with a hole touching it at a vertex, and a
half disc with one touching inside its straight edge; combs; and 1,000
polygons of about 100 vertices 1e-9 across, whose label costs a fixed
amount.  Then holes in rows and grids of 1,000 to 100,000, valid and with one
more hole across the shell's corner (invalid), grids of diamonds whose outer
ones touch the shell twice, a straight river with islands, a grid of holes
scaled by 1e90, and (with ORBALT_BENCH_SLOW set: a tenth of a second now,
a minute with the build before) an ellipse with one vertex at x = 1e308.  Each row times Topology.build on fresh lists
against polylabel on the ready polygon and shape() + polylabel on the same
lists; run it again with PYTHONPATH naming the build before for its times.

    .venv/bin/python bench/topology_labels.py
"""
import math
import os
import random
import sys

import shapely
from shapely.ops import polylabel

from models.orbalt import Topology
from timer import FLOOR, REPEAT, compare

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from thin_polygons import (coastline, comb, densified, diamond_chain, holed_square,  # noqa: E402
                           jagged_star, thin_annulus)


def compare_label(name, rings, repeat=3):
    """Topology.build on one polygon beside polylabel to 1.0."""
    ready = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})

    def build_one():
        Topology.build([[list(v) for v in r] for r in rings])

    def made_and_labelled():
        polylabel(shapely.geometry.shape({"type": "Polygon", "coordinates": rings}), 1.0)

    def build_floor():
        FLOOR([[list(v) for v in r] for r in rings])

    compare(name, build_one, build_floor,
            [("polylabel 1.0", lambda: polylabel(ready, 1.0)), ("shape + polylabel 1.0", made_and_labelled)],
            repeat=repeat)


def compare_many(name, polygons):
    """Topology.build on each of `polygons` beside polylabel to 1.0."""
    ready = [shapely.geometry.shape({"type": "Polygon", "coordinates": p}) for p in polygons]

    def build_all():
        for p in polygons:
            Topology.build([[list(v) for v in r] for r in p])

    def polylabel_all():
        for g in ready:
            polylabel(g, 1.0)

    def build_floor():
        for p in polygons:
            FLOOR([[list(v) for v in r] for r in p])

    compare(name, build_all, build_floor, [("polylabel 1.0", polylabel_all)], per=len(polygons),
            repeat=REPEAT)


def holes_in_a_row(count, corner=False):
    """A shell 10 tall and 10 * count long with a square hole 4 across in each
    square of 10; `corner` adds a hole across the shell's corner (invalid)."""
    shell = [[0.0, 0.0], [count * 10.0, 0.0], [count * 10.0, 10.0], [0.0, 10.0], [0.0, 0.0]]
    holes = [[[i * 10 + 3.0, 3.0], [i * 10 + 3.0, 7.0], [i * 10 + 7.0, 7.0], [i * 10 + 7.0, 3.0], [i * 10 + 3.0, 3.0]]
             for i in range(count)]
    extra = [[[-2.0, -2.0], [-2.0, 2.0], [2.0, 2.0], [2.0, -2.0], [-2.0, -2.0]]] if corner else []
    return [shell] + holes + extra


def holes_in_a_grid(k, corner=False, diamonds=False, scale=1.0):
    """A square 10 * k across with a hole in each square of 10: squares 4
    across, or diamonds whose outer row and column touch the shell twice
    (at the ends of a diagonal) and are invalid; `corner` adds a hole across
    the shell's corner; every coordinate times `scale`."""
    holes = []
    for i in range(k):
        for j in range(k):
            cx, cy = i * 10 + 5.0, j * 10 + 5.0
            if diamonds:
                r = 5.0 if i in (0, k - 1) or j in (0, k - 1) else 3.0
                holes.append([[cx - r, cy], [cx, cy - r], [cx + r, cy], [cx, cy + r], [cx - r, cy]])
            else:
                holes.append([[cx - 2, cy - 2], [cx - 2, cy + 2], [cx + 2, cy + 2], [cx + 2, cy - 2], [cx - 2, cy - 2]])
    if corner:
        holes.append([[-2.0, -2.0], [-2.0, 2.0], [2.0, 2.0], [2.0, -2.0], [-2.0, -2.0]])
    rings = [[[0.0, 0.0], [k * 10.0, 0.0], [k * 10.0, k * 10.0], [0.0, k * 10.0], [0.0, 0.0]]] + holes
    return [[[x * scale, y * scale] for x, y in r] for r in rings]


def straight_river(length, width, islands, n=4000):
    """A straight river `length` long and `width` wide in metres, its banks of
    n vertices each, with `islands` lens-shaped islands along its middle."""
    south = [[length * i / n, -width / 2] for i in range(n + 1)]
    north = [[length * i / n, width / 2] for i in range(n + 1)]
    shell = south + north[::-1] + [list(south[0])]
    r = min(width / 4, length / islands / 3)
    holes = []
    for j in range(islands):
        cx = length * (j + 0.5) / islands
        holes.append([[cx - r, 0.0], [cx, -r / 2], [cx + r, 0.0], [cx, r / 2], [cx - r, 0.0]])
    return [shell] + holes


def spike(n=100000):
    """An ellipse of n vertices, 1 by 0.5 degrees round 63.1 E 13.9 S, one
    vertex moved out to x = 1e308."""
    ring = [[63.1 + 0.5 * math.cos(2 * math.pi * k / n), -13.9 + 0.25 * math.sin(2 * math.pi * k / n)]
            for k in range(n)]
    ring[10][0] = 1e308
    return [ring + [list(ring[0])]]


def tiny_polygons(count, rng):
    """Star-shaped polygons of 90 to 110 vertices, 1e-9 across, about random
    points in degrees."""
    out = []
    for _ in range(count):
        n = rng.randint(90, 110)
        cx, cy = rng.uniform(-179, 179), rng.uniform(-80, 80)
        shell = [[cx + rng.uniform(0.2, 0.5) * 1e-9 * math.cos(2 * math.pi * k / n),
                  cy + rng.uniform(0.2, 0.5) * 1e-9 * math.sin(2 * math.pi * k / n)] for k in range(n)]
        out.append([shell + [list(shell[0])]])
    return out


def main():
    print("Topology.build label search per polygon, jagged outlines")
    for n in (2000, 20000, 100000):
        compare_label(f"label, star of {n:,} vertices, 5 units", jagged_star(n, 2.5))
    for n in (2000, 10000, 30000, 100000):
        compare_label(f"label, star of {n:,} vertices, 5 km in metres", jagged_star(n, 2500.0))
    for levels in (7, 11, 13):
        rings = coastline(levels, 1.0, centre=(116.0, 39.0))
        compare_label(f"label, coastline of {len(rings[0]):,} vertices, 2 degrees", rings)
    for levels in (7, 11, 13):
        rings = coastline(levels, 20000.0, lakes=20)
        compare_label(f"label, coastline of {len(rings[0]):,} vertices, 40 km, 20 lakes", rings)
    star = jagged_star(20000, 2500.0)
    hole = [[-300.0, -300.0], [-300.0, 300.0], [300.0, 300.0], [300.0, -300.0], [-300.0, -300.0]]
    compare_label("label, star of 20,000 vertices round a square hole, in metres", star + [hole])
    compare_label("label, square 300 across with 2,000 holes in 100 columns", holed_square(300.0, 100, 20))
    compare_label("label, square 1,000 across with 10,000 holes in 100 columns", holed_square(1000.0, 100, 100))
    compare_label("label, square 1,000 across with 36,100 holes in 190 columns", holed_square(1000.0, 190, 190),
                  repeat=1)
    for k in (2000, 20000):
        compare_label(f"label, {k:,} diamonds in a row, each touching the next", diamond_chain(k))
    outer, inner = thin_annulus(1000.0, 400.0, 10000)
    # the hole, 1.4 times larger, moved east to touch the shell at (1000, 0)
    touching = [[x * 1.4 + 1000.0 - 840.0, y * 1.4] for x, y in inner]
    touching[0] = touching[-1] = [1000.0, 0.0]
    compare_label("label, ring of 20,002 vertices, its hole touching the shell", [outer, touching])
    # a half disc of 20,002 vertices whose straight edge a hole of 5,001 touches
    # at a point that is no vertex of the edge
    n, m = 20000, 5000
    half = [[1000.0 * math.cos(math.pi * k / n), 1000.0 * math.sin(math.pi * k / n)] for k in range(n)]
    half += [[-1000.0, 0.0], [1000.0, 0.0]]
    lake = [[0.0, 0.0]] + [[300.0 * math.sin(2 * math.pi * k / m), 300.0 - 300.0 * math.cos(2 * math.pi * k / m)]
                           for k in range(1, m)] + [[0.0, 0.0]]
    compare_label("label, half disc of 20,002 vertices, a hole touching inside its edge", [half, lake])
    compare_label("label, comb of 40 teeth in metres, edges cut 10 times",
                  densified(comb(20000.0, 3000.0, 40, 100.0, 400.0), 10))
    compare_label("label, comb of 1,000 teeth in metres", comb(200000.0, 3000.0, 1000, 100.0, 100.0))
    compare_many("label, 1,000 polygons of about 100 vertices 1e-9 across",
                 tiny_polygons(1000, random.Random(5)))
    print("Topology.build label search among many holes, valid and not")
    for m in (1000, 10000, 100000):
        repeat = 3 if m < 100000 else 1
        compare_label(f"label, {m:,} holes in a row", holes_in_a_row(m), repeat=repeat)
        compare_label(f"label, {m:,} holes in a row, one across the shell's corner", holes_in_a_row(m, True),
                      repeat=repeat)
    for k in (32, 100, 316):
        repeat = 3 if k < 316 else 1
        compare_label(f"label, grid of {k * k:,} holes", holes_in_a_grid(k), repeat=repeat)
        compare_label(f"label, grid of {k * k:,} holes, one across the shell's corner",
                      holes_in_a_grid(k, corner=True), repeat=repeat)
        compare_label(f"label, grid of {k * k:,} diamonds, the outer ones touching the shell twice",
                      holes_in_a_grid(k, diamonds=True), repeat=repeat)
    compare_label("label, straight river 200 km long, 3,000 islands, in metres",
                  straight_river(200000.0, 400.0, 3000))
    compare_label("label, grid of 900 holes scaled by 1e90", holes_in_a_grid(30, scale=1e90))
    if os.environ.get("ORBALT_BENCH_SLOW"):
        compare_label("label, ellipse of 100,000 vertices, one at x = 1e308", spike(), repeat=1)


if __name__ == "__main__":
    main()
