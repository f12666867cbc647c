"""The guards against coordinates that are not finite, on the largest finite
input they read: Topology.buffer, shortest and clip, and Topology.build of
polygons, beside shapely's own call on the ready geometry and beside the
build before the guards (loaded from the directory in ORBALT_BEFORE, as a
second copy of the module in this process; the rows without it otherwise).

Inputs: a circle of 100,000 vertices in degrees and one in metres, a jagged
star of 100,000 vertices, a thin band 1e-6 wide of 100,000 vertices, and a
line of 100,000 vertices; each given as a shapely geometry (the guard's whole
cost then is reading the coordinates once) and as a dict.

    ORBALT_BEFORE=/work/baseline .venv/bin/python bench/topology_nonfinite.py
"""
import importlib.util
import json
import math
import os
import sys

import shapely

from models.orbalt import Topology
from timer import FLOOR, compare

N = 100_000


def load_before():
    root = os.environ.get("ORBALT_BEFORE")
    if not root:
        return None
    path = os.path.join(root, "models", "orbalt.cpython-312-x86_64-linux-gnu.so")
    spec = importlib.util.spec_from_file_location("models.orbalt", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.Topology


def circle(r, n=N, cx=0.0, cy=0.0):
    ring = [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n))
            for k in range(n)]
    return ring + [ring[0]]


def star(n=N):
    ring = [(math.cos(2 * math.pi * k / n) * (1 + 0.5 * (k % 2)),
             math.sin(2 * math.pi * k / n) * (1 + 0.5 * (k % 2))) for k in range(n)]
    return ring + [ring[0]]


def band(n=N):
    half = n // 2
    top = [(k * 1e-3, 1e-6) for k in range(half)]
    bottom = [(k * 1e-3, 0.0) for k in reversed(range(half))]
    return top + bottom + [top[0]]


SHAPES = {
    "circle in degrees": shapely.Polygon(circle(10.0)),
    "circle in metres": shapely.Polygon(circle(5e5, cx=5e5, cy=3e6)),
    "jagged star": shapely.Polygon(star()),
    "thin band": shapely.Polygon(band()),
    "line": shapely.LineString([(k * 1e-3, math.sin(k)) for k in range(N)]),
}
OTHER = shapely.LineString([(50.0, 50.0), (60.0, 61.0)])


def main():
    before = load_before()
    topologies = [("ours", Topology)] + ([("before", before)] if before else [])
    for name, shape in SHAPES.items():
        as_dict = json.loads(shapely.to_geojson(shape))
        calls = [
            ("buffer", lambda T, g: T.buffer(g, 0.01), lambda: shapely.buffer(shape, 0.01)),
            ("shortest", lambda T, g: T.shortest(g, OTHER),
             lambda: shapely.shortest_line(shape, OTHER)),
            ("clip", lambda T, g: T.clip(g, 0.0, 0.0, 5.0, 5.0),
             lambda: shapely.clip_by_rect(shape, 0.0, 0.0, 5.0, 5.0)),
        ]
        for label, call, peer in calls:
            for form, g in (("shapely", shape), ("dict", as_dict)):
                peers = [("shapely", peer)] + [(n, (lambda T=T, g=g: call(T, g)))
                                               for n, T in topologies[1:]]
                compare(f"{label}: {name}, {form}", lambda g=g: call(Topology, g),
                        lambda g=g: FLOOR(g), peers, repeat=3)
        if shape.geom_type == "Polygon":
            coordinates = as_dict["coordinates"]
            peers = [(n, (lambda T=T: T.build({"type": "Polygon", "coordinates": coordinates})))
                     for n, T in topologies[1:]]
            compare(f"build: {name}", lambda: Topology.build({"type": "Polygon",
                                                              "coordinates": coordinates}),
                    lambda: FLOOR(coordinates), peers, repeat=3)


if __name__ == "__main__":
    sys.exit(main())
