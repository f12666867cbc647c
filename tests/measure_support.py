"""Helpers of the measuring tests: a Python stand-in for Projection, reference
geodesics from geographiclib, the area of a ring in its Albers cone in exact
decimal arithmetic, and densified rings in longitude and latitude."""
import math
from decimal import Decimal, localcontext

import pytest
from geographiclib.geodesic import Geodesic

import models.orbalt as orbalt

PROJECTION_METHODS = ("centralMeridian", "zone", "gaussKruger", "albers", "webMercator")


class RecordingProjection:
    """Delegates to the real Projection and records each call.  It is not the
    module's own class, so measuring must make the real calls through it."""

    def __init__(self, real):
        self._real = real
        self.calls = []

    def __getattr__(self, name):
        attr = getattr(self._real, name)
        if name not in PROJECTION_METHODS:
            return attr

        def call(*args, **kwargs):
            assert not args, f"{name} called with positional arguments"
            self.calls.append((name, kwargs))
            return attr(**kwargs)

        return call

    def names(self):
        return [name for name, _ in self.calls]


@pytest.fixture
def recording(monkeypatch):
    stand_in = RecordingProjection(orbalt.Projection)
    monkeypatch.setattr(orbalt, "Projection", stand_in)
    return stand_in


class Convertible:
    """A value float() accepts but arithmetic refuses: an edge that meets one
    shows which operation is evaluated first."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return float(self.value)

    def __repr__(self):
        return f"Convertible({self.value!r})"


def outcome(f, *args):
    """The result of a call, or its exception's type and text."""
    try:
        return f(*args)
    except Exception as e:  # noqa: BLE001 - compared as outcome
        return (type(e), str(e))


def copy(value):
    """A deep copy of nested lists, the vertex values shared."""
    return [copy(v) for v in value] if isinstance(value, list) else value


def geodesic(crs):
    rec = orbalt.Projection.datum[crs]
    return Geodesic(rec.a, rec.f)


def square(x, y, size):
    """Counter-clockwise closed square of side `size` from (x, y)."""
    return [[x, y], [x + size, y], [x + size, y + size], [x, y + size], [x, y]]


def box(west, south, east, north):
    """Counter-clockwise ring, not closed."""
    return [[west, south], [east, south], [east, north], [west, north]]


def densify(ring, steps):
    """The ring with every edge cut into `steps` straight pieces in degrees."""
    out = []
    for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
        for k in range(steps):
            t = k / steps
            out.append([x1 + (x2 - x1) * t, y1 + (y2 - y1) * t])
    return out


def across(west, south, east, north, steps=1):
    """Counter-clockwise box from `west` eastward to `east`, not closed, each
    edge cut into `steps` pieces the short way round in longitude and every
    longitude written within [-180, 180]: east < west crosses 180.  The
    corners keep their values exactly."""
    ring = box(west, south, east, north)
    out = []
    for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
        dx = (x2 - x1 + 180) % 360 - 180
        for k in range(steps):
            x = x1 + dx * k / steps
            out.append([x - 360 if x > 180 else x + 360 if x < -180 else x,
                        y1 + (y2 - y1) * k / steps])
    return out


def parallels(west, south, east, north, step=1.0):
    """Counter-clockwise ring from `west` eastward to `east`, not closed,
    with a vertex every `step` degrees (or closer) along both parallels."""
    k = max(1, math.ceil((east - west) / step))
    xs = [west + (east - west) * i / k for i in range(k + 1)]
    return [[x, south] for x in xs] + [[x, north] for x in xs[::-1]]


def seam_band(seam, south, north, step=1.0):
    """Counter-clockwise band round the whole globe, not closed: along
    `south` eastward from the meridian `seam` back to it, a vertex every
    `step` degrees, then back along `north`; the seam as given at both ends
    and every other longitude written as (x + 180) % 360 - 180, as data
    sets cut elsewhere than at 180 write it."""
    k = round(360 / step)
    xs = [seam] + [(seam + i * step + 180) % 360 - 180 for i in range(1, k)] + [seam]
    return [[x, south] for x in xs] + [[x, north] for x in xs[::-1]]


def round_pole(latitude, start=-179.5, step=1.0):
    """Ring along one parallel, eastward once round the pole from `start`,
    a vertex every `step` degrees, every longitude written within
    [-180, 180), not closed."""
    return [[(start + k * step + 180) % 360 - 180, latitude] for k in range(round(360 / step))]


def reference_area(ring, crs):
    """Area the ring encloses on its side of at most half the Earth, and
    its perimeter, along geodesics between its vertices."""
    p = geodesic(crs).Polygon()
    for x, y in ring:
        p.AddPoint(y, x)
    _, perimeter, area = p.Compute(False, True)
    return abs(area), perimeter


def reference_length(line, crs):
    g = geodesic(crs)
    return sum(g.Inverse(y1, x1, y2, x2)["s12"] for (x1, y1), (x2, y2) in zip(line, line[1:]))


# --- the Albers cone in decimal arithmetic ------------------------------------------

_PI = Decimal("3.14159265358979323846264338327950288419716939937510582097494459")


def _series(x, term, k):
    """sin (k = 1) or cos (k = 0) of a Decimal by its Taylor series."""
    total, n = Decimal(0), k
    while abs(term) > Decimal(10) ** -70:
        total += term
        term = -term * x * x / ((n + 1) * (n + 2))
        n += 2
    return total


def _sin(x):
    return _series(x, x, 1)


def _cos(x):
    return _series(x, Decimal(1), 0)


def cone_area(ring, crs):
    """The area of a ring that keeps to one side of the equator in the
    spherical Albers cone Topology.area fits to it (central meridian at the
    middle of its longitudes, origin at its latitude nearest the equator,
    standard parallels 2/7 and 5/7 of the way from there to the farthest,
    the ring mirrored north), on a sphere of the code's semi-major axis,
    computed in 60 digits from the same double inputs: the figure that
    sum loses only to the rounding of its arithmetic."""
    with localcontext() as ctx:
        ctx.prec = 60
        lats = [abs(y) for _, y in ring]
        lons = [x for x, _ in ring]
        lo, hi = min(lats), max(lats)
        rad = [Decimal(v) * _PI / 180 for v in (lo + (hi - lo) * 2 / 7, lo + (hi - lo) * 5 / 7)]
        n = (_sin(rad[0]) + _sin(rad[1])) / 2
        c = _cos(rad[0]) ** 2 + 2 * n * _sin(rad[0])
        ro0 = (c - 2 * n * _sin(Decimal(lo) * _PI / 180)).sqrt() / n
        cm = (Decimal(min(lons)) + Decimal(max(lons))) / 2
        a = Decimal(orbalt.Projection.datum[crs].a)
        points = []
        for x, y in ring:
            theta = n * (Decimal(x) - cm) * _PI / 180
            ro = (c - 2 * n * _sin(Decimal(abs(y)) * _PI / 180)).sqrt() / n
            points.append((a * ro * _sin(theta), a * (ro0 - ro * _cos(theta))))
        twice = sum((y0 - y1) * (x0 + x1) for (x0, y0), (x1, y1) in zip(points[-1:] + points[:-1],
                                                                        points))
        return float(abs(twice) / 2)
