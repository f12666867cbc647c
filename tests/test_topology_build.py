"""Topology.build: the summary by type, the label point search of polygons
(checked step by step against a model of the search and against shapely's
polylabel; where the model's label lies outside a small polygon, against
shapely's containment test and inscribed circle), the halfway walk of lines,
in-place measuring and the messages."""
import ast
import copy
import hashlib
import heapq
import math
import random
import sys

import numpy
import pytest
import shapely
import shapely.geometry
from shapely.ops import polylabel

from measure_support import square
from thin_polygons import (coastline, comb, densified, diamond_chain, holed_layouts, holed_square,
                           jagged_star, random_polygons, river, sliver, spiral, thin_annulus, thin_arc)
from hostile_support import run_call, run_case
from models.orbalt import Topology

SQRT2 = 1.4142135623730951


def ring(*points):
    return [list(p) for p in points] + [list(points[0])]


# --- a model of the search, for exact comparison --------------------------------

class ModelCell:
    def __init__(self, x, y, h, polygon, inside_of):
        self.x, self.y, self.h = x, y, h
        self.centroid = shapely.geometry.Point(x, y)
        inside = inside_of(polygon, self.centroid)
        distance = self.centroid.distance(polygon.exterior)
        for interior in polygon.interiors:
            d = self.centroid.distance(interior)
            if d < distance:
                distance = d
        self.distance = distance * (1 if inside else -1)
        self.max_distance = self.distance + h * SQRT2

    def __lt__(self, other):
        return self.max_distance > other.max_distance


def contained(polygon, point):
    return polygon.contains(point)


def model_label(rings, inside_always=False, tolerance=1.0, inside_of=contained, batches=None):
    """The label of the search, measuring one cell at a time.  `batches`,
    when given, receives the centres of the cells the search makes together:
    the two seeds, the covering grid, then the quarters of each split."""
    batches = [] if batches is None else batches
    if inside_always:
        inside_of = lambda polygon, point: True  # noqa: E731
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    west, south, east, north = polygon.bounds
    width, height = east - west, north - south
    size = height if height < width else width
    h = size / 2.0
    queue = []
    x, y = polygon.centroid.coords[0]
    best = ModelCell(x, y, 0, polygon, inside_of)
    box = ModelCell(west + width / 2, south + height / 2, 0, polygon, inside_of)
    batches.append([(best.x, best.y), (box.x, box.y)])
    if box.distance > best.distance:
        best = box
    grid = []
    x = west
    while x < east:
        y = south
        while y < north:
            heapq.heappush(queue, ModelCell(x + h, y + h, h, polygon, inside_of))
            grid.append((x + h, y + h))
            y += size
        x += size
    if grid:
        batches.append(grid)
    while queue:
        cell = heapq.heappop(queue)
        if cell.distance > best.distance:
            best = cell
        if cell.max_distance - best.distance <= tolerance:
            continue
        q = cell.h / 2.0
        batches.append([])
        for dx, dy in ((-q, -q), (q, -q), (-q, q), (q, q)):
            heapq.heappush(queue, ModelCell(cell.x + dx, cell.y + dy, q, polygon, inside_of))
            batches[-1].append((cell.x + dx, cell.y + dy))
    xs, ys = best.centroid.xy
    return {"x": xs[0], "y": ys[0]}


# Shapes with many equal bounds (symmetry), holes, concave outlines, a
# centroid outside the polygon, and sizes from under a unit to hundreds.
SHAPES = {
    "square": [square(0, 0, 2)],
    "rectangle": [square(0, 0, 4)[:1] + [[4, 0], [4, 2], [0, 2], [0, 0]]],
    "big square": [square(0, 0, 64)],
    "long strip": [[[0, 0], [37, 0], [37, 3], [0, 3], [0, 0]]],
    "square with hole": [square(0, 0, 40), square(10, 10, 20)],
    "off-centre holes": [square(0, 0, 50), square(5, 5, 10), square(30, 28, 12)],
    "C shape": [ring((0, 0), (30, 0), (30, 6), (6, 6), (6, 24), (30, 24), (30, 30), (0, 30))],
    "L shape": [ring((0, 0), (40, 0), (40, 10), (10, 10), (10, 40), (0, 40))],
    "star": [ring((0, 30), (8, 8), (30, 0), (8, -8), (0, -30), (-8, -8), (-30, 0), (-8, 8))],
    "degrees": [ring((116.1, 39.8), (116.6, 39.8), (116.6, 40.1), (116.3, 39.95), (116.1, 40.1))],
    "buffered line": [list(map(list, shapely.LineString(
        [(0, 0), (50, 200), (100, 100), (20, 50), (-100, -20), (-150, -200)]).buffer(30).exterior.coords))],
}


@pytest.mark.parametrize("name", SHAPES)
def test_label_point_follows_the_search_exactly(name):
    rings = SHAPES[name]
    result = Topology.build([[list(map(float, v)) for v in r] for r in rings])
    assert result["centroid"] == model_label(rings)


# Shapes of hundreds of vertices or holes whose search makes hundreds of
# cells: measured through the prepared polygon and the index of the outline
# once those are worth making.
MEASURED_FAST = {
    "rectangle 60 x 20, edges cut 200 times": lambda: densified(
        [[[0.0, 0.0], [60.0, 0.0], [60.0, 20.0], [0.0, 20.0], [0.0, 0.0]]], 200),
    "square with three holes, edges cut 25 times": lambda: densified(
        [square(0, 0, 40), square(5, 5, 10), square(25, 5, 8), square(10, 27, 6)], 25),
    "C shape, edges cut 20 times": lambda: densified(SHAPES["C shape"], 20),
    "square 12 across, 100 holes": lambda: holed_square(12.0, 10, 10),
    "comb, edges cut 10 times": lambda: densified(comb(200.0, 30.0, 5, 10.0, 20.0), 10),
    "bow-tie, edges cut 50 times": lambda: densified(
        [[[0.0, 0.0], [60.0, 30.0], [60.0, 0.0], [0.0, 30.0], [0.0, 0.0]]], 50),
}


@pytest.mark.parametrize("name", MEASURED_FAST)
def test_label_point_follows_the_search_exactly_through_the_index(name):
    rings = MEASURED_FAST[name]()
    assert Topology.build(copy.deepcopy(rings))["centroid"] == model_label(rings)


def keyword_calls(real, asked):
    """shapely's function `real`, recording the calls that pass their
    arguments by keyword (shapely's own calls pass them by position)."""
    def function(*args, **kwargs):
        if not args:
            asked.append(kwargs)
        return real(*args, **kwargs)
    return function


def centres_of(points):
    points = points if isinstance(points, numpy.ndarray) else [points]
    return [p.coords[0] for p in points]


@pytest.mark.parametrize("name", ["C shape, edges cut 20 times", "square with three holes, edges cut 25 times"])
def test_functions_a_host_replaced_measure_the_cells_of_the_search_and_no_others(monkeypatch, name):
    # Replaced module functions are called with keywords, once per batch of
    # cells made together, the distance ring by ring, exterior first; no
    # cell is measured ahead of its split.
    rings = MEASURED_FAST[name]()
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    batches = []
    expected = model_label(rings, batches=batches)
    made, contained_, measured = [], [], []
    monkeypatch.setattr(shapely, "points", keyword_calls(shapely.points, made))
    monkeypatch.setattr(shapely, "contains", keyword_calls(shapely.contains, contained_))
    monkeypatch.setattr(shapely, "distance", keyword_calls(shapely.distance, measured))
    assert Topology.build(copy.deepcopy(rings))["centroid"] == expected
    assert [[tuple(c) for c in call["coords"]] for call in made] == batches
    assert [centres_of(call["b"]) for call in contained_] == batches
    rings_asked = [call["b"] for call in measured]
    per_batch = 1 + len(polygon.interiors)
    assert len(rings_asked) == per_batch * len(batches)
    for k in range(0, len(rings_asked), per_batch):
        assert all(r.equals(e) for r, e in zip(rings_asked[k:k + per_batch],
                                               [polygon.exterior] + list(polygon.interiors)))


class StandIn:
    """A host's stand-in for a shapely polygon: reads pass through to it, but
    shapely's functions refuse it as an argument."""
    def __init__(self, polygon):
        self._polygon = polygon

    def __getattr__(self, name):
        return getattr(self._polygon, name)


@pytest.mark.parametrize("name", ["C shape, edges cut 20 times", "square with three holes, edges cut 25 times"])
def test_a_stand_in_polygon_from_the_hosts_shape_is_searched_as_before(monkeypatch, name):
    # shapely's containment test refuses the stand-in, so every centre counts
    # as inside; its rings are real, so every distance is measured.
    rings = MEASURED_FAST[name]()
    expected = model_label(rings, inside_always=True)
    shape = shapely.geometry.shape
    monkeypatch.setattr(shapely.geometry, "shape", lambda d: StandIn(shape(d)))
    assert Topology.build(rings)["centroid"] == expected


# Polygons whose dict the search makes into a shapely polygon without
# shape()'s loop over every coordinate (True), and polygons that go to
# shape() itself (False: too small for that to pay, vertices of ints or of
# three values, a ring closed by a vertex of the other zero): the same
# result either way.
def _zeros_signed(rings):
    return [[[-0.0 if c == 0 else c for c in v] for v in r] for r in rings]


TINY = 20 * 5e-324
SHAPE_FORMS = {
    "square with 1,000 holes": (True, lambda: [holed_square(30.0, 40, 25)]),
    "river in metres": (True, lambda: [river(2000.0, 20.0, 400, start=(500000.0, 4400000.0))]),
    "random, holes, degrees and metres": (None, lambda: [
        p for scale, origin in ((5.0, (116.0, 39.9)), (3000.0, (500000.0, 4400000.0)))
        for p in random_polygons(7, 20, scale, origin, holes=True)]),
    "self-crossing": (None, lambda: random_polygons(8, 20, 10.0, (0.0, 0.0), holes=True, star=False)),
    "signed zeros": (True, lambda: [_zeros_signed(densified([square(0, 0, 2)], 20))]),
    "subnormal": (True, lambda: [densified([[[0.0, 0.0], [TINY, 0.0], [TINY, TINY], [0.0, TINY],
                                             [0.0, 0.0]]], 20)]),
    "huge": (True, lambda: [densified([[[-1e300, -1e300], [1e300, -1e300], [1e300, 1e300],
                                        [-1e300, 1e300], [-1e300, -1e300]]], 20)]),
    "small": (False, lambda: [[square(0, 0, 2)], [square(0, 0, 40), square(10, 10, 20)]]),
    "ints": (False, lambda: [[[[k, 0] for k in range(40)] + [[40, 3], [0, 3], [0, 0]]]]),
    "three values": (False, lambda: [[[v + [1.0] for v in densified([square(0, 0, 2)], 20)[0]]]]),
    "closed by the other zero": (False, lambda: [[densified([square(0, 0, 2)], 20)[0][:-1]
                                                  + [[-0.0, 0.0]]]]),
}


def shape_calls(polygons):
    """The results of build for each of `polygons`, and how many times
    shapely's shape() ran meanwhile."""
    code = shapely.geometry.shape.__code__
    calls = []
    sys.setprofile(lambda frame, event, arg: calls.append(1)
                   if event == "call" and frame.f_code is code else None)
    try:
        results = [Topology.build(copy.deepcopy(rings)) for rings in polygons]
    finally:
        sys.setprofile(None)
    return results, len(calls)


@pytest.mark.filterwarnings("ignore:overflow encountered:RuntimeWarning",
                            "ignore:invalid value encountered:RuntimeWarning")
@pytest.mark.parametrize("name", SHAPE_FORMS)
def test_the_polygon_is_the_one_shape_makes(monkeypatch, name):
    made_here, polygons = SHAPE_FORMS[name]
    polygons = polygons()
    made, calls = shape_calls(polygons)
    if made_here is not None:
        assert calls == (0 if made_here else len(polygons))
    # A function in shape()'s place makes the search call it: shape() makes
    # every polygon.
    shape = shapely.geometry.shape
    monkeypatch.setattr(shapely.geometry, "shape", lambda d: shape(d))
    assert shape_calls(polygons) == (made, len(polygons))


def test_shape_is_called_when_the_host_replaced_what_it_calls(monkeypatch):
    # shape() calls shapely.linearrings and shapely.polygons by position;
    # a host's replacement of either sees every ring as shape() hands it.
    rings = holed_square(12.0, 10, 10)
    expected = Topology.build(copy.deepcopy(rings))
    for name in ("linearrings", "polygons"):
        real = getattr(shapely, name)
        calls = []
        monkeypatch.setattr(shapely, name, lambda *a, real=real, calls=calls, **k: calls.append(
            (len(a), sorted(k))) or real(*a, **k))
        assert Topology.build(copy.deepcopy(rings)) == expected
        assert calls and all(n == 1 for n, _ in calls)
        monkeypatch.undo()


# Outlines whose edges' boxes overlap widely, in small units and in metres.
JAGGED = {
    "star of 2,000 vertices, 5 units": jagged_star(2000, 2.5),
    "star of 3,000 vertices, 2 km in metres": jagged_star(3000, 1000.0),
    "coastline of 2,049 vertices, 600 m, 6 lakes": coastline(7, 300.0, lakes=6),
    "comb in metres": comb(20000.0, 3000.0, 40, 100.0, 400.0),
}
AS_DEEP = {**{name: SHAPES[name] for name in ["C shape", "L shape", "star", "square with hole",
                                               "off-centre holes", "buffered line"]}, **JAGGED}


@pytest.mark.parametrize("name", AS_DEEP)
def test_label_point_is_as_deep_inside_as_polylabel(name):
    rings = AS_DEEP[name]
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    label = Topology.build(rings)["centroid"]
    point = shapely.Point(label["x"], label["y"])
    assert polygon.contains(point)
    depth = polygon.boundary.distance(point)
    reference = polygon.boundary.distance(polylabel(polygon, 1.0))
    # Both searches stop within the tolerance 1.0 of the deepest point.
    assert depth >= reference - 1.0


def test_a_centroid_outside_loses_to_a_centre_inside():
    rings = SHAPES["C shape"]
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    assert not polygon.contains(polygon.centroid)
    label = Topology.build(rings)["centroid"]
    assert polygon.contains(shapely.Point(label["x"], label["y"]))


def refuse(a, b, **kwargs):
    raise shapely.errors.GEOSException("TopologyException: side location conflict")


def test_a_failing_containment_test_counts_the_centre_inside(monkeypatch):
    rings = SHAPES["C shape"]
    expected = model_label(rings, inside_always=True)
    assert expected != model_label(rings)
    monkeypatch.setattr(shapely, "contains", refuse)
    assert Topology.build(rings)["centroid"] == expected


def test_a_sliver_is_labelled_without_a_grid_of_a_billion_squares():
    # 1 long and 1e-9 wide: squares of the short side would need 1e9 cells.
    sliver = [[[0.0, 0.0], [1.0, 0.0], [1.0, 1e-9], [0.0, 1e-9], [0.0, 0.0]]]
    label = Topology.build(sliver)["centroid"]
    assert 0.0 <= label["x"] <= 1.0 and 0.0 <= label["y"] <= 1e-9


def test_a_search_that_cannot_meet_its_tolerance_ends():
    # 1e20 long and some 2,000 wide, searched to 1.0: meeting the tolerance
    # would take cells without number, so the search stops at its bound.
    triangle = [[[1984, 10**20], [1, 8.5], [2, 180.0]]]
    label = Topology.build(triangle)["centroid"]
    assert 1 <= label["x"] <= 1984 and 8.5 <= label["y"] <= 10**20


def test_an_interrupt_in_the_containment_test_is_not_swallowed(monkeypatch):
    def interrupt(a, b, **kwargs):
        raise KeyboardInterrupt

    monkeypatch.setattr(shapely, "contains", interrupt)
    with pytest.raises(KeyboardInterrupt):
        Topology.build(SHAPES["C shape"])


def test_only_the_centres_whose_containment_fails_count_inside(monkeypatch):
    # A test that fails for some centres only: the others keep their sign.
    contains = shapely.contains

    def refuse_some(a, b, **kwargs):
        if not isinstance(b, shapely.Point) or b.x < 15:
            raise shapely.errors.GEOSException("refused")
        return contains(a, b, **kwargs)

    def west_inside(polygon, point):
        return True if point.x < 15 else polygon.contains(point)

    rings = SHAPES["C shape"]
    expected = model_label(rings, inside_of=west_inside)
    assert expected not in (model_label(rings), model_label(rings, inside_always=True))
    monkeypatch.setattr(shapely, "contains", refuse_some)
    assert Topology.build(rings)["centroid"] == expected


@pytest.mark.parametrize("rings", [
    [[[0, 0], [1, 0], [3, 0], [0, 0]]],  # all vertices on one east-west line
    [[[0, 0], [0, 1], [0, 3], [0, 0]]],  # all vertices on one north-south line
])
def test_a_flat_polygon_is_labelled_by_its_seeds(rings):
    # No covering grid; both seeds lie on the outline (-0.0), so the
    # centroid seed stays.
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    x, y = polygon.centroid.coords[0]
    result = Topology.build(rings)
    assert result["centroid"] == {"x": x, "y": y}
    assert result["area"] == 0.0


# --- polygons narrower than the tolerance ----------------------------------------

def box_ring(w, s, e, n):
    return [[w, s], [e, s], [e, n], [w, n], [w, s]]


# The reproducers: labels the plain search puts in a hole or beside the polygon.
SQUARE_RING = [box_ring(0, 0, 0.5, 0.5), box_ring(0.1, 0.1, 0.4, 0.4)]
THIN_C = [ring((0, 0), (0.6, 0), (0.6, 0.1), (0.1, 0.1), (0.1, 0.5), (0.6, 0.5), (0.6, 0.6),
               (0, 0.6))]
PARCEL = [ring((116.391, 39.901), (116.397, 39.9012), (116.3968, 39.9049), (116.3912, 39.9046))]


def largest_part(value):
    parts = value["coordinates"] if isinstance(value, dict) else [value]
    return max(parts, key=lambda rings: shapely.geometry.shape(
        {"type": "Polygon", "coordinates": rings}).area)


def assert_deep_inside(rings, label):
    # Inside, and at least half as deep as the deepest point: the search
    # goes on until no cell may hold a point twice as deep as its label.
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    point = shapely.Point(label["x"], label["y"])
    assert polygon.contains(point), label
    circle = shapely.maximum_inscribed_circle(polygon, tolerance=polygon.length * 1e-6)
    assert polygon.boundary.distance(point) >= 0.5 * circle.length, label


@pytest.mark.parametrize("value, plain", [
    (SQUARE_RING, {"x": 0.24999999999999994, "y": 0.24999999999999994}),  # in the hole
    (THIN_C, {"x": 0.23750000000000002, "y": 0.3000000000000001}),  # in the gap of the C
    # over a unit across, with arms under a unit
    ([ring((0, 0), (4, 0), (4, 0.3), (0.3, 0.3), (0.3, 3.7), (4, 3.7), (4, 4), (0, 4))],
     {"x": 0.5, "y": 2.5}),
    # the largest part of a multipolygon
    ({"type": "MultiPolygon", "coordinates": [SQUARE_RING, [ring((2, 2), (2.1, 2), (2, 2.1))]]},
     {"x": 0.24999999999999994, "y": 0.24999999999999994}),
])
def test_a_label_outside_a_small_polygon_is_searched_for_inside(value, plain):
    rings = largest_part(value)
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    assert model_label(rings) == plain
    assert not polygon.contains(shapely.Point(plain["x"], plain["y"]))
    assert_deep_inside(rings, Topology.build(copy.deepcopy(value))["centroid"])


# Labels the plain search puts inside stay to the last bit, from a polygon a
# few thousandths of a degree across to hundreds of units.
@pytest.mark.parametrize("value, label", [
    (PARCEL, {"x": 116.39401552511416, "y": 39.90290469217447}),
    ({"type": "MultiPolygon",
      "coordinates": [PARCEL, [ring((116.4, 39.9), (116.401, 39.9), (116.4, 39.901))]]},
     {"x": 116.39401552511416, "y": 39.90290469217447}),
    ([box_ring(10.0, 50.0, 10.4, 50.3), box_ring(10.25, 50.05, 10.35, 50.25)],
     {"x": 10.149999999999999, "y": 50.15}),
    ([ring((0, 0), (3, 0), (3, 0.9), (0.9, 0.9), (0.9, 2.1), (3, 2.1), (3, 3), (0, 3))],
     {"x": 0.375, "y": 1.125}),
    ([box_ring(0, 0, 120, 120), box_ring(10, 10, 110, 110)], {"x": 114.375, "y": 5.625}),
    ([ring((0, 350), (90, 90), (350, 0), (90, -90), (0, -350), (-90, -90), (-350, 0), (-90, 90)),
      ring((-40, -40), (40, -40), (40, 40), (-40, 40))],
     {"x": -116.89453125, "y": 0.68359375}),
])
def test_a_label_inside_stays_as_it_was(value, label):
    result = Topology.build(copy.deepcopy(value))["centroid"]
    assert (repr(result["x"]), repr(result["y"])) == (repr(label["x"]), repr(label["y"]))


def random_small_polygons(seed=22):
    """Star-shaped polygons 0.05 to 0.8 across, every other one with a hole,
    and C shapes of the same sizes with arms of many widths."""
    rng = random.Random(seed)
    polygons = []
    for i in range(160):
        radius = rng.uniform(0.05, 0.8) / 2
        cx, cy = rng.uniform(-179, 179), rng.uniform(-80, 80)
        n = rng.randint(5, 16)
        # one vertex in each of n equal sectors: the centre sees every edge
        angles = [2 * math.pi * (k + rng.random()) / n for k in range(n)]
        rho = [rng.uniform(0.25, 1) * radius for _ in angles]
        shell = [[cx + r * math.cos(a), cy + r * math.sin(a)] for r, a in zip(rho, angles)]
        rings = [shell + [shell[0]]]
        if i % 2:
            clear = shapely.Polygon(shell).exterior.distance(shapely.Point(cx, cy))
            r, m = rng.uniform(0.3, 0.8) * clear, rng.randint(3, 8)
            hole = [[cx + r * math.cos(2 * math.pi * k / m), cy + r * math.sin(2 * math.pi * k / m)]
                    for k in range(m)]
            rings.append(hole + [hole[0]])
        polygons.append(rings)
    for _ in range(40):
        s, t = rng.uniform(0.05, 0.8), rng.uniform(0.08, 0.35)
        x, y = rng.uniform(-179, 179), rng.uniform(-80, 80)
        polygons.append([ring(*((x + s * u, y + s * v) for u, v in (
            (0, 0), (1, 0), (1, t), (t, t), (t, 1 - t), (1, 1 - t), (1, 1), (0, 1))))])
    return polygons


def test_labels_of_small_polygons_are_inside_or_as_they_were():
    moved = 0
    for rings in random_small_polygons():
        polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
        assert polygon.is_valid
        plain = model_label(rings)
        label = Topology.build(rings)["centroid"]
        if polygon.contains(shapely.Point(plain["x"], plain["y"])):
            assert label == plain
        else:
            moved += 1
            assert_deep_inside(rings, label)
    assert moved >= 20  # the set holds many labels the plain search misplaces


@pytest.mark.parametrize("rings, containment", [
    # no area, so no inside to find: a bow-tie whose lobes cancel (labelled
    # on its crossing), a ring out and back along its edges (beside them)
    ([[[0, 0], [0.2, 0.2], [0.2, 0], [0, 0.2], [0, 0]]], None),
    ([[[0, 0], [1, 0], [1, 1], [1, 0], [0, 0]]], None),
    ([box_ring(0, 0, 0.5, 0.5), box_ring(0, 0, 0.5, 0.5)], None),
    # a containment test that fails counts every centre inside
    (THIN_C, refuse),
])
def test_no_area_or_a_failing_containment_test_keeps_the_plain_label(monkeypatch, rings,
                                                                      containment):
    expected = model_label(rings, inside_always=containment is not None)
    if containment is not None:
        monkeypatch.setattr(shapely, "contains", containment)
    assert Topology.build(rings)["centroid"] == expected


def test_a_search_that_never_finds_a_centre_inside_ends_with_its_plain_label():
    # A containment test that answers False for every point, the centre of
    # the inscribed circle included: the label of the plain search stays.
    lines = run_case(f"""
        import numpy, shapely
        shapely.contains = lambda a, b, **kwargs: numpy.zeros(numpy.shape(b), dtype=bool)
        print(repr(Topology.build({THIN_C!r})["centroid"]))
    """)
    never = lambda polygon, point: False  # noqa: E731
    assert ast.literal_eval(lines[-1]) == model_label(THIN_C, inside_of=never)


# Thin polygons, whose plain search ends outside (in the bend of an arc, the
# hole of a ring, beside a river or a V) and whose every cell the search
# refined would cost seconds: labelled by the inscribed circle's centre.
W = 1e-6
THIN = {
    "arc of 131 vertices, 5e-5 wide": thin_arc(0.5, 0.49995, 64),
    "arc of 2,003 vertices": thin_arc(0.5, 0.49995, 1000),
    "ring 1e-6 wide, 1,000 vertices a side": thin_annulus(0.5, 1e-6, 999),
    "river 0.5 long, 1e-4 wide": river(0.5, 1e-4, 2500),
    "V with arms 1e-6 wide": [[[0, 0], [1, 1], [1 - W, 1], [0, W * 1.41], [-1 + W, 1], [-1, 1], [0, 0]]],
    "narrower V": [[[0, 0], [0.6, 0.8], [0.6 - W, 0.8], [0, W * 1.2], [-0.6 + W, 0.8], [-0.6, 0.8],
                    [0, 0]]],
}


@pytest.mark.parametrize("name", THIN)
def test_a_thin_polygon_is_labelled_inside_as_deep_as_its_inscribed_circle(name):
    rings = THIN[name]
    polygon = shapely.geometry.shape({"type": "Polygon", "coordinates": rings})
    assert polygon.is_valid and polygon.area > 0
    plain = model_label(rings)
    assert not polygon.contains(shapely.Point(plain["x"], plain["y"]))
    result = Topology.build(copy.deepcopy(rings))
    assert_deep_inside(rings, result["centroid"])
    west, south, east, north = polygon.bounds
    assert (result["perimeter"], result["area"], result["boundary"]) == (
        polygon.length, polygon.area, {"west": west, "south": south, "east": east, "north": north})


def test_the_label_of_a_search_that_ends_outside_is_the_inscribed_centre(monkeypatch):
    # The module global shapely is asked at the call, by keyword.
    asked = []

    def circle(geometry):
        asked.append(geometry)
        return shapely.LineString([(0.05, 0.3), (0.0, 0.3)])

    monkeypatch.setattr(shapely, "maximum_inscribed_circle", circle)
    assert Topology.build(copy.deepcopy(THIN_C))["centroid"] == {"x": 0.05, "y": 0.3}
    assert len(asked) == 1 and asked[0].equals(shapely.Polygon(THIN_C[0]))
    # labels the plain search finds inside never ask
    Topology.build(SHAPES["C shape"])
    assert len(asked) == 1


def failing_circle(geometry):
    raise shapely.errors.GEOSException("IllegalArgumentException")


@pytest.mark.parametrize("circle", [
    failing_circle,
    lambda geometry: shapely.LineString([(0.3, 0.3), (0.3, 0.4)]),  # a centre outside the C
    lambda geometry: None,  # an answer that is no circle
])
def test_an_inscribed_circle_that_fails_or_lies_outside_keeps_the_plain_label(monkeypatch, circle):
    monkeypatch.setattr(shapely, "maximum_inscribed_circle", circle)
    assert Topology.build(copy.deepcopy(THIN_C))["centroid"] == model_label(THIN_C)


def test_a_host_shapely_without_the_inscribed_circle_keeps_the_plain_label(monkeypatch):
    monkeypatch.delattr(shapely, "maximum_inscribed_circle")
    assert Topology.build(copy.deepcopy(THIN_C))["centroid"] == model_label(THIN_C)


def test_an_interrupt_in_the_inscribed_circle_is_not_swallowed(monkeypatch):
    def interrupt(geometry):
        raise KeyboardInterrupt

    monkeypatch.setattr(shapely, "maximum_inscribed_circle", interrupt)
    with pytest.raises(KeyboardInterrupt):
        Topology.build(copy.deepcopy(THIN_C))


def test_polygon_summary_keys_and_values():
    result = Topology.build([[[0, 0], [2, 0], [2, 2], [0, 2], [0, 0]]])
    assert list(result.items()) == [
        ("centroid", {"x": 1.0, "y": 1.0}), ("perimeter", 8.0), ("area", 4.0),
        ("boundary", {"west": 0.0, "south": 0.0, "east": 2.0, "north": 2.0}),
        ("type", "Polygon")]
    assert list(result["boundary"]) == ["west", "south", "east", "north"]


def test_polygon_measures_count_the_holes():
    result = Topology.build(SHAPES["square with hole"])
    assert (result["perimeter"], result["area"]) == (240.0, 1200.0)


# --- labels of the searches that make many cells, as they were --------------

def shifted(rings, dx, dy):
    return [[[x + dx, y + dy] for x, y in r] for r in rings]


def box_ring_at(w, s, e, n):
    return [[w, s], [e, s], [e, n], [w, n], [w, s]]


# Polygons whose search measures hundreds to 400,000 cells: in metres and in
# degrees, valid and invalid (crossing, self-touching, holes overlapping or
# outside the shell), thin and holed, their edges cut by vertices on them;
# then seeded random polygons.  Their labels were recorded before the
# measuring of cells went through the prepared polygon and the index of the
# outline, and must not move by a bit.
MANY_CELLS = {
    "sliver 100,000 x 1, 2,003 vertices": lambda: sliver(100000.0, 1.0, 1000),
    "sliver 100,000 x 1, edges cut 1,000 times": lambda: densified(sliver(100000.0, 1.0, 1), 1000),
    "river 27 km x 20 m": lambda: river(10000.0, 20.0, 1500, start=(0.0, 0.0), meander=1000.0),
    "river in degrees, edges cut 3 times": lambda: densified(river(0.5, 1e-4, 300), 3),
    "square 30 across, 1,000 holes": lambda: holed_square(30.0, 40, 25),
    "square 3,000 m across, 200 holes": lambda: [[[x * 100, y * 100] for x, y in r]
                                                  for r in holed_square(30.0, 20, 10)],
    "comb in metres": lambda: comb(20000.0, 3000.0, 40, 100.0, 400.0),
    "comb in degrees": lambda: shifted(comb(20.0, 3.0, 40, 0.1, 0.4), 100.0, 30.0),
    "spiral band, 6 turns": lambda: spiral(6, 20.0, 1200),
    "rectangle 20 x 2 km, edges cut 500 times": lambda: densified(
        [box_ring_at(500000.0, 4400000.0, 520000.0, 4402000.0)], 500),
    "square 100 m with a hole, edges cut 7 times": lambda: densified(
        [box_ring_at(0.0, 0.0, 100.0, 100.0), box_ring_at(25.0, 25.0, 50.0, 50.0)], 7),
    "annulus 1 km round a hole of 600 m, 2,000 vertices a circle": lambda: thin_annulus(1000.0, 400.0, 2000),
    "regular 360-gon, 1 km": lambda: [[[1000 * math.cos(math.radians(k)), 1000 * math.sin(math.radians(k))]
                                       for k in range(361)]],
    "bow-tie in metres, edges cut 100 times": lambda: densified(
        [[[0.0, 0.0], [2000.0, 1000.0], [2000.0, 0.0], [0.0, 1000.0], [0.0, 0.0]]], 100),
    "self-touching ring in metres": lambda: densified(
        [[[0.0, 0.0], [1000.0, 0.0], [1000.0, 1000.0], [500.0, 0.0], [0.0, 1000.0], [0.0, 0.0]]], 40),
    "overlapping holes in metres": lambda: densified(
        [box_ring_at(0.0, 0.0, 500.0, 500.0), box_ring_at(100.0, 100.0, 300.0, 300.0),
         box_ring_at(200.0, 200.0, 400.0, 400.0)], 50),
    "hole outside the shell": lambda: densified(
        [box_ring_at(0.0, 0.0, 500.0, 500.0), box_ring_at(600.0, 0.0, 900.0, 300.0)], 50),
    "hole touching the shell": lambda: densified(
        [box_ring_at(0.0, 0.0, 500.0, 500.0), [[0.0, 0.0], [200.0, 100.0], [100.0, 200.0], [0.0, 0.0]]], 40),
    "arc 5e-5 wide, 2,003 vertices": lambda: thin_arc(0.5, 0.49995, 1000),
}
# Rectangles so small that the products of their coordinate differences
# underflow: the plain containment test sees every centre on the outline.
for _scale in ("1e-200", "1e-300", "1e-310"):
    MANY_CELLS[f"rectangle 4,000 x 1 scaled by {_scale}"] = lambda s=float(_scale): [
        box_ring_at(0.0, 0.0, 4000 * s, s)]
for _name, _seed, _origin, _scale, _holes, _star in [
        ("degrees, star-shaped, holes", 2, (-73.0, 41.0), 10.0, True, True),
        ("degrees, self-crossing", 3, (10.0, -30.0), 10.0, False, False),
        ("metres, star-shaped", 5, (500000.0, 4400000.0), 5000.0, False, True),
        ("metres, star-shaped, holes", 6, (300000.0, 3000000.0), 5000.0, True, True),
        ("metres, self-crossing, holes", 8, (990000.0, 5e6), 3000.0, True, False),
        ("feet, star-shaped", 12, (1e6, 2e5), 30000.0, False, True)]:
    for _i, _rings in enumerate(random_polygons(_seed, 4, _scale, _origin, _holes, _star)):
        MANY_CELLS[f"random in {_name} {_i}"] = lambda r=_rings: r
        MANY_CELLS[f"random in {_name} {_i}, edges cut 9 times"] = lambda r=_rings: densified(r, 9)

MANY_CELLS_LABELS = {
    'sliver 100,000 x 1, 2,003 vertices': ('0x1.86a0000000000p+15', '0x1.0000000000000p-1'),
    'sliver 100,000 x 1, edges cut 1,000 times': ('0x1.86a0000000000p+15', '0x1.0000000000000p-1'),
    'river 27 km x 20 m': ('0x1.1d5f1cae9f150p+12', '-0x1.291f7dbfa0d1dp+9'),
    'river in degrees, edges cut 3 times': ('0x1.d047c0954dcf0p+6', '0x1.3f33333333333p+5'),
    'square 30 across, 1,000 holes': ('0x1.4a00000000000p+3', '0x1.e000000000000p-1'),
    'square 3,000 m across, 200 holes': ('0x1.a728200000000p+9', '0x1.62d0080000000p+11'),
    'comb in metres': ('0x1.4cd12c0000000p+13', '0x1.fc4d000000000p+7'),
    'comb in degrees': ('0x1.a080000000000p+6', '0x1.e600000000000p+4'),
    'spiral band, 6 turns': ('0x1.4d0ec01e61f20p+8', '-0x1.a0acb6b5b4762p+7'),
    'rectangle 20 x 2 km, edges cut 500 times': ('0x1.f20c000000000p+18', '0x1.0c9da00000000p+22'),
    'square 100 m with a hole, edges cut 7 times': ('0x1.1ad0000000000p+6', '0x1.1ad0000000000p+6'),
    'annulus 1 km round a hole of 600 m, 2,000 vertices a circle': ('-0x1.5c63800000000p+9', '0x1.8911000000000p+8'),
    'regular 360-gon, 1 km': ('0x0.0p+0', '0x0.0p+0'),
    'bow-tie in metres, edges cut 100 times': ('0x1.3515000000000p+8', '0x1.f383000000000p+8'),
    'self-touching ring in metres': ('0x1.7dd6000000000p+7', '0x1.7dd6000000000p+7'),
    'overlapping holes in metres': ('0x1.9064000000000p+6', '0x1.8fe7000000000p+8'),
    'hole outside the shell': ('0x1.f400000000000p+7', '0x1.f400000000000p+7'),
    'hole touching the shell': ('0x1.26ec000000000p+8', '0x1.26ec000000000p+8'),
    'arc 5e-5 wide, 2,003 vertices': ('-0x1.fff83948d1c24p-2', '-0x1.904b4b66e52f2p-10'),
    'rectangle 4,000 x 1 scaled by 1e-200': ('0x0.0p+0', '0x0.0p+0'),
    'rectangle 4,000 x 1 scaled by 1e-300': ('0x0.0p+0', '0x0.0p+0'),
    'rectangle 4,000 x 1 scaled by 1e-310': ('0x0.0p+0', '0x0.0p+0'),
    'random in degrees, star-shaped, holes 0': ('-0x1.fd4a7ea912d25p+5', '0x1.01c87c9918b46p+5'),
    'random in degrees, star-shaped, holes 0, edges cut 9 times': ('-0x1.fd4a7ea912d25p+5', '0x1.01c87c9918b46p+5'),
    'random in degrees, star-shaped, holes 1': ('-0x1.23346bcb73f63p+6', '0x1.97d0c7d0f14eap+5'),
    'random in degrees, star-shaped, holes 1, edges cut 9 times': ('-0x1.23346bcb73f58p+6', '0x1.97d0c7d0f14f4p+5'),
    'random in degrees, star-shaped, holes 2': ('-0x1.3846dbb532b00p+6', '0x1.6a33dba5c91d4p+5'),
    'random in degrees, star-shaped, holes 2, edges cut 9 times': ('-0x1.3846dbb532b00p+6', '0x1.6a33dba5c91d4p+5'),
    'random in degrees, star-shaped, holes 3': ('-0x1.1964ca45a0f45p+6', '0x1.825e3a92e83e6p+5'),
    'random in degrees, star-shaped, holes 3, edges cut 9 times': ('-0x1.1964ca45a0f45p+6', '0x1.825e3a92e83e6p+5'),
    'random in degrees, self-crossing 0': ('0x1.5a60ec4a9254ap+3', '-0x1.0445aecb23783p+5'),
    'random in degrees, self-crossing 0, edges cut 9 times': ('0x1.5a60ec4a9254ap+3', '-0x1.0445aecb23783p+5'),
    'random in degrees, self-crossing 1': ('0x1.882c2f59a170ep+1', '-0x1.10b7cfd704376p+5'),
    'random in degrees, self-crossing 1, edges cut 9 times': ('0x1.882c2f59a170ap+1', '-0x1.10b7cfd704370p+5'),
    'random in degrees, self-crossing 2': ('0x1.972d3d0d47cebp+2', '-0x1.0493ffed92fc7p+5'),
    'random in degrees, self-crossing 2, edges cut 9 times': ('0x1.972d3d0d47ce7p+2', '-0x1.0493ffed92fc8p+5'),
    'random in degrees, self-crossing 3': ('0x1.0878000f3bd91p+3', '-0x1.20130954caf9cp+5'),
    'random in degrees, self-crossing 3, edges cut 9 times': ('0x1.0878000f3bd91p+3', '-0x1.20130954caf9cp+5'),
    'random in metres, star-shaped 0': ('0x1.ea9ef6dc3a408p+18', '0x1.0cbbca9244626p+22'),
    'random in metres, star-shaped 0, edges cut 9 times': ('0x1.ea9ef6dc3a408p+18', '0x1.0cbbca9244626p+22'),
    'random in metres, star-shaped 1': ('0x1.ec914a64e374fp+18', '0x1.0c9f55026f9acp+22'),
    'random in metres, star-shaped 1, edges cut 9 times': ('0x1.ec914a64e374fp+18', '0x1.0c9f55026f9acp+22'),
    'random in metres, star-shaped 2': ('0x1.e3eed70db7f5dp+18', '0x1.0c54ebddc553cp+22'),
    'random in metres, star-shaped 2, edges cut 9 times': ('0x1.e3eed70db7f5dp+18', '0x1.0c54ebddc553cp+22'),
    'random in metres, star-shaped 3': ('0x1.e5d1fbd83f8d7p+18', '0x1.0c8c2b293e8d2p+22'),
    'random in metres, star-shaped 3, edges cut 9 times': ('0x1.e5d1fbd83f8d7p+18', '0x1.0c8c2b293e8d2p+22'),
    'random in metres, star-shaped, holes 0': ('0x1.280a00f813551p+18', '0x1.6e3caec901edbp+21'),
    'random in metres, star-shaped, holes 0, edges cut 9 times': ('0x1.280a00f813551p+18', '0x1.6e3caec901edbp+21'),
    'random in metres, star-shaped, holes 1': ('0x1.29d91af112203p+18', '0x1.6daaa517aa799p+21'),
    'random in metres, star-shaped, holes 1, edges cut 9 times': ('0x1.29d91af112203p+18', '0x1.6daaa517aa799p+21'),
    'random in metres, star-shaped, holes 2': ('0x1.270921a8fdcb0p+18', '0x1.6dad9c9d6f65bp+21'),
    'random in metres, star-shaped, holes 2, edges cut 9 times': ('0x1.270921a8fdcb0p+18', '0x1.6dad9c9d6f65bp+21'),
    'random in metres, star-shaped, holes 3': ('0x1.2078a5b264350p+18', '0x1.6e86d984a045cp+21'),
    'random in metres, star-shaped, holes 3, edges cut 9 times': ('0x1.2078a5b264350p+18', '0x1.6e86d984a045cp+21'),
    'random in metres, self-crossing, holes 0': ('0x1.e4be867657a45p+19', '0x1.3109dc0258db2p+22'),
    'random in metres, self-crossing, holes 0, edges cut 9 times': ('0x1.e4be867657a45p+19', '0x1.3109dc0258db2p+22'),
    'random in metres, self-crossing, holes 1': ('0x1.e3465bd85271bp+19', '0x1.3152c3421fcc0p+22'),
    'random in metres, self-crossing, holes 1, edges cut 9 times': ('0x1.e3465bd85271bp+19', '0x1.3152c3421fcc0p+22'),
    'random in metres, self-crossing, holes 2': ('0x1.e40e809fd0a7cp+19', '0x1.31273e50d53e9p+22'),
    'random in metres, self-crossing, holes 2, edges cut 9 times': ('0x1.e40e809fd0a7cp+19', '0x1.31273e50d53e9p+22'),
    'random in metres, self-crossing, holes 3': ('0x1.e2b8c7f1168afp+19', '0x1.3108447966131p+22'),
    'random in metres, self-crossing, holes 3, edges cut 9 times': ('0x1.e2b8c7f1168afp+19', '0x1.3108447966131p+22'),
    'random in feet, star-shaped 0': ('0x1.eccc1d0d3f4c0p+19', '0x1.9a11fc08e7010p+17'),
    'random in feet, star-shaped 0, edges cut 9 times': ('0x1.eccc1d0d3f4c0p+19', '0x1.9a11fc08e7010p+17'),
    'random in feet, star-shaped 1': ('0x1.eb7152de26116p+19', '0x1.9a3bbc7ac4379p+17'),
    'random in feet, star-shaped 1, edges cut 9 times': ('0x1.eb7152de26116p+19', '0x1.9a3bbc7ac4379p+17'),
    'random in feet, star-shaped 2': ('0x1.e47c0d56579f3p+19', '0x1.a1eb399928281p+17'),
    'random in feet, star-shaped 2, edges cut 9 times': ('0x1.e47c0d56579f3p+19', '0x1.a1eb399928281p+17'),
    'random in feet, star-shaped 3': ('0x1.dab9af8a87549p+19', '0x1.abe56f5ee8ebbp+17'),
    'random in feet, star-shaped 3, edges cut 9 times': ('0x1.dab9af8a87549p+19', '0x1.abe56f5ee8ebbp+17'),
}


# The tiny rectangles' distances divide underflowed lengths, which numpy
# reports.
@pytest.mark.filterwarnings("ignore:invalid value encountered in distance:RuntimeWarning")
@pytest.mark.parametrize("name", MANY_CELLS)
def test_labels_of_searches_of_many_cells_are_as_they_were(name):
    label = Topology.build(MANY_CELLS[name]())["centroid"]
    assert (label["x"].hex(), label["y"].hex()) == MANY_CELLS_LABELS[name]


# --- containment through the prepared polygon ----------------------------------

def prepared_contains(polygon, point):
    """The prepared polygon's test: the parity of a ray's crossings with all
    the rings together, where the plain test takes each ring alone."""
    shapely.prepare(polygon)
    return polygon.contains(point)


# A C shape 600 across with arms 100 wide, open to the east: its opening
# lies outside it and inside its box, where the search looks.
C_600 = ring((0.0, 0.0), (600.0, 0.0), (600.0, 100.0), (100.0, 100.0), (100.0, 300.0), (100.0, 500.0),
             (600.0, 500.0), (600.0, 600.0), (0.0, 600.0))
# Holes that repeat, nest, overlap, lie in the opening of the C or across
# its arm, or pass twice through the vertex where they touch the shell, a
# vertex of the shell or a point inside its edge (a loop inside the arm
# reaching near its west side, one in the opening): a
# point in two holes, or in a hole and not the shell, is inside by the
# prepared test's count and outside by the plain test, and there lies the
# deepest such point.
HOLES_MISPLACED = {
    "a hole given twice": [box_ring_at(0.0, 0.0, 400.0, 400.0), box_ring_at(100.0, 100.0, 300.0, 300.0),
                           box_ring_at(100.0, 100.0, 300.0, 300.0)],
    "a hole inside a hole": [box_ring_at(0.0, 0.0, 400.0, 400.0), box_ring_at(40.0, 40.0, 360.0, 360.0),
                             box_ring_at(80.0, 80.0, 320.0, 320.0)],
    "overlapping holes": [box_ring_at(0.0, 0.0, 400.0, 400.0), box_ring_at(20.0, 20.0, 300.0, 300.0),
                          box_ring_at(100.0, 100.0, 380.0, 380.0)],
    "a hole in the opening of a C": [C_600, box_ring_at(150.0, 150.0, 550.0, 450.0)],
    "a hole across the arm of a C": [C_600, box_ring_at(150.0, 150.0, 550.0, 550.0)],
    "a hole through the vertex it touches twice": [
        C_600, [[100.0, 300.0], [5.0, 250.0], [5.0, 350.0], [100.0, 300.0], [550.0, 120.0], [550.0, 480.0],
                [100.0, 300.0]]],
    "a hole twice through a point inside the shell's edge": [
        C_600[:4] + C_600[5:], [[100.0, 300.0], [5.0, 250.0], [5.0, 350.0], [100.0, 300.0], [550.0, 120.0],
                                [550.0, 480.0], [100.0, 300.0]]],
}


# Rings of five vertices that run along two sides of their box and back,
# which the prepared test takes for the rectangle they span.
FOLDED_BOXES = {
    "along two sides and back": [ring((100.0, 200.0), (200.0, 200.0), (200.0, 100.0), (200.0, 200.0))],
    "out, back and up": [ring((0.0, 0.0), (300.0, 0.0), (0.0, 0.0), (0.0, 200.0))],
    "in metres": [ring((500000.0, 4.2e6), (500000.0, 4.21e6), (520000.0, 4.21e6), (500000.0, 4.21e6))],
}


# As floats, the search takes the vertices from the dict; as ints, it reads
# them back from the polygon.
@pytest.mark.parametrize("number", [float, int])
@pytest.mark.parametrize("name", list(HOLES_MISPLACED) + list(FOLDED_BOXES))
def test_where_the_prepared_test_parts_from_the_plain_one_the_plain_label_is_kept(name, number):
    rings = HOLES_MISPLACED.get(name) or FOLDED_BOXES[name]
    label = model_label(rings)
    # The fixture reaches the points where the two tests part.
    assert model_label(rings, inside_of=prepared_contains) != label
    given = [[[number(x), number(y)] for x, y in r] for r in rings]
    assert Topology.build(given)["centroid"] == label


def test_a_hosts_rings_are_searched_as_made_not_as_given(monkeypatch):
    # The host's linearrings makes the second hole overlap the first: the
    # vertices the dict gives (holes apart) must not stand for the polygon's.
    given = [box_ring_at(0.0, 0.0, 400.0, 400.0), box_ring_at(20.0, 20.0, 300.0, 300.0),
             box_ring_at(330.0, 330.0, 380.0, 380.0)]
    made = HOLES_MISPLACED["overlapping holes"]
    label = model_label(made)
    real = shapely.linearrings

    def linearrings(coords, *args, **kwargs):
        if numpy.asarray(coords).tolist() == given[2]:
            coords = made[2]
        return real(coords, *args, **kwargs)

    monkeypatch.setattr(shapely, "linearrings", linearrings)
    assert Topology.build(copy.deepcopy(given))["centroid"] == label


# Rings that meet only at single points (vertices, or a vertex inside an
# edge), and rings that meet along an edge, each labelled as the plain test
# has it.
HOLES_TOUCHING = {
    "a chain of holes touching at corners": [box_ring_at(0.0, 0.0, 500.0, 500.0)] + [
        ring((x, 250.0), (x + 50.0, 200.0), (x + 100.0, 250.0), (x + 50.0, 300.0)) for x in (50.0, 150.0, 250.0)],
    "holes at every corner of the shell": [box_ring_at(0.0, 0.0, 400.0, 400.0)] + [
        ring((x, y), (x + 60.0 * (1 - 2 * (x > 0)), y + 20.0 * (1 - 2 * (y > 0))),
             (x + 20.0 * (1 - 2 * (x > 0)), y + 60.0 * (1 - 2 * (y > 0))))
        for x, y in ((0.0, 0.0), (400.0, 0.0), (400.0, 400.0), (0.0, 400.0))],
    "a hole along an edge of another": [box_ring_at(0.0, 0.0, 400.0, 400.0), box_ring_at(50.0, 50.0, 200.0, 200.0),
                                        box_ring_at(200.0, 80.0, 300.0, 180.0)],
    "a hole's vertex inside the shell's edge": [box_ring_at(0.0, 0.0, 400.0, 400.0),
                                                ring((0.0, 200.0), (150.0, 120.0), (150.0, 280.0))],
}


@pytest.mark.parametrize("name", HOLES_TOUCHING)
def test_touching_rings_keep_the_label_of_the_plain_containment_test(name):
    rings = HOLES_TOUCHING[name]
    assert Topology.build(copy.deepcopy(rings))["centroid"] == model_label(rings)


def disc_touched(n=2000, repeat_shell=False, repeat_hole=False):
    """A disc of n vertices, 2,000 across, with a triangular hole touching
    its first vertex; either ring may repeat the vertex where they touch."""
    outer = [[1000.0 * math.cos(2 * math.pi * k / n), 1000.0 * math.sin(2 * math.pi * k / n)] for k in range(n)]
    outer = ([list(outer[0])] if repeat_shell else []) + outer + [list(outer[0])]
    hole = [[1000.0, 0.0]] * (2 if repeat_hole else 1) + [[500.0, -100.0], [500.0, 100.0], [1000.0, 0.0]]
    return [outer, [list(v) for v in hole]]


# A valid polygon whose rings touch at single points is prepared as soon as
# the plain test has cost enough: a vertex repeated there or not, edges that
# leave the point along one line.
TOUCHING_PREPARED = {
    "a hole touching a disc": disc_touched(),
    "the disc's vertex repeated": disc_touched(repeat_shell=True),
    "the hole's vertex repeated": disc_touched(repeat_hole=True),
    "both repeated": disc_touched(repeat_shell=True, repeat_hole=True),
    "a chain of 100 diamonds": diamond_chain(100),
    # each small hole asks the tree of thousands of chunks a few times
    "a chain of 2,000 diamonds": diamond_chain(2000),
    "a chain of 2,000 triangles": diamond_chain(2000, triangles=True),
}


def built_prepared(monkeypatch, rings):
    """Whether Topology.build prepared the polygon it made of `rings`."""
    made = []
    shape = shapely.geometry.shape
    monkeypatch.setattr(shapely.geometry, "shape", lambda d: made.append(shape(d)) or made[-1])
    Topology.build(copy.deepcopy(rings))
    return shapely.is_prepared(made[0])


@pytest.mark.parametrize("name", TOUCHING_PREPARED)
def test_rings_touching_at_single_points_are_prepared(monkeypatch, name):
    rings = TOUCHING_PREPARED[name]
    assert shapely.is_valid(shapely.Polygon(rings[0], rings[1:]))
    assert built_prepared(monkeypatch, rings)


def u_with_holes(*extra):
    """A U 3,000 across, notched from the north down to 1,500, with 3,600
    small square holes in rows in its south-west, and `extra` holes last."""
    u = ring((0.0, 0.0), (3000.0, 0.0), (3000.0, 3000.0), (2000.0, 3000.0), (2000.0, 1500.0),
             (1000.0, 1500.0), (1000.0, 3000.0), (0.0, 3000.0))
    step = 1000.0 / 61
    grid = [box_ring_at(step * (i + 1), step * (j + 1), step * (i + 1.25), step * (j + 1.25))
            for i in range(60) for j in range(60)]
    return [u] + grid + [list(r) for r in extra]


# In the U's west arm, open to the east.
C_HOLE = ring((100.0, 2000.0), (500.0, 2000.0), (500.0, 2040.0), (140.0, 2040.0), (140.0, 2360.0),
              (500.0, 2360.0), (500.0, 2400.0), (100.0, 2400.0))


# Among thousands of holes, a hole whose vertex no other hole's box holds is
# placed by the shell's crossings alone: one in the U's notch lies outside it,
# one in the cavity of a C-shaped hole lies outside that hole.
@pytest.mark.parametrize("extra, valid", [
    ((), True),
    ((C_HOLE, box_ring_at(200.0, 2150.0, 250.0, 2200.0)), True),
    ((box_ring_at(1400.0, 2000.0, 1500.0, 2100.0),), False),
    ((C_HOLE, box_ring_at(110.0, 2100.0, 130.0, 2120.0)), False),
    ((box_ring_at(17.4, 17.4, 19.4, 19.4),), False),
])
def test_among_thousands_of_holes_each_is_placed_as_shapely_places_it(monkeypatch, extra, valid):
    rings = u_with_holes(*extra)
    assert shapely.is_valid(shapely.Polygon(rings[0], rings[1:])) == valid
    assert built_prepared(monkeypatch, rings) == valid




# Families of some three thousand polygons, in degrees and metres, valid and
# self-crossing, with holes that lie apart, touch, overlap or stray, jagged
# outlines among them.  The digests of their labels were recorded while the
# search still asked shapely's validity test before preparing a polygon; the
# search that prepares by the layout of the holes must not move a bit of them.
LABEL_FAMILIES = {
    "random in degrees, star-shaped, holes": lambda: random_polygons(101, 400, 10.0, (-73.0, 41.0), True, True),
    "random in degrees, self-crossing, holes": lambda: random_polygons(102, 400, 10.0, (10.0, -30.0), True, False),
    "random in metres, star-shaped, holes": lambda: random_polygons(103, 300, 500.0, (500000.0, 4400000.0),
                                                                    True, True),
    "random in metres, self-crossing, holes": lambda: random_polygons(104, 300, 300.0, (990000.0, 5e6), True, False),
    "random in metres, self-crossing": lambda: random_polygons(107, 300, 500.0, (300000.0, 3000000.0), False, False),
    "jagged stars in metres": lambda: [jagged_star(20 + 3 * k, 20.0 + 2.0 * k, seed=k) for k in range(150)],
    "coastlines with lakes in metres": lambda: [coastline(2 + k % 4, 30.0 + 3.0 * k, seed=k, lakes=k % 9)
                                                for k in range(100)],
    "coastlines in degrees": lambda: [coastline(2 + k % 5, 0.5 + 0.1 * k, seed=k, centre=(116.0, 39.0))
                                      for k in range(50)],
    "holed layouts in metres": lambda: holed_layouts(106, 400, 300.0),
}
LABEL_DIGESTS = {
    'random in degrees, star-shaped, holes': '23a0b66892f690ae',
    'random in degrees, self-crossing, holes': 'c19f9cff59f04fb6',
    'random in metres, star-shaped, holes': 'f0d2564733cd91e1',
    'random in metres, self-crossing, holes': '372aa65ca8318962',
    'random in metres, self-crossing': 'c6ca6b91a9368e81',
    'jagged stars in metres': '12e7816d479bce21',
    'coastlines with lakes in metres': '865607a451a5c427',
    'coastlines in degrees': '92e1381a8679fb32',
    'holed layouts in metres': 'bf2994f2e365e5ef',
}


@pytest.mark.parametrize("name", LABEL_FAMILIES)
def test_labels_of_polygon_families_are_as_they_were(name):
    digest = hashlib.sha256()
    for rings in LABEL_FAMILIES[name]():
        label = Topology.build(rings)["centroid"]
        digest.update(f"{label['x'].hex()} {label['y'].hex()}\n".encode())
    assert digest.hexdigest()[:16] == LABEL_DIGESTS[name]


# --- the other types -------------------------------------------------------------

def box(w, s, e, n):
    return {"west": w, "south": s, "east": e, "north": n}


@pytest.mark.parametrize("value, expected", [
    ([1, 2], {"type": "Point", "centroid": {"x": 1.0, "y": 2.0}, "boundary": box(1.0, 2.0, 1.0, 2.0)}),
    ([1, 2, 3], {"type": "Point", "centroid": {"x": 1.0, "y": 2.0}, "boundary": box(1.0, 2.0, 1.0, 2.0)}),
    ("POINT(-115.81 37.24)", {"type": "Point", "centroid": {"x": -115.81, "y": 37.24},
                              "boundary": box(-115.81, 37.24, -115.81, 37.24)}),
    (shapely.Point(-115.81, 37.24), {"type": "Point", "centroid": {"x": -115.81, "y": 37.24},
                                     "boundary": box(-115.81, 37.24, -115.81, 37.24)}),
    ({"coordinates": [1, 2]}, {"type": "Point", "centroid": {"x": 1.0, "y": 2.0},
                               "boundary": box(1.0, 2.0, 1.0, 2.0)}),
    ({"type": None, "coordinates": [1, 2]}, {"type": "Point", "centroid": {"x": 1.0, "y": 2.0},
                                             "boundary": box(1.0, 2.0, 1.0, 2.0)}),
    ({"type": "MultiPoint", "coordinates": [[0, 0], [10, 0], [4, 1]]},
     {"type": "MultiPoint", "centroid": {"x": 4.0, "y": 1.0}, "boundary": box(0.0, 0.0, 10.0, 1.0)}),
    ({"type": "MultiPoint", "coordinates": [[0, 0], [2, 0]]},
     {"type": "MultiPoint", "centroid": {"x": 0.0, "y": 0.0}, "boundary": box(0.0, 0.0, 2.0, 0.0)}),
    ({"type": "MultiPoint", "coordinates": []},
     {"type": "MultiPoint", "centroid": {"x": None, "y": None},
      "boundary": box(math.inf, math.inf, -math.inf, -math.inf)}),
    ([[0, 0], [1, 0], [1, 3]],
     {"type": "LineString", "centroid": {"x": 1.0, "y": 1.0}, "boundary": box(0.0, 0.0, 1.0, 3.0),
      "length": 4.0}),
    ({"type": "MultiLineString", "coordinates": [[[0, 0], [1, 0]], [[0, 5], [4, 5]]]},
     {"type": "MultiLineString", "centroid": {"x": 2.0, "y": 5.0},
      "boundary": box(0.0, 0.0, 4.0, 5.0), "length": 5.0}),
    # of two equally long lines the later one is labelled
    ({"type": "MultiLineString", "coordinates": [[[0, 0], [2, 0]], [[0, 5], [2, 5]]]},
     {"type": "MultiLineString", "centroid": {"x": 1.0, "y": 5.0},
      "boundary": box(0.0, 0.0, 2.0, 5.0), "length": 4.0}),
    ([[square(0, 0, 1)], [[[10, 10], [14, 10], [14, 12], [10, 12], [10, 10]]]],
     {"type": "MultiPolygon", "centroid": {"x": 12.0, "y": 11.0},
      "boundary": box(0.0, 0.0, 14.0, 12.0), "perimeter": 16.0, "area": 9.0}),
    # measured as plane values: steps across 180 degrees are taken as written
    ([[[[179.0, 10.0], [-179.0, 10.0], [-179.0, 11.0], [179.0, 11.0]]]],
     {"type": "MultiPolygon", "centroid": {"x": 0.0, "y": 10.5},
      "boundary": box(-179.0, 10.0, 179.0, 11.0), "perimeter": 718.0, "area": 358.0}),
    # of two polygons of equal area the later one is labelled
    ([[square(0, 0, 2)], [square(10, 0, 2)]],
     {"type": "MultiPolygon", "centroid": {"x": 11.0, "y": 1.0},
      "boundary": box(0.0, 0.0, 12.0, 2.0), "perimeter": 16.0, "area": 8.0}),
    ({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [0, 0]},
                                                   {"type": "Point", "coordinates": [2, 2]}]},
     {"type": "GeometryCollection", "centroid": {"x": 1.0, "y": 1.0},
      "boundary": box(0.0, 0.0, 2.0, 2.0)}),
])
def test_summary(value, expected):
    result = Topology.build(value)
    assert result == expected
    assert list(result) == list(expected)


def test_a_line_of_length_zero_is_labelled_at_its_first_vertex():
    # The texts of [0, 0] and [0.0, 0.0] differ, so both vertices stay.
    result = Topology.build([[0, 0], [0.0, 0.0]])
    assert result["centroid"] == {"x": 0.0, "y": 0.0}
    assert isinstance(result["centroid"]["x"], float)
    assert result["length"] == 0.0
    result = Topology.build({"type": "MultiLineString", "coordinates": [[[3, 4], [3.0, 4.0]]]})
    assert result["centroid"] == {"x": 3.0, "y": 4.0}


def test_lines_and_polygons_are_cleaned_in_place():
    line = [[0, 0], [1, 1], [1, 1], [2, 0]]
    Topology.build(line)
    assert line == [[0, 0], [1, 1], [2, 0]]
    small, large = square(0, 0, 1), square(0, 0, 4)
    polygon = [small, large]
    Topology.build({"type": "MultiPolygon", "coordinates": [polygon]})
    assert polygon[0] == large  # area() moved the largest ring to the front


def test_text_and_shapely_input_are_summarised_again():
    calls = []

    class Recording(Topology):
        @classmethod
        def build(cls, coordinates):
            calls.append(type(coordinates).__name__)
            return super().build(coordinates)

        @classmethod
        def length(cls, coordinates, crs=2000):
            calls.append(("length", crs))
            return super().length(coordinates=coordinates, crs=crs)

    Recording.build("LINESTRING (0 0, 4 0)")
    Recording.build(shapely.LineString([(0, 0), (4, 0)]))
    assert calls == ["str", "dict", ("length", 0), "LineString", "dict", ("length", 0)]


@pytest.mark.parametrize("value, error, message", [
    ({"type": "Polygon", "coordinates": (1, 2)}, Exception,
     "Invalid type in [coordinates] parameter. Should be [list]"),
    ({"type": "MultiPoint", "geometries": []}, Exception, "Invalid type in [coordinates] parameter"),
    ({"geometries": []}, KeyError, "'type'"),
    ({"type": "Point"}, Exception,
     'Invalid [coordinates] parameter. ["coordinates/geometries" not found]'),
    ((1, 2), Exception, "[tuple] is not a valid type in [coordinates] parameter."),
    (None, Exception, "[NoneType] is not a valid type in [coordinates] parameter."),
    (shapely.LinearRing([(0, 0), (1, 0), (1, 1)]), Exception,
     "[LinearRing] is not a valid type in [coordinates] parameter."),
    (type("Sub", (list,), {})([1, 2]), Exception, "[Sub] is not a valid type in [coordinates] parameter."),
    ([[[[[0, 0]]]]], Exception, "Geometric type [None] not supported in [coordinates] parameters."),
    ({"type": "point", "coordinates": [1, 2]}, Exception,
     "Geometric type [point] not supported in [coordinates] parameters."),
    (["a", 1], Exception,
     "Invalid [coordinates: ['a', 1]] parameter. [could not convert string to float: 'a']"),
    ({"type": "MultiPoint", "coordinates": [[0, 0], (1, 1)]}, Exception,
     "Invalid [coordinates: (1, 1)] parameter."),
    ({"type": "LineString", "coordinates": [[[0, 0], [1, 1]]]}, Exception,
     "The number of valid coordinates must be > 1."),
    ({"type": "MultiLineString", "coordinates": []}, ValueError, "min() iterable argument is empty"),
    ([], IndexError, "list index out of range"),
    ({"type": "GeometryCollection", "geometries": []}, AttributeError, "centroid"),
])
def test_failures(value, error, message):
    with pytest.raises(error) as caught:
        Topology.build(value)
    assert type(caught.value) is error
    assert message in str(caught.value)


def test_projected_units_measure_except_as_a_multipolygon():
    # area() measures a multipolygon's polygons at code 0, and still looks
    # up each ring's smallest and largest x as a longitude
    square = [[500000.0, 3000000.0], [501000.0, 3000000.0], [501000.0, 3001000.0],
              [500000.0, 3000000.0]]
    polygon = Topology.build({"type": "Polygon", "coordinates": [list(square)]})
    assert (polygon["area"], polygon["perimeter"]) == (500000.0, 2000.0 + 1000.0 * 2 ** 0.5)
    line = Topology.build({"type": "MultiLineString", "coordinates": [list(square)]})
    assert line["length"] == 2000.0 + 1000.0 * 2 ** 0.5
    with pytest.raises(Exception) as refused:
        Topology.build({"type": "MultiPolygon", "coordinates": [[list(square)]]})
    assert "Invalid [longitude: 500000.0] parameter." in str(refused.value)
    # in degrees, the bounds are exact
    edge = [[-180.0, 0.0], [180.0, 0.0], [0.0, 1.0]]
    assert Topology.build({"type": "MultiPolygon", "coordinates": [[edge]]})["area"] == 180.0
    edge[1][0] = 180.00000000000006
    with pytest.raises(Exception) as refused:
        Topology.build({"type": "MultiPolygon", "coordinates": [[edge]]})
    assert "[longitude: 180.00000000000006]" in str(refused.value)


@pytest.mark.parametrize("point, vertex", [
    ([5], [5]),
    ({"type": "Point", "coordinates": []}, []),
])
def test_a_short_point_is_worded_as_area_words_a_short_vertex(point, vertex):
    with pytest.raises(ValueError) as short:
        Topology.area([[0, 0], vertex, [1, 1]], 0)
    with pytest.raises(Exception) as caught:
        Topology.build(point)
    shown = repr(point if isinstance(point, list) else vertex)
    assert str(caught.value) == f"Invalid [coordinates: {shown}] parameter. [{short.value}]"
    assert str(short.value).startswith("need more than ")


def test_a_point_failure_keeps_its_cause():
    with pytest.raises(Exception) as caught:
        Topology.build([5])
    assert isinstance(caught.value.__context__, ValueError)


# --- values whose conversion changes the caller's lists ------------------------

# `h` is the hostile value; the builder places it and gives it a home.
@pytest.mark.parametrize("build, hook, kind", [
    # x of a member of a multipoint empties the member list
    ("h = hostile(1.0, HOOK, KIND); pts = [[h, 1.0], [2.0, 2.0], [3.0, 1.0]]; h.home = pts;"
     "arg = {'type': 'MultiPoint', 'coordinates': pts}", "__float__", "clear"),
    # x of a point pops the point's own y
    ("h = hostile(1, HOOK, KIND); h.home = arg = [h, 2.0]", "__index__", "pop"),
    # a vertex of the line walked for its midpoint grows the line
    ("h = hostile(1.0, HOOK, KIND); h.home = line = [[0.0, 0.0], [h, 0.0], [2.0, 0.0]];"
     "arg = {'type': 'LineString', 'coordinates': line}", "__float__", "append"),
])
def test_members_changed_while_they_are_summarised(build, hook, kind):
    run_call(build, hook, kind, "Topology.build(arg)")


def nudged(rings, steps):
    """The rings with every vertex moved `steps` ulps (north-east for a
    positive count), so that cell centres on an edge or a vertex fall an ulp
    or two to either side of it."""
    def move(c):
        for _ in range(abs(steps)):
            c = math.nextafter(c, math.inf if steps > 0 else -math.inf)
        return c
    return [[[move(x), move(y)] for x, y in r] for r in rings]


def hole_row(count, across=2.5, invalid=False):
    """A shell 10 tall and 10 * count long with square holes in a row, their
    sides on the lines the search's quarters are centred on; `invalid` adds
    a hole across the shell's south-west corner."""
    shell = box_ring_at(0.0, 0.0, 10.0 * count, 10.0)
    holes = [box_ring_at(10.0 * i + 5.0 - across, 5.0 - across, 10.0 * i + 5.0 + across, 5.0 + across)
             for i in range(count)]
    return [shell] + holes + ([box_ring_at(-2.5, -2.5, 2.5, 2.5)] if invalid else [])


def diamond_grid(k, touching=True):
    """A square 10 * k across with a diamond hole in each square of a grid of
    10; the diamonds of the outer row and column reach the shell, each
    touching it twice at a corner (or once along a side) when `touching`."""
    holes = []
    for i in range(k):
        for j in range(k):
            r = 5.0 if touching and (i in (0, k - 1) or j in (0, k - 1)) else 2.5
            cx, cy = 10.0 * i + 5.0, 10.0 * j + 5.0
            holes.append(ring((cx - r, cy), (cx, cy - r), (cx + r, cy), (cx, cy + r)))
    return [box_ring_at(0.0, 0.0, 10.0 * k, 10.0 * k)] + holes


# Rows and grids of holes, valid and not, whose search centres cells on the
# holes' sides and vertices and, nudged by an ulp or two, beside them: each
# cell is inside or outside as shapely's plain test has it, the label the
# model's to the bit.
HOLE_LAYOUTS = {
    "a row of 40 holes": lambda: hole_row(40),
    "a row of 40 holes, one across the shell's corner": lambda: hole_row(40, invalid=True),
    "a row of 40 holes touching at corners": lambda: hole_row(40, across=5.0 - 2.5 / 2)[:1] + [
        ring((10.0 * i + 2.5, 5.0), (10.0 * i + 7.5, 2.5), (10.0 * i + 12.5, 5.0), (10.0 * i + 7.5, 7.5))
        for i in range(39)],
    "a grid of 8 x 8 diamonds, the outer ones touching the shell": lambda: diamond_grid(8),
    "a grid of 8 x 8 diamonds apart": lambda: diamond_grid(8, touching=False),
    "a grid of 8 x 8 squares and one across the shell's corner": lambda: [box_ring_at(0.0, 0.0, 80.0, 80.0)] + [
        box_ring_at(10.0 * i + 2.5, 10.0 * j + 2.5, 10.0 * i + 7.5, 10.0 * j + 7.5) for i in range(8)
        for j in range(8)] + [box_ring_at(-5.0, -5.0, 5.0, 5.0)],
    "overlapping holes in a row": lambda: [box_ring_at(0.0, 0.0, 400.0, 10.0)] + [
        box_ring_at(10.0 * i + 2.5, 2.5, 10.0 * i + 17.5, 7.5) for i in range(38)],
}


@pytest.mark.parametrize("steps", [0, 1, -2])
@pytest.mark.parametrize("name", HOLE_LAYOUTS)
def test_cells_among_rows_and_grids_of_holes_are_located_as_the_plain_test_locates_them(name, steps):
    rings = nudged(HOLE_LAYOUTS[name](), steps)
    assert Topology.build(copy.deepcopy(rings))["centroid"] == model_label(rings)


def test_a_long_build_stops_at_an_interrupt_and_the_next_build_works():
    # Ctrl-C halfway through the build of 90,000 holes (a second or two):
    # the KeyboardInterrupt comes out of build before a whole build's time
    # has passed, and the module labels again.
    lines = run_case("""
        import signal, time
        def interrupt(signum, frame):
            raise KeyboardInterrupt
        signal.signal(signal.SIGALRM, interrupt)
        shell = [[0.0, 0.0], [3000.0, 0.0], [3000.0, 3000.0], [0.0, 3000.0], [0.0, 0.0]]
        holes = [[[x + 3.0, y + 3.0], [x + 7.0, y + 3.0], [x + 7.0, y + 7.0], [x + 3.0, y + 7.0], [x + 3.0, y + 3.0]]
                 for x in range(0, 3000, 10) for y in range(0, 3000, 10)]
        start = time.perf_counter()
        Topology.build([shell] + holes)
        whole = time.perf_counter() - start
        signal.setitimer(signal.ITIMER_REAL, whole / 2)
        start = time.perf_counter()
        try:
            Topology.build([shell] + holes)
            print("finished")
        except KeyboardInterrupt:
            print("interrupted", time.perf_counter() - start < whole)
        signal.setitimer(signal.ITIMER_REAL, 0)
        print(Topology.build([[[0.0, 0.0], [4.0, 0.0], [4.0, 4.0], [0.0, 4.0], [0.0, 0.0]]])["centroid"])
    """)
    assert lines[-2:] == ["interrupted True", "{'x': 2.0, 'y': 2.0}"]


# An ellipse of 20,000 vertices round 63.1 E 13.9 S with one vertex moved far
# out: (vertex, axis, value) -> the label's hex, as the search measuring each
# distance over the whole ring gives it.
SPIKES = {
    (10, 0, 1e308): ("0x1.f8ccccccccccdp+5", "-0x1.bccc7a71edceap+3"),
    (10, 0, 2.0 ** 401): ("0x1.5555555555555p+399", "-0x1.bcc65db414467p+3"),
    (5000, 1, -1e300): ("0x1.f8ccccccccccdp+5", "-0x1.7e43c8800759cp+995"),
}


def test_a_spike_far_out_is_labelled_as_the_whole_ring_measures_it():
    # The search follows the spike to its bound of cells; a child process,
    # as a fault there could run for a minute.
    lines = run_case(f"""
        import math, warnings
        warnings.simplefilter("ignore")
        for at, axis, value in {list(SPIKES)!r}:
            n = 20000
            ring = [[63.1 + 0.5 * math.cos(2 * math.pi * k / n), -13.9 + 0.25 * math.sin(2 * math.pi * k / n)]
                    for k in range(n)]
            ring[at][axis] = value
            c = Topology.build([ring + [list(ring[0])]])["centroid"]
            print(c["x"].hex(), c["y"].hex())
    """, timeout=90)
    assert [tuple(line.split()) for line in lines] == list(SPIKES.values())
