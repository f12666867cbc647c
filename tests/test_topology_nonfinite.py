"""Coordinates that are not finite (NaN, +inf, -inf) in every method of
Topology that hands geometry to shapely, and in Topology.build.

GEOS crashes or loops on some such geometries: buffer reads the first
point of a line or hole it has emptied of invalid vertices, the prepared
nearest points read a location they never found, clip_by_rect with a NaN
side may walk round its rectangle for ever on a polygon, one with an
infinite vertex or one of finite coordinates.  Those calls are refused;
every other call keeps its answer.  Each call runs
in a forked child with a timeout, so a crash or a hang fails one case."""
import faulthandler
import math
import os
import signal
import time
import warnings

import pytest
import shapely

from models.orbalt import Topology

NAN, INF = math.nan, math.inf
REFUSED = "raise Exception: Invalid [geometry] parameter."
SHAPE_REFUSED = "raise Exception: Invalid geometric shape in [coordinates] parameter."


def describe(value):
    if isinstance(value, shapely.Geometry):
        return f"{type(value).__name__} {shapely.to_wkt(value, rounding_precision=-1)}"
    if isinstance(value, float):
        return repr(value)
    return f"{type(value).__name__} {value!r}"


def start(f):
    """Forks a child that runs f() and writes its outcome to a pipe."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:  # pragma: no cover - the child
        os.close(r)
        try:
            faulthandler.disable()  # a crash is reported by the parent
            signal.signal(signal.SIGALRM, signal.SIG_DFL)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                try:
                    text = "return " + describe(f())
                except Exception as e:
                    text = f"raise {type(e).__name__}: {e}"
            os.write(w, text.encode()[:60000])  # within the pipe's buffer
        finally:
            os._exit(0)
    os.close(w)
    return pid, r


def finish(pid, r, timeout):
    deadline = time.monotonic() + timeout
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(r)
            return "HANG"
        time.sleep(0.002)
    data = b""
    while chunk := os.read(r, 65536):
        data += chunk
    os.close(r)
    if os.WIFSIGNALED(status):
        return f"CRASH {signal.Signals(os.WTERMSIG(status)).name}"
    return data.decode()


def in_child(f, timeout=30):
    """The outcome of f() in a child process: "return <value>", "raise
    <type>: <message>", "CRASH <signal>" or "HANG"."""
    return finish(*start(f), timeout)


def line(*xy):
    return [list(p) for p in xy]


SQUARE = [[0.0, 0.0], [10.0, 0.0], [10.0, 10.0], [0.0, 10.0], [0.0, 0.0]]
OTHER_LINE = [[1.0, 2.0], [3.0, 4.0]]


def holed(hole):
    return [SQUARE, hole]


# Calls GEOS crashes or loops on: each is refused now.
CRASHING = {
    "shortest, NaN in a's last vertex": lambda: Topology.shortest(
        [[2000.0, NAN], [1984.0, -180.0]], [[1.0, 2.0], [3.0, 4.0]]),
    "buffer, line of two NaN vertices": lambda: Topology.buffer(
        [[NAN, 0.0], [1.0, NAN]], 2.0),
    "buffer, line all x=inf": lambda: Topology.buffer(line((INF, 0), (INF, 1), (INF, 0)), 2.0),
    "buffer, line all y=-inf, square cap": lambda: Topology.buffer(
        line((0, -INF), (1, -INF), (2, -INF)), 1.0, 8, "square"),
    "buffer, one-sided inward, line all NaN": lambda: Topology.buffer(
        line((NAN, 0), (NAN, 1)), -1.0, 8, "round", "round", 5.0, True),
    "buffer, one-sided inward, line whose first x is NaN": lambda: Topology.buffer(
        line((NAN, 0), (1, 1), (2, 0)), -1.0, 8, "flat", "round", 5.0, True),
    "buffer, multiline with one line all NaN": lambda: Topology.buffer(
        {"type": "MultiLineString", "coordinates": [[[0, 0], [1, 1]], [[NAN, 2], [NAN, 3]]]}, 2.0),
    "buffer, collection with a line all inf": lambda: Topology.buffer(
        {"type": "GeometryCollection", "geometries": [
            {"type": "Point", "coordinates": [1.0, 2.0]},
            {"type": "LineString", "coordinates": [[INF, 0.0], [INF, 1.0]]}]}, 2.0),
    "buffer, hole all x=inf, outward": lambda: Topology.buffer(
        holed(line((INF, 1), (INF, 4), (INF, 9), (INF, 5), (INF, 1))), 2.0),
    "buffer, hole all y=-inf, inward": lambda: Topology.buffer(
        holed(line((2, -INF), (3, -INF), (4, -INF), (5, -INF), (2, -INF))), -1.0),
    "buffer, shapely line of NaN": lambda: Topology.buffer(
        shapely.from_wkt("LINESTRING (nan 0, 1 nan)"), 2.0),
    "shortest, b's only run has a NaN vertex": lambda: Topology.shortest(
        OTHER_LINE, line((0, 0), (NAN, 1), (2, 0))),
    "shortest, b's only run has an inf vertex": lambda: Topology.shortest(
        OTHER_LINE, line((0, 0), (INF, 1), (2, 0))),
    "shortest, b a polygon with x=inf": lambda: Topology.shortest(
        OTHER_LINE, [line((INF, 0), (INF, 10), (INF, 5), (INF, 0))]),
    "shortest, shapely a of NaN": lambda: Topology.shortest(
        shapely.from_wkt("LINESTRING (nan 0, 1 nan)"), OTHER_LINE),
    "shortest, b's only segment ends at x=1e300": lambda: Topology.shortest(
        "LINESTRING (0 0, 1 1)", [[1e300, 500.0], [500.0, 0.0]]),
    "clip, NaN side, polygon with x=inf": lambda: Topology.clip(
        [line((INF, 0), (10, 0), (10, 10), (0, 10), (INF, 0))], 0.0, 0.0, 5.0, NAN),
    "clip, NaN side, hole with x=inf": lambda: Topology.clip(
        holed(line((INF, 2), (4, 2), (4, 4), (2, 4), (INF, 2))), 0.0, 0.0, 5.0, NAN),
    # finite polygons: GEOS loops on these too
    "clip, NaN north, finite polygon across it": lambda: Topology.clip(
        [line((3, 90), (0, 50), (113.75424911229493, 2), (1.5, 1.5), (3, 90))], 1.5, 1.0, 6.0, NAN),
    "clip, NaN west and east, polygon holding the rectangle": lambda: Topology.clip(
        [line((0, 0), (10, 0), (10, 10), (0, 10), (0, 0))], NAN, 1.0, NAN, 5.0),
    "clip, NaN side, multipolygon in a collection": lambda: Topology.clip(
        shapely.GeometryCollection([shapely.Point(1, 1), shapely.box(0, 0, 10, 10)]), 1.0, 1.0, NAN, 5.0),
}


@pytest.mark.parametrize("case", list(CRASHING))
def test_crashing_calls_are_refused(case):
    assert in_child(CRASHING[case]) == REFUSED


def shapely_outcome(f):
    return f()


def prepared(wkt):
    g = shapely.from_wkt(wkt)
    shapely.prepare(g)
    return g


# Calls beside the refused ones that GEOS answers: the same answer as
# shapely gives for the same geometry (GEOS drops vertices that are not
# finite where it can), or GEOS's own refusal.
KEPT = [
    ("buffer, one NaN vertex", lambda: Topology.buffer(line((NAN, 0), (1, 1), (2, 0)), 2.0),
     lambda: shapely_outcome(lambda: shapely.buffer(
         shapely.from_wkt("LINESTRING (nan 0, 1 1, 2 0)"), 2.0))),
    ("buffer, one-sided outward, line whose first x is NaN", lambda: Topology.buffer(
        line((NAN, 0), (1, 1), (2, 0)), 1.0, 8, "round", "round", 5.0, True),
     lambda: shapely.buffer(shapely.from_wkt("LINESTRING (nan 0, 1 1, 2 0)"), 1.0,
                            single_sided=True)),
    ("buffer, one-sided inward, line whose first y is NaN", lambda: Topology.buffer(
        line((0, NAN), (1, 1), (2, 0)), -1.0, 8, "round", "round", 5.0, True),
     lambda: shapely.buffer(shapely.from_wkt("LINESTRING (0 nan, 1 1, 2 0)"), -1.0,
                            single_sided=True)),
    ("buffer, line all NaN, flat cap", lambda: Topology.buffer(
        line((NAN, 0), (NAN, 1)), 2.0, 8, "flat"), "return Polygon POLYGON EMPTY"),
    ("buffer, line all NaN, inward", lambda: Topology.buffer(line((NAN, 0), (NAN, 1)), -1.0),
     "return Polygon POLYGON EMPTY"),
    ("buffer, line all NaN, distance 0", lambda: Topology.buffer(line((NAN, 0), (NAN, 1)), 0.0),
     "return Polygon POLYGON EMPTY"),
    ("buffer, line all NaN, distance inf", lambda: Topology.buffer(line((NAN, 0), (NAN, 1)), INF),
     lambda: shapely_outcome(lambda: shapely.buffer(
         shapely.from_wkt("LINESTRING (nan 0, nan 1)"), INF))),
    ("buffer, point NaN", lambda: Topology.buffer([NAN, 1.0], 2.0), "return Polygon POLYGON EMPTY"),
    ("buffer, shell all inf", lambda: Topology.buffer(
        [line((INF, 0), (INF, 10), (INF, 5), (INF, 0))], 2.0),
     "raise GEOSException: Shell empty after removing invalid points"),
    ("buffer, hole all x=inf, eroded outward", lambda: Topology.buffer(
        holed(line((INF, 2), (INF, 3), (INF, 4), (INF, 5), (INF, 2))), 2.0),
     lambda: shapely_outcome(lambda: shapely.buffer(shapely.Polygon(
         SQUARE, [[(INF, 2), (INF, 3), (INF, 4), (INF, 5), (INF, 2)]]), 2.0))),
    ("shortest, NaN vertex beside a finite segment", lambda: Topology.shortest(
        line((NAN, 0), (1, 1), (2, 0)), OTHER_LINE),
     lambda: shapely_outcome(lambda: shapely.shortest_line(
         prepared("LINESTRING (nan 0, 1 1, 2 0)"), shapely.from_wkt("LINESTRING (1 2, 3 4)")))),
    ("shortest, a's runs all unindexed", lambda: Topology.shortest(
        line((NAN, 0), (NAN, 1)), OTHER_LINE),
     "raise GEOSException: Cannot calculate IndexedFacetDistance on empty geometries."),
    ("shortest, NaN line against a point", lambda: Topology.shortest(
        [5.0, 5.0], line((0, 0), (INF, 1), (2, 0))),
     lambda: shapely_outcome(lambda: shapely.shortest_line(
         prepared("POINT (5 5)"), shapely.from_wkt("LINESTRING (0 0, inf 1, 2 0)")))),
    ("clip, finite sides, polygon with x=inf", lambda: Topology.clip(
        [line((INF, 0), (10, 0), (10, 10), (0, 10), (INF, 0))], 0.0, 0.0, 5.0, 5.0),
     lambda: shapely_outcome(lambda: shapely.clip_by_rect(
         shapely.Polygon([(INF, 0), (10, 0), (10, 10), (0, 10), (INF, 0)]), 0.0, 0.0, 5.0, 5.0))),
    ("clip, NaN side, empty rectangle", lambda: Topology.clip(
        [line((INF, 0), (10, 0), (10, 10), (0, 10), (INF, 0))], 5.0, 0.0, 5.0, NAN),
     "raise GEOSException: IllegalArgumentException: Clipping rectangle must be non-empty"),
    ("buffer, one-sided inward, two vertices, first x NaN", lambda: Topology.buffer(
        line((NAN, 0), (1, 1)), -1.0, 8, "round", "round", 5.0, True),
     lambda: shapely.buffer(shapely.from_wkt("LINESTRING (nan 0, 1 1)"), -1.0,
                            single_sided=True)),
    ("clip, NaN side, line with x=inf", lambda: Topology.clip(
        line((INF, 0), (1, 1), (2, 0)), 0.0, 0.0, 5.0, NAN),
     lambda: shapely_outcome(lambda: shapely.clip_by_rect(
         shapely.from_wkt("LINESTRING (inf 0, 1 1, 2 0)"), 0.0, 0.0, 5.0, NAN))),
]


@pytest.mark.parametrize("case", KEPT, ids=[c[0] for c in KEPT])
def test_answered_calls_keep_their_answer(case):
    _, call, expected = case
    if callable(expected):
        # The reference is shapely on the very geometry GEOS is given; it is
        # only computed for calls GEOS does not crash on.
        expected = in_child(expected)
    assert in_child(call) == expected


# The sweep: every method that hands geometry to shapely, with NaN, inf or
# -inf in x or y of the first vertex, of every vertex, or in both axes of
# every vertex, in each kind of geometry, as either argument.
FORMS = {
    "point": [1.0, 2.0],
    "line": [[0.0, 0.0], [1.0, 1.0], [2.0, 0.0], [3.0, 1.0]],
    "polygon": [SQUARE],
    "hole": [SQUARE, [[2.0, 2.0], [4.0, 2.0], [4.0, 4.0], [2.0, 4.0], [2.0, 2.0]]],
    "multipoint": {"type": "MultiPoint", "coordinates": [[1.0, 2.0], [3.0, 4.0]]},
    "multiline": {"type": "MultiLineString",
                  "coordinates": [[[0.0, 0.0], [1.0, 1.0]], [[2.0, 2.0], [3.0, 3.0], [4.0, 2.0]]]},
    "multipolygon": [[SQUARE], [[[20.0, 20.0], [30.0, 20.0], [30.0, 30.0], [20.0, 20.0]]]],
    "collection": {"type": "GeometryCollection", "geometries": [
        {"type": "Point", "coordinates": [1.0, 2.0]},
        {"type": "LineString", "coordinates": [[0.0, 0.0], [1.0, 1.0], [2.0, 0.0]]},
        {"type": "Polygon", "coordinates": [SQUARE]}]},
}


def vertex_lists(g):
    """Every vertex list of a form: the lists of numbers."""
    if isinstance(g, dict):
        yield from vertex_lists(g["coordinates"] if "coordinates" in g else g["geometries"])
    elif g and not isinstance(g[0], (list, dict)):
        yield g
    else:
        for m in g:
            yield from vertex_lists(m)


def spoiled(name, value, axis, where):
    import copy
    g = copy.deepcopy(FORMS[name])
    vertices = list(vertex_lists(g))
    chosen = vertices[:1] if where == "first" else vertices
    for v in chosen:
        for a in ((0, 1) if axis == "xy" else ("xy".index(axis),)):
            v[a] = value
    return g


def sweep_forms():
    for name in FORMS:
        for value in (NAN, INF, -INF):
            for axis in ("x", "y", "xy"):
                for where in ("first", "all"):
                    yield f"{name}:{where}:{axis}={value}", (lambda n=name, v=value, a=axis, w=where:
                                                             spoiled(n, v, a, w))


ONE = {
    "buffer": lambda g: Topology.buffer(g, 2.0),
    "buffer-": lambda g: Topology.buffer(g, -1.0, 8, "round", "round", 5.0, True),
    "clearance": Topology.clearance,
    "clip": lambda g: Topology.clip(g, 0.0, 0.0, 5.0, 5.0),
    "clipNaN": lambda g: Topology.clip(g, 0.0, 0.0, 5.0, NAN),
    "convexHull": Topology.convexHull,
    "rectangle": Topology.rectangle,
    "repair": Topology.repair,
    "simplify": lambda g: Topology.simplify(g, 0.5),
    "triangulate": Topology.triangulate,
    "voronoiDiagram": Topology.voronoiDiagram,
    "pointOnLine": lambda g: Topology.pointOnLine(g, 1.0),
    "unions": lambda g: Topology.unions([g]),
    "intersections": lambda g: Topology.intersections([g, [[0.0, 0.0], [5.0, 5.0]]]),
    "containsPoint": lambda g: Topology.containsPoint(g, 1.0, 1.0),
    "intersectsPoint": lambda g: Topology.intersectsPoint(g, 1.0, 1.0),
    "check": lambda g: Topology.check([g, g]),
    "build": Topology.build,
    "toShapely": Topology.toShapely,
    "toWkt": Topology.toWkt,
    "toWkb": Topology.toWkb,
    "dumps": Topology.dumps,
    "rotate": lambda g: Topology.rotate(g, 30.0, "centroid"),
}
TWO = ["difference", "intersection", "union", "shortest", "similarity", "snap", "distanceOnLine",
       "contains", "covers", "crosses", "equals", "equal", "intersects", "overlaps", "touches",
       "relate"]
PARTNERS = {"point": lambda: [5.0, 5.0], "line": lambda: [[1.0, 2.0], [3.0, 4.0]],
            "polygon": lambda: [[[1.0, 1.0], [6.0, 1.0], [6.0, 6.0], [1.0, 1.0]]]}


def two(name, a, b):
    if name == "snap":
        return Topology.snap(a, b, 1.0)
    return getattr(Topology, name)(a, b)


def sweep_calls():
    for form, make in sweep_forms():
        for name, f in ONE.items():
            yield f"{name}({form})", (lambda f=f, make=make: f(make()))
        for name in TWO:
            for partner, other in PARTNERS.items():
                yield f"{name}({form}, {partner})", (lambda n=name, m=make, o=other: two(n, m(), o()))
                yield f"{name}({partner}, {form})", (lambda n=name, m=make, o=other: two(n, o(), m()))


def start_batch(batch):
    """Forks a child that makes the calls of `batch` in turn, writing after
    each a line: "ok", or "raise SystemError" with its message."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:  # pragma: no cover - the child
        os.close(r)
        try:
            faulthandler.disable()
            signal.signal(signal.SIGALRM, signal.SIG_DFL)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                for _, f in batch:
                    try:
                        f()
                        line = "ok"
                    except SystemError as e:
                        line = f"raise SystemError: {e}"[:200].replace("\n", " ")
                    except Exception:
                        line = "ok"
                    os.write(w, (line + "\n").encode())
        finally:
            os._exit(0)
    os.close(w)
    return pid, r


def finish_batch(pid, r, timeout):
    """The lines the child wrote, and "CRASH <signal>", "HANG" or None for
    how it ended."""
    deadline = time.monotonic() + timeout
    ended = None
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            if os.WIFSIGNALED(status):
                ended = f"CRASH {signal.Signals(os.WTERMSIG(status)).name}"
            break
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            ended = "HANG"
            break
        time.sleep(0.002)
    data = b""
    while chunk := os.read(r, 65536):
        data += chunk
    os.close(r)
    return data.decode().splitlines(), ended


def test_sweep_never_crashes_or_hangs():
    """The calls in children, a batch of them to each, eight at a time; a
    child that dies or stalls names the call it was making."""
    calls = list(sweep_calls())
    batches = [calls[k:k + 25] for k in range(0, len(calls), 25)]
    failures = []
    running = []
    pending = iter(batches)
    while True:
        while len(running) < 8:
            nxt = next(pending, None)
            if nxt is None:
                break
            running.append((nxt, *start_batch(nxt)))
        if not running:
            break
        batch, pid, r = running.pop(0)
        lines, ended = finish_batch(pid, r, 120)
        for (label, _), line in zip(batch, lines):
            if line != "ok":
                failures.append(f"{label}: {line}")
        if len(lines) < len(batch):
            failures.append(f"{batch[len(lines)][0]}: {ended or 'CRASH'}")
    assert len(calls) > 5000
    assert not failures, "\n".join(failures[:50])


# Topology.build refuses a polygon or multipolygon with an x or y that is
# not finite, at once.
def strip_beside_ring(value):
    """A ring of 100,000 vertices around a thin strip whose small hole has
    one vertex at `value`: the search ran to its cap of cells."""
    n = 100_000
    ring = [[20 * math.cos(2 * math.pi * k / n), 20 * math.sin(2 * math.pi * k / n)]
            for k in range(n)]
    ring.append(list(ring[0]))
    return [ring, [[-10.0, -0.1], [10.0, -0.1], [10.0, 0.1], [-10.0, 0.1], [-10.0, -0.1]],
            [[-5.0, 0.0], [-4.0, 0.0], [-4.5, value], [-5.0, 0.0]]]


BUILD_REFUSED = {
    "polygon, NaN y": lambda: [[[0.0, 0.0], [10.0, 0.0], [10.0, NAN], [0.0, 10.0], [0.0, 0.0]]],
    "polygon, inf y": lambda: [[[0.0, 0.0], [10.0, 0.0], [10.0, INF], [0.0, 10.0], [0.0, 0.0]]],
    "polygon, -inf x first and last": lambda: [[[-INF, 0.0], [10.0, 0.0], [0.0, 10.0], [-INF, 0.0]]],
    "polygon, NaN in a hole": lambda: [SQUARE, [[2.0, 2.0], [4.0, 2.0], [NAN, 4.0], [2.0, 2.0]]],
    "polygon dict, inf x": lambda: {"type": "Polygon", "coordinates": [
        [[0.0, 0.0], [INF, 0.0], [0.0, 10.0], [0.0, 0.0]]]},
    "multipolygon, NaN in the second": lambda: [[SQUARE], [[[20.0, 20.0], [NAN, 20.0], [20.0, 30.0],
                                                            [20.0, 20.0]]]],
    "multipolygon, inf x (was the longitude message)": lambda: [[SQUARE], [[[20.0, 20.0], [INF, 20.0],
                                                                            [20.0, 30.0], [20.0, 20.0]]]],
    "multipolygon dict, -inf in a hole": lambda: {"type": "MultiPolygon", "coordinates": [
        [SQUARE, [[2.0, 2.0], [4.0, 2.0], [4.0, -INF], [2.0, 2.0]]]]},
    "polygon, -inf hole beside 100,000 vertices": lambda: strip_beside_ring(-INF),
    "polygon of 3-value vertices, NaN y": lambda: [[[0.0, 0.0, 1.0], [10.0, 0.0, 1.0],
                                                    [10.0, NAN, 1.0], [0.0, 10.0, 1.0],
                                                    [0.0, 0.0, 1.0]]],
    "polygon of int vertices, inf x": lambda: [[[0, 0], [10, 0], [INF, 10], [0, 10], [0, 0]]],
}


@pytest.mark.parametrize("case", list(BUILD_REFUSED))
def test_build_refuses_polygons_not_finite(case):
    def call():
        coordinates = BUILD_REFUSED[case]()
        before = repr(coordinates)
        try:
            return Topology.build(coordinates)
        finally:
            # Refused at once: these lists, clean as given, are as given.
            assert repr(coordinates) == before
    assert in_child(call, timeout=20) == SHAPE_REFUSED


def test_build_refusal_is_the_base_exception():
    with pytest.raises(Exception) as e:
        Topology.build([[[0.0, 0.0], [10.0, 0.0], [10.0, NAN], [0.0, 10.0], [0.0, 0.0]]])
    assert type(e.value) is Exception


def test_build_finite_neighbour_is_unchanged():
    # The same strip with its vertex at -170 is labelled as before.
    result = Topology.build(strip_beside_ring(-170.0))
    assert result["type"] == "Polygon" and math.isfinite(result["area"])


# What build gives for points, lines and collections with such values: a
# point hands back its own values; a line is measured with them (the sum of
# its segments, NaN or infinite; a NaN length is labelled at the first
# vertex, as a length of 0 is); a collection is shapely's centroid and
# bounds.
def test_build_point_gives_its_values():
    x = Topology.build([NAN, 2.0])["centroid"]["x"]
    assert x != x
    assert Topology.build([INF, -INF]) == {
        "type": "Point", "centroid": {"x": INF, "y": -INF},
        "boundary": {"west": INF, "south": -INF, "east": INF, "north": -INF}}


@pytest.mark.parametrize("coordinates, length, centroid", [
    ([[0.0, 0.0], [INF, 0.0], [2.0, 0.0]], INF, (NAN, NAN)),
    ([[0.0, 0.0], [1.0, -INF]], INF, (NAN, NAN)),
    ([[0.0, 0.0], [NAN, 1.0], [2.0, 0.0]], NAN, (0.0, 0.0)),
])
def test_build_line_is_measured_with_its_values(coordinates, length, centroid):
    def call():
        r = Topology.build(coordinates)
        return (r["length"], r["centroid"]["x"], r["centroid"]["y"])
    assert in_child(call) == f"return tuple {(length, *centroid)!r}"


def test_build_collection_is_shapely_centroid():
    collection = {"type": "GeometryCollection", "geometries": [
        {"type": "Point", "coordinates": [0.0, 0.0]}, {"type": "Point", "coordinates": [2.0, NAN]},
        {"type": "LineString", "coordinates": [[0.0, 0.0], [INF, 1.0], [2.0, 0.0]]}]}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        shape = shapely.GeometryCollection([
            shapely.Point(0.0, 0.0), shapely.Point(2.0, NAN),
            shapely.LineString([(0.0, 0.0), (INF, 1.0), (2.0, 0.0)])])
        centroid, bounds = shape.centroid, shape.bounds
    expected = {"x": centroid.x, "y": centroid.y}, dict(zip(["west", "south", "east", "north"], bounds))
    def call():
        r = Topology.build(collection)
        return r["centroid"], r["boundary"]
    assert in_child(call) == f"return tuple {expected!r}"
