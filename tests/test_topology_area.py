"""Topology.area: plane results, in-place normalisation, plane choice per
ring, geodesic accuracy, failures, and the two routes to Projection."""
import math
import random
import re
from decimal import Decimal
from fractions import Fraction

import numpy
import pytest

import albers_perimeters
import models.orbalt as orbalt
import plane_figures
from hostile_support import run_call
from measure_support import (PROJECTION_METHODS, Convertible, RecordingProjection,  # noqa: F401
                             across, box, cone_area, copy, densify, outcome, parallels,
                             recording, reference_area, round_pole, seam_band, square)
from models.orbalt import Topology
from repeat_support import digest, plain_lines, removal_outcome

SQUARE = [[0, 0], [1, 0], [1, 1], [0, 1]]
SHAPE = "Invalid geometric shape in [coordinates] parameter."
AROUND_EQUATOR = ("Invalid [coordinates] parameter. A ring that winds round a pole should keep to "
                  "one side of the equator.")


# --- plane mode ------------------------------------------------------------------

@pytest.mark.parametrize("coordinates, area, perimeter, bounds", [
    (SQUARE, 1.0, 4.0, (0.0, 0.0, 1.0, 1.0)),
    ([[0, 0], [0, 1], [1, 1], [1, 0]], 1.0, 4.0, (0.0, 0.0, 1.0, 1.0)),
    ([square(0, 0, 4), square(1, 1, 2)], 12.0, 16.0, (0.0, 0.0, 4.0, 4.0)),
    ([square(1, 1, 2), square(0, 0, 4)], 12.0, 16.0, (0.0, 0.0, 4.0, 4.0)),
    ([square(0, 0, 1), square(5, 5, 1)], 0.0, 4.0, (0.0, 0.0, 1.0, 1.0)),
    ([square(0, 0, 2), square(0, 0, 1.5), square(10, 10, 1.5)], -0.5, 8.0, (0.0, 0.0, 2.0, 2.0)),
    # texts of [0, 0] and [0.0, 0.0] differ: closed again
    ([[0, 0], [1, 0], [1, 1], [0.0, 0.0]], 0.5, 2 + math.sqrt(2), (0.0, 0.0, 1.0, 1.0)),
    ([[0, 0], [1, 0], [1, 0], [1, 1], [0, 1]], 1.0, 4.0, (0.0, 0.0, 1.0, 1.0)),
    ({"type": "Point", "coordinates": [[0.5, 0.5], [2.5, 0.5], [2.5, 1.5]]}, 1.0,
     3 + math.sqrt(5), (0.5, 0.5, 2.5, 1.5)),
])
def test_plane_polygon(coordinates, area, perimeter, bounds):
    r = Topology.area(coordinates, 0)
    assert list(r) == ["area", "perimeter", "boundary", "type"]
    assert r["area"] == area and r["perimeter"] == pytest.approx(perimeter, rel=1e-15)
    assert list(r["boundary"].items()) == list(zip(("west", "south", "east", "north"), bounds))
    assert r["type"] == "Polygon"


def test_plane_multipolygon_sums_polygons():
    r = Topology.area([[square(0, 0, 1)], [square(10, 10, 4)[:2] + [[14, 12], [10, 12], [10, 10]]]], 0)
    assert r == {"type": "MultiPolygon", "area": 9.0, "perimeter": 16.0,
                 "boundary": {"west": 0.0, "south": 0.0, "east": 14.0, "north": 12.0}}
    assert list(r) == ["type", "area", "perimeter", "boundary"]


def test_multipolygon_sum_is_compensated():
    # Areas 1e16, 1 and 1 in plane units: the interpreter's sum.
    tall = [[0.0, 0.0], [1.0, 0.0], [1.0, 1e16], [0.0, 1e16]]
    unit = [[0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [0.0, 1.0]]
    r = Topology.area([[tall], [unit], [unit]], -1)
    assert r["area"] == sum([1e16, 1.0, 1.0]) != 1e16 + 1.0 + 1.0


# --- in-place normalisation ------------------------------------------------------

def test_bare_ring_is_closed_but_not_reoriented():
    ring = [[0, 0], [0, 1], [1, 1], [1, 0]]
    Topology.area(ring, 0)
    assert ring == [[0, 0], [0, 1], [1, 1], [1, 0], [0, 0]] and ring[-1] is ring[0]


def test_polygon_rings_are_reoriented_and_outer_first():
    hole = [[1, 1], [1, 3], [3, 3], [3, 1], [1, 1]]        # clockwise already
    outer = [[0, 0], [0, 4], [4, 4], [4, 0]]               # clockwise, open
    polygon = [hole, outer]
    Topology.area(polygon, 0)
    assert polygon[1] is hole
    assert polygon[0] == [[0, 0], [4, 0], [4, 4], [0, 4], [0, 0]]
    # the old ring list keeps its closing vertex and its old order
    assert outer == [[0, 0], [0, 4], [4, 4], [4, 0], [0, 0]]
    assert polygon[0][0] is outer[0]


def test_dict_coordinates_are_normalised_in_place():
    geometry = {"type": "Polygon", "coordinates": [[[0, 0], [0, 1], [1, 1], [1, 1], [1, 0]]]}
    Topology.area(geometry, 0)
    assert geometry["coordinates"] == [[[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]]]


def test_south_ring_ends_clockwise_in_albers_mode():
    ring = box(100.0, -30.0, 110.0, -20.0)              # counter-clockwise
    polygon = [ring]
    Topology.area(polygon, 2000)
    assert polygon[0] is not ring and polygon[0] == ring[::-1]  # ring itself was closed


# --- choice of plane -----------------------------------------------------------------

@pytest.mark.parametrize("bounds, method, parameters", [
    ((114.5, 30.0, 119.5, 31.0), "gaussKruger", {"centralMeridian": 117.0}),
    ((119.0, 30.0, 121.0, 31.0), "gaussKruger", {"centralMeridian": 120.0}),
    ((114.0, 30.0, 120.0, 31.0), "gaussKruger", {"centralMeridian": 117.0}),
    ((100.0, 20.0, 110.0, 30.0), "albers",
     {"centralMeridian": 105.0, "originLatitude": 20.0,
      "parallel1": 20.0 + 10.0 * 2 / 7, "parallel2": 20.0 + 10.0 * 5 / 7}),
    ((100.0, -30.0, 110.0, -20.0), "albers",
     {"centralMeridian": 105.0, "originLatitude": 20.0,
      "parallel1": 20.0 + 10.0 * 2 / 7, "parallel2": 20.0 + 10.0 * 5 / 7}),
    ((100.0, 0.0, 110.0, 10.0), "albers",
     {"centralMeridian": 105.0, "originLatitude": 0.0,
      "parallel1": 10.0 * 2 / 7, "parallel2": 10.0 * 5 / 7}),
    ((100.0, -10.0, 110.0, 10.0), "webMercator", {}),
])
def test_plane_of_a_ring(recording, bounds, method, parameters):
    Topology.area(box(*bounds), 2000)
    names = recording.names()
    assert names[:2] == ["centralMeridian", "centralMeridian"]
    assert recording.calls[0][1] == {"longitude": bounds[0]}
    assert recording.calls[1][1] == {"longitude": bounds[2]}
    projected = [kw for name, kw in recording.calls if name == method]
    assert len(projected) == 2 * 5 and set(names[2:]) <= {method, "zone"}
    for kw in projected:
        assert {k: kw[k] for k in parameters} == parameters
        if method != "webMercator":
            assert kw["crs"] == 2000


def test_plane_mode_makes_no_projection(recording):
    Topology.area(box(100.0, 20.0, 110.0, 30.0), 0)
    assert recording.names() == ["centralMeridian", "centralMeridian"]


# --- against the geodesic truth ----------------------------------------------------

@pytest.mark.parametrize("crs, bounds, tolerance", [
    (2000, (117.0, 30.0, 117.01, 30.01), 1e-7),
    (2000, (114.5, 30.0, 119.5, 35.0), 1e-3),
    (2000, (119.0, 30.0, 121.0, 32.0), 1e-3),
    (1954, (114.0, 30.0, 120.0, 36.0), 1e-3),
    (1980, (74.0, -50.0, 78.0, -45.0), 1e-3),
    (2000, (100.0, 20.0, 110.0, 30.0), 7e-3),
    (1984, (100.0, -30.0, 110.0, -20.0), 7e-3),
    (2000, (100.0, 0.0, 110.0, 10.0), 7e-3),
    (2000, (70.0, 40.0, 130.0, 55.0), 7e-3),
])
def test_area_and_perimeter_match_geodesics(crs, bounds, tolerance):
    ring = densify(box(*bounds), 50)
    area, perimeter = reference_area(ring, crs)
    r = Topology.area([ring], crs)
    assert r["area"] == pytest.approx(area, rel=tolerance)
    assert r["perimeter"] == pytest.approx(perimeter, rel=tolerance)


def test_web_mercator_inflates_across_the_equator():
    ring = densify(box(100.0, -10.0, 110.0, 10.0), 50)
    area, perimeter = reference_area(ring, 2000)
    r = Topology.area([ring], 2000)
    # Scale grows with the secant of the latitude; the sphere of radius a
    # also stretches north-south lengths near the equator.
    assert 1.0 < r["area"] / area < 1 / math.cos(math.radians(10.0)) ** 2
    assert 1.0 < r["perimeter"] / perimeter < 1 / math.cos(math.radians(10.0))


def relative_errors(bounds, steps):
    """Area and perimeter of a box ring against the geodesic polygon of the
    same vertices, as relative errors."""
    ring = densify(box(*bounds), steps)
    area, perimeter = reference_area(ring, 2000)
    r = Topology.area([ring], 2000)
    return r["area"] / area - 1, r["perimeter"] / perimeter - 1


def test_gauss_kruger_plane_accuracy():
    # The plane is not corrected for scale: small squares across zone 20
    # (central meridian 117) err with their distance from the meridian.
    errors = {}
    for offset in (0.0, 1.0, 2.0, 2.9):
        for lat in range(-80, 81, 20):
            errors[offset, lat] = relative_errors((117.0 + offset, lat, 117.05 + offset, lat + 0.05), 2)
    for bounds in [(114.2, 20.0, 119.8, 50.0), (118.0, -40.0, 124.0, -10.0),
                   (114.0, -70.0, 120.0, 70.0), (114.0, 0.5, 120.0, 1.5)]:
        errors[bounds] = relative_errors(bounds, 40)
    assert all(abs(a) <= 2.7e-3 and abs(p) <= 1.4e-3 for a, p in errors.values())
    assert all(abs(errors[0.0, lat][0]) < 1e-5 for lat in range(-80, 81, 20))
    assert errors[2.9, 0][0] > 2.5e-3
    # long edges are straight lines in the plane: the meridians of a box
    # from the equator to 80 N given by its corners alone
    assert relative_errors((2.5, 0.0, 3.0, 80.0), 1)[0] == pytest.approx(-0.1675, abs=5e-4)


def cut_apart_box(west, south, width, height, cut_south, pieces=1000):
    """A box with one parallel cut into `pieces` and the other given by its
    ends alone, its meridians cut every degree."""
    north = south + height
    cut = [west + width * i / pieces for i in range(pieces + 1)]
    m = max(1, math.ceil(height))
    right = [[west + width, south + height * j / m] for j in range(1, m)]
    left = [[west, south + height * j / m] for j in range(m - 1, 0, -1)]
    if cut_south:
        return [[x, south] for x in cut] + right + [[west + width, north], [west, north]] + left
    return [[west, south], [west + width, south]] + right + [[x, north] for x in cut[::-1]] + left


def test_gauss_kruger_boxes_cut_apart():
    # The geodesic of the sparser parallel bulges by lat x (L x pi / 180)^2 / 8
    # degrees; the figure holds from 100 times that height, the stated
    # figures below it, and flatter boxes exceed them.
    def worst(ratio):
        errors = []
        for west, lat, width, cut_south in [(114.0, 0.05, 0.01, True), (114.0, 0.05, 0.01, False),
                                            (114.0, 1.0, 0.01, False), (114.0, 10.0, 0.1, True),
                                            (117.0, 85.0, 1.0, True), (114.0, 60.0, 1.0, False)]:
            height = ratio * lat * (width * math.pi / 180) ** 2 / 8
            errors.append(ring_errors(cut_apart_box(west, lat, width, height, cut_south))[0])
            errors.append(ring_errors(cut_apart_box(west, -lat - height, width, height,
                                                    not cut_south))[0])
        return max(errors)
    assert "+0.28%" in Topology.area.__doc__
    assert 0.0027 < worst(100) <= 0.0028
    assert 0.0028 < worst(10) <= 0.0031
    assert 0.0031 < worst(3) <= 0.0037
    # the box of 1 m at latitude 1, one parallel cut every 0.001 degree
    h = 1.0 / 111319.49
    ring = [[k / 1000, 1.0] for k in range(1001)] + [[1.0, 1.0 + h], [0.0, 1.0 + h]]
    assert ring_errors(ring)[0] == pytest.approx(0.0034, abs=5e-5)


def test_albers_plane_accuracy():
    # The cone is spherical, on the semi-major axis: areas come out large
    # near the equator and small near the poles.
    errors = []
    for width in (7.0, 20.0, 60.0):
        for south, north in [(0.5, 5.5), (0.5, 30.5), (10.0, 40.0), (30.0, 60.0), (20.0, 30.0),
                             (45.0, 75.0), (60.0, 80.0), (75.0, 85.0)]:
            errors.append(relative_errors((100.0, south, 100.0 + width, north), 20))
            errors.append(relative_errors((100.0, -north, 100.0 + width, -south), 20))
    areas, perimeters = [a for a, _ in errors], [p for _, p in errors]
    assert -7e-3 <= min(areas) and max(areas) <= 7e-3
    assert -4e-3 <= min(perimeters) and max(perimeters) <= 1.9e-2


def ring_errors(ring, crs=2000):
    area, perimeter = reference_area(ring, crs)
    r = Topology.area([copy(ring)], crs)
    return r["area"] / area - 1, r["perimeter"] / perimeter - 1


def test_albers_plane_accuracy_of_wide_rings_and_rings_round_a_pole():
    # A vertex every degree along the parallels: the area errs by the
    # latitudes covered, whatever the width, to the spherical cone's limits
    # (1 - e2 and 1 / (1 - e2), -0.67% and +0.67%); tall rings err most in
    # perimeter, where meridians shrink toward the pole.
    bands = [(0.5, 5.5), (0.5, 30.5), (30.0, 60.0), (58.0, 72.0), (60.0, 80.0), (80.0, 89.0),
             (70.0, 89.9)]
    errors = [ring_errors(parallels(-170.0, lat * south, -170.0 + width, lat * north))
              for width in (7.0, 39.0, 120.0, 340.0) for south, north in bands
              for lat in (1.0, -1.0)]
    areas, perimeters = [a for a, _ in errors], [p for _, p in errors]
    assert -6.7e-3 <= min(areas) < -6.4e-3 and 6.6e-3 < max(areas) <= 6.7e-3
    assert -2.7e-2 <= min(perimeters) < -2.6e-2 and 2.5e-2 < max(perimeters) <= 2.6e-2
    # rings along one parallel round either pole
    caps = [ring_errors(round_pole(lat)) for lat in (1.0, 30.0, 60.0, 89.0, -1.0, -30.0, -89.0)]
    assert all(-6.7e-3 <= a <= 2.2e-3 and -3.4e-3 <= p <= 1e-5 for a, p in caps)
    # long edges are straight lines in the plane, not geodesics: the box
    # 39 degrees wide at 58-72 S given by its corners alone
    assert ring_errors(box(160.0, -72.0, 199.0 - 360.0, -58.0))[0] == pytest.approx(-0.0111, abs=1e-4)
    assert ring_errors(box(-170.0, -5.5, -110.0, -0.5))[0] == pytest.approx(-0.087, abs=1e-3)


def percent(value):
    return round(value * 100, 1)


# The perimeter figures of the Albers plane in the docstring, by the
# latitudes a ring spans: {span: (lowest, highest)} in percent.
def albers_perimeter_figures():
    rows = re.findall(r"up to (\d+) degrees +([-+]\d+\.\d)% to ([-+]\d+\.\d)%",
                      Topology.area.__doc__)
    return {int(span): (float(low), float(high)) for span, low, high in rows}


def test_albers_perimeter_figures_hold_at_the_edges():
    # The rings where each span class takes its extremes (the sweep of
    # albers_perimeters.py finds them): each lies within the stated range,
    # and the lowest and highest, rounded outward, are its ends, so that a
    # range stated too narrow or too wide fails.
    figures = albers_perimeter_figures()
    assert sorted(figures) == list(albers_perimeters.SPANS)
    for span in albers_perimeters.SPANS:
        errors = [albers_perimeters.perimeter_error(albers_perimeters.parallels(*ring))
                  for s, ring in albers_perimeters.EDGE_RINGS if s == span]
        low, high = figures[span]
        assert all(low / 100 <= e <= high / 100 for e in errors), span
        assert albers_perimeters.outward(min(errors), max(errors)) == (low, high), span


@pytest.mark.parametrize("crs", [1954, 1980, 1984])
def test_albers_perimeter_figures_on_every_spheroid(crs):
    figures = albers_perimeter_figures()
    for span, ring in albers_perimeters.EDGE_RINGS:
        e = albers_perimeters.perimeter_error(albers_perimeters.parallels(*ring), crs)
        low, high = figures[span]
        assert low / 100 <= e <= high / 100, (span, ring)


def test_albers_perimeters_by_the_latitudes_a_ring_spans():
    figures = albers_perimeter_figures()
    lats = (0.0, 0.5, 5.0, 10.0, 20.0, 30.0, 45.0, 60.0, 70.0, 80.0, 89.0, 89.9, 90.0)
    rings = [(north - south, ring_errors(parallels(west, south, west + width, north)))
             for width, west in ((7.0, -170.0), (20.0, -170.0), (60.0, -170.0), (120.0, -170.0),
                                 (360.0, -180.0))
             for k, south in enumerate(lats) for north in lats[k + 1:]]
    for span, (low, high) in figures.items():
        perimeters = [p for tall, (_, p) in rings if tall <= span]
        assert low / 100 <= min(perimeters) and max(perimeters) <= high / 100, span
    areas = [a for _, (a, _) in rings]
    assert (percent(min(areas) * 10), percent(max(areas) * 10)) == (-6.7, 6.7)
    # the area figure, rounded outward, holds them and a ring at the equator
    # with a vertex every 0.05 degree, which reaches the cone's 1 / (1 - e2)
    # (+0.674%)
    low, high = map(float, re.search(r"Albers +([-+]\d+\.\d+)% to ([-+]\d+\.\d+)%",
                                     Topology.area.__doc__).groups())
    fine = ring_errors(parallels(100.0, 0.0, 107.0, 1.0, 0.05))[0]
    assert low / 100 <= min(areas) and max(areas + [fine]) <= high / 100
    assert fine > 0.0067
    # the south mirrors the north
    assert percent(ring_errors(parallels(-180.0, -89.9, 180.0, 0.0))[1]) == 24.4


# Rings across the equator: the area grows with the latitudes reached,
# whatever the width; the perimeter with the width too (from R = 10 on).
# The figures bound every band of their scope: stated rounded to nearest,
# three were exceeded (area +0.926% over +0.9% at R = 5, +4.845% over +4.8%
# at R = 20; perimeter +13.716% over +13.7% at R = 30).
@pytest.mark.parametrize("reach", plane_figures.REACHES)
def test_web_mercator_plane_accuracy(reach):
    reach = float(reach)
    (area_low, area_high), (perimeter_low, perimeter_high) = \
        plane_figures.mercator_figures(Topology.area.__doc__)[int(reach)]
    errors = [relative_errors((20.0, -reach, 20.0 + width, reach), 40) for width in (10.0, 40.0)]
    errors += [ring_errors(parallels(-170.0, -reach, -170.0 + width, reach, step))
               for width in (10.0, 40.0, 120.0, 340.0) for step in (1.0, 0.5)]
    errors += [ring_errors(parallels(seam, -reach, seam + 60.0, reach, 0.25), crs)
               for seam, crs in ((-180.0, 1954), (0.0, 1980), (120.0, 1984))]
    assert all(area_low / 100 <= a <= area_high / 100 for a, _ in errors)
    assert all(perimeter_low / 100 <= p <= perimeter_high / 100 for _, p in errors)


def test_web_mercator_figures_hold_at_the_edges():
    # The bands where each figure takes its extremes (the sweep of
    # plane_figures.py finds them): the lowest and highest, rounded
    # outward, are the stated ends, so that a figure stated too narrow or
    # too wide fails.
    figures = plane_figures.mercator_figures(Topology.area.__doc__)
    assert sorted(figures) == list(plane_figures.REACHES)
    # the congruent edges summed once each are the geodesic polygon
    g = plane_figures.geodesic(1954)
    ring = plane_figures.band(20, 40.0, 0.5, 3.7)
    assert plane_figures.band_errors(g, 1954, 20, 40.0, 0.5, 3.7) == pytest.approx(
        ring_errors(ring, 1954), abs=1e-12)
    edges = {}
    for which, reach, (width, step, west), crs in plane_figures.EDGE_RINGS:
        e = plane_figures.band_errors(plane_figures.geodesic(crs), crs, reach, width, step, west)
        edges.setdefault((reach, which), []).append(e[0 if which == "area" else 1])
    for reach, (area, perimeter) in figures.items():
        assert plane_figures.outward(min(edges[reach, "area"]), max(edges[reach, "area"])) == area
        assert plane_figures.outward(min(edges[reach, "perimeter"]),
                                     max(edges[reach, "perimeter"])) == perimeter


@pytest.mark.parametrize("crs", plane_figures.CODES)
def test_gauss_kruger_figures_hold_at_the_edge(crs):
    # A point 3 degrees from the central meridian on the equator: the small
    # box there comes within 3e-6 of the plane's largest scale error.  It
    # lies at the stated bounds rounded outward (stated rounded to nearest,
    # the area's was exceeded: +0.2764% over +0.27%), and the boxes farther
    # in and elsewhere lie below them.
    area, perimeter = plane_figures.gauss_kruger_figures(Topology.area.__doc__)
    edge = plane_figures.errors(plane_figures.gauss_kruger_box(*plane_figures.GK_EDGE), crs)
    assert plane_figures.outward(0, edge[0], 2)[1] == area
    assert plane_figures.outward(0, edge[1], 2)[1] == perimeter
    for bounds in [(0.0, 0.0, 0.01, 0.01), (5.99, -0.005, 6.0, 0.005), (-6.0, -30.0, -5.0, 30.0),
                   (114.0, 0.0, 120.0, 10.0), (174.0, 85.0, 180.0, 90.0), (177.0, -90.0, 177.5, -80.0),
                   (2.9995, 89.0, 3.0005, 90.0)]:
        a, p = plane_figures.errors(plane_figures.gauss_kruger_box(*bounds, 0.25), crs)
        assert -3e-5 < a <= area / 100 and -1e-10 < p <= perimeter / 100, bounds


def test_rings_of_one_polygon_in_different_planes():
    outer = densify(box(100.0, 20.0, 110.0, 30.0), 20)    # Albers
    hole = densify(box(104.0, 24.0, 105.0, 25.0), 20)    # Gauss-Kruger
    expected = reference_area(outer, 2000)[0] - reference_area(hole, 2000)[0]
    r = Topology.area([outer, hole[::-1]], 2000)
    assert r["area"] == pytest.approx(expected, rel=7e-3)


# --- rings across the antimeridian -----------------------------------------------

@pytest.mark.parametrize("crs, bounds, steps, tolerance", [
    (2000, (179.995, 10.0, -179.995, 10.01), 1, 1e-7),        # Gauss-Kruger, 1 km
    (2000, (178.0, 30.0, -178.0, 33.0), 50, 3e-3),           # Gauss-Kruger, two zones
    (1954, (176.0, -40.0, -178.0, -35.0), 50, 3e-3),
    (1984, (175.0, 10.0, -175.0, 20.0), 50, 1e-2),           # Albers
    (1980, (170.0, -50.0, -170.0, -40.0), 50, 1e-2),
    (2000, (170.0, 40.0, -160.0, 55.0), 50, 1e-2),
    (2000, (175.0, -10.0, -175.0, 10.0), 50, None),          # web Mercator
])
def test_area_across_the_antimeridian(crs, bounds, steps, tolerance):
    west, south, east, north = bounds
    r = Topology.area([across(*bounds, steps)], crs)
    if tolerance:
        area, perimeter = reference_area(across(*bounds, steps), crs)
        assert r["area"] == pytest.approx(area, rel=tolerance)
        assert r["perimeter"] == pytest.approx(perimeter, rel=tolerance)
    # the same ring 60 degrees further west, in the same plane about its own
    # middle, gives the same figures
    away = Topology.area([densify(box(west - 60, south, east + 300, north), steps)], crs)
    assert (r["area"], r["perimeter"]) == pytest.approx((away["area"], away["perimeter"]), rel=1e-9)
    assert r["boundary"] == {"west": west, "south": south, "east": east, "north": north}


@pytest.mark.parametrize("ring, west, east, method, parameters", [
    (box(179.0, 30.0, -179.0, 31.0), 179.0, -179.0, "gaussKruger", {"centralMeridian": 180.0}),
    # given from its east end, westward across 180
    (box(-178.0, 30.0, 177.0, 31.0)[::-1], 177.0, -178.0, "gaussKruger",
     {"centralMeridian": 179.5}),
    (box(170.0, 20.0, -160.0, 30.0), 170.0, -160.0, "albers",
     {"centralMeridian": -175.0, "originLatitude": 20.0}),
    (box(175.0, -10.0, -175.0, 10.0), 175.0, -175.0, "webMercator", {}),
])
def test_plane_of_a_ring_across_the_antimeridian(recording, ring, west, east, method, parameters):
    r = Topology.area([ring], 2000)
    assert recording.calls[:2] == [("centralMeridian", {"longitude": west}),
                                   ("centralMeridian", {"longitude": east})]
    projected = [kw for name, kw in recording.calls if name == method]
    # web Mercator adds the easting of a whole turn, measured once per ring
    turn = [{"longitude": 180.0, "latitude": 0.0}, {"longitude": -180.0, "latitude": 0.0}]
    assert len(projected) == 2 * 5 + 2 * (method == "webMercator")
    if method == "webMercator":
        assert projected[:2] == turn
    for kw in projected:
        assert {k: kw[k] for k in parameters} == parameters
    assert (r["boundary"]["west"], r["boundary"]["east"]) == (west, east)


def test_polygon_with_hole_across_the_antimeridian():
    outer = across(170.0, 10.0, -170.0, 20.0, 40)
    hole = across(179.0, 14.0, -179.0, 16.0, 10)
    expected = reference_area(outer, 2000)[0] - reference_area(hole, 2000)[0]
    hole = hole[::-1]
    polygon = [outer, hole]
    r = Topology.area(polygon, 2000)
    assert r["area"] == pytest.approx(expected, rel=1e-2)
    # counter-clockwise read the short way: neither ring is turned round
    assert polygon[0] is outer and polygon[1] is hole


@pytest.mark.parametrize("second, west, east", [
    (box(10.0, 10.0, 20.0, 11.0), 10.0, -179.0),          # 171 degrees, not 201
    (box(-170.0, 10.0, -160.0, 11.0), 179.0, -160.0),
    (box(170.0, 10.0, -170.0, 11.0), 170.0, -170.0),     # one box holds the other
    (densify(box(-179.5, 10.0, 179.5, 11.0), 4), -180.0, 180.0),   # together every longitude
])
def test_multipolygon_box_across_the_antimeridian(second, west, east):
    first = box(179.0, 10.0, -179.0, 11.0)
    areas = [Topology.area([copy(ring)], 2000)["area"] for ring in (first, second)]
    r = Topology.area([[first], [second]], 2000)
    assert r["area"] == sum(areas)
    assert r["boundary"] == {"west": west, "south": 10.0, "east": east, "north": 11.0}


# --- rings reaching 180 from the first zone ------------------------------------

SEVEN = [[-180.0, 80.0], [0.0, 80.0], [180.0, 80.0], [180.0, 81.0], [0.0, 81.0], [-180.0, 81.0]]


def short_of_180(ring):
    return [[179.999999 if x == 180.0 else x, y] for x, y in ring]


# -180 (or any longitude below -174) and 180 lie in one zone, central meridian
# -177: such a ring spans more than a zone and was measured in one
# Gauss-Kruger plane (the first rows 6.9x, 7.1x, 226x, 5.8x the geodesic
# area, the last 1.2e-4 m2).  Geodesic tolerances of area and perimeter.
@pytest.mark.parametrize("ring, crs, method, area_tolerance, perimeter_tolerance", [
    (parallels(-180.0, 10.0, 180.0, 20.0), 2000, "albers", 7e-3, 4e-3),
    # Antarctica: the pole is a line in the plane, but its edges have no length
    (parallels(-180.0, -90.0, 180.0, -60.0), 2000, "albers", 7e-3, 5e-3),
    (parallels(-180.0, -10.0, 180.0, 20.0), 2000, "webMercator", 4e-2, 4e-2),
    (parallels(-175.0, 40.0, 180.0, 50.0), 1954, "albers", 7e-3, 4e-3),
    # edges of 180 degrees: geodesics run over the pole, the plane's do not
    (SEVEN, 2000, "albers", None, None),
])
def test_ring_reaching_180_from_the_first_zone(recording, ring, crs, method, area_tolerance,
                                               perimeter_tolerance):
    r = Topology.area([copy(ring)], crs)
    assert method in recording.names() and "gaussKruger" not in recording.names()
    # as the same ring ending just short of 180, in the same plane
    short = Topology.area([short_of_180(ring)], crs)
    assert r["area"] == pytest.approx(short["area"], rel=1e-4)
    assert r["perimeter"] == pytest.approx(short["perimeter"], rel=1e-4)
    if area_tolerance:
        area, perimeter = reference_area(ring, crs)
        assert r["area"] == pytest.approx(area, rel=area_tolerance)
        assert r["perimeter"] == pytest.approx(perimeter, rel=perimeter_tolerance)
    assert (r["boundary"]["west"], r["boundary"]["east"]) == (ring[0][0], 180.0)


# --- bands round the whole globe -----------------------------------------------------

# Cut at another meridian than 180 (or closed by -180 after 179), a band's
# longitudes read the short way run a whole turn.  Measured as written, the
# one step across the seam was a chord of the whole cone: -95% in area and
# +96% in perimeter against the geodesic polygon from 0 to 10 N, +15% and
# +27% from 29.9 to 89.9, +21% and +63% from 0 to 89.9, "Invalid geometric
# shape" across the equator.  Each now measures as the band written from
# -180 to 180, within the figures of its plane (percent, area and
# perimeter), and keeps the box of its values.
@pytest.mark.parametrize("seam, south, north, step, crs, areas, perimeters", [
    (-100.0, 0.0, 10.0, 1.0, 2000, (0.6, 0.7), (0.3, 0.4)),
    (-180.0, 0.0, 10.0, 1.0, 2000, (0.6, 0.7), (0.3, 0.4)),
    (180.0, 0.0, 89.9, 0.25, 2000, (0.2, 0.3), (24.3, 24.4)),    # first vertex at +180
    (37.5, 29.9, 89.9, 1.0, 1984, (-0.2, -0.1), (11.7, 11.8)),
    (179.5, -30.0, -20.0, 1.0, 2000, (0.4, 0.5), (0.2, 0.3)),
    (0.0, -90.0, -60.0, 1.0, 1980, (-0.5, -0.4), (-0.2, -0.1)),  # Antarctica cut at 0
    (-0.3, -20.0, -10.0, 0.1, 1954, (0.5, 0.6), (0.2, 0.3)),   # seam back 3e-14 off
    (123.456789, -3.0, 4.0, 0.5, 2000, (0.8, 0.9), (0.1, 0.3)),  # web Mercator
])
def test_band_round_the_globe_at_any_seam(seam, south, north, step, crs, areas, perimeters):
    ring = seam_band(seam, south, north, step)
    r = Topology.area([copy(ring)], crs)
    written = Topology.area([parallels(-180.0, south, 180.0, north, step)], crs)
    assert r["area"] == pytest.approx(written["area"], rel=1e-13)
    assert r["perimeter"] == pytest.approx(written["perimeter"], rel=1e-13)
    area, perimeter = reference_area(ring, crs)
    assert areas[0] < (r["area"] / area - 1) * 100 < areas[1]
    assert perimeters[0] < (r["perimeter"] / perimeter - 1) * 100 < perimeters[1]
    xs = [x for x, _ in ring]
    assert r["boundary"] == {"west": min(xs), "south": south, "east": max(xs), "north": north}


def test_band_round_the_globe_with_a_wavy_seam_and_a_hole():
    # a whole turn whose seam vertices come back a little off, as wrapping
    # x + 360 writes them, read the same from any vertex; with a hole
    xs = [float(x) for x in (numpy.linspace(0.1, 360.1, 721) + 180) % 360 - 180]
    assert xs[0] != xs[-1]
    ring = [[x, 10.0 + math.sin(math.radians(3 * k))] for k, x in enumerate(xs)]
    ring += [[x, 30.0] for x in xs[::-1]]
    hole = box(10.0, 15.0, 20.0, 25.0)[::-1]
    area, perimeter = reference_area(ring, 2000)
    r = Topology.area([copy(ring), copy(hole)], 2000)
    assert r["area"] == pytest.approx(area - reference_area(hole, 2000)[0], rel=7e-3)
    assert r["perimeter"] == pytest.approx(perimeter, rel=2e-2)
    turned = Topology.area([ring[300:] + ring[:300], copy(hole)], 2000)
    assert (turned["area"], turned["perimeter"]) == pytest.approx((r["area"], r["perimeter"]),
                                                                  rel=1e-12)


# A band that runs a little past its seam covers every longitude too: in
# the cone its overlap folds back onto the seam (2.8e-5 of its area less at
# 0.01 degree), in the web Mercator plane it counts once more, as in the
# geodesic polygon.  Measured as written, 2e-9 degree past was -61% in area
# and +87% in perimeter from 10 to 20 N, -99.997% from 5 S to 5 N.
@pytest.mark.parametrize("south, north, crs", [
    (10.0, 20.0, 2000), (-80.0, -60.0, 1954), (-5.0, 5.0, 1984),
])
@pytest.mark.parametrize("past", [2e-9, 1e-6, 0.01])
def test_band_run_past_its_seam(south, north, crs, past):
    def band(span):
        xs = [(-100.0 + span * i / 720 + 180) % 360 - 180 for i in range(721)]
        return [[x, south] for x in xs] + [[x, north] for x in xs[::-1]]
    ring = band(360.0 + past)
    r = Topology.area([copy(ring)], crs)
    turn = Topology.area([band(360.0)], crs)
    assert r["area"] == pytest.approx(turn["area"], rel=past / 360 * 1.01)
    assert r["perimeter"] == pytest.approx(turn["perimeter"], rel=past / 360 * 1.01)
    area, perimeter = reference_area(ring, crs)
    assert r["area"] == pytest.approx(area, rel=1e-2)
    assert r["perimeter"] == pytest.approx(perimeter, rel=1e-2)


def written_band(seam, south, north, span, n=361):
    """A band from the meridian `seam` eastward by `span` degrees along
    `north` and back along `south`, closed, a vertex every span / n degrees,
    every longitude written as (x + 180) % 360 - 180 writes it."""
    lons = [seam + span * k / n for k in range(n + 1)]
    ring = [[(x + 180.0) % 360.0 - 180.0, north] for x in lons]
    ring += [[(x + 180.0) % 360.0 - 180.0, south] for x in reversed(lons)]
    return ring + [list(ring[0])]


def unwrapped_span(ring):
    """The range of a ring's longitudes read the short way round."""
    x, xs = ring[0][0], [ring[0][0]]
    for (x0, _), (x1, _) in zip(ring, ring[1:]):
        step = x1 - x0
        x += step - 360.0 if step > 180.0 else step + 360.0 if step < -180.0 else step
        xs.append(x)
    return max(xs) - min(xs)


PAST_TURN = "Invalid [coordinates] parameter. A ring should span at most one turn of longitude."


# Farther past its seam, a band overlaps itself or goes round again, and
# neither plane holds it.  Measured as written (the steps across the seam
# drawn the long way round) it came out -99.997% against the band from 5 S
# to 5 N 1e-7 degree farther than 0.01 past, +12% from 30 to 40 N, and 2.2
# times the band going round twice; it is refused, either way round, on
# every code of Projection.datum.  Plane values are measured as written.
@pytest.mark.parametrize("south, north, crs", [
    (-5.0, 5.0, 2000), (30.0, 40.0, 2000), (-80.0, -60.0, 1954), (10.0, 10.001, 1984),
])
@pytest.mark.parametrize("span", [360.0100001, 360.02, 360.5, 365.0, 400.0, 720.0, 1080.0])
def test_band_run_farther_past_its_seam_is_refused(south, north, crs, span):
    ring = written_band(-100.0, south, north, span)
    assert outcome(Topology.area, [copy(ring)], crs) == (Exception, PAST_TURN)
    assert outcome(Topology.area, [ring[::-1]], crs) == (Exception, PAST_TURN)
    assert outcome(Topology.area, [[copy(ring)]], crs) == (Exception, PAST_TURN)
    assert outcome(Topology.area, [copy(ring)], 0) != (Exception, PAST_TURN)


def test_a_band_written_to_its_seam_measures_as_one_band_however_it_rounds():
    # A band written seam + 360.01 k / n and wrapped unwraps to 360.01 or
    # to one unit in the last place above it.  Both are the band: within
    # the overlap's share of a turn of the band written to its seam exactly
    # (measured as written, 26 of 300 such bands came out -100% to +17%).
    # 1e-7 degree farther, each is refused.
    rng = random.Random(43)
    above = 0
    for _ in range(300):
        seam = rng.uniform(-180.0, 180.0)
        south = rng.uniform(-85.0, 75.0)
        north = south + rng.choice([1e-3, 0.5, 5.0, 10.0])
        n = rng.randint(90, 720)
        crs = rng.choice([2000, 1954, 1980, 1984])
        ring = written_band(seam, south, north, 360.01, n)
        above += unwrapped_span(ring) > 360.01
        r = Topology.area([ring], crs)
        turn = Topology.area([written_band(seam, south, north, 360.0, n)], crs)
        assert r["area"] == pytest.approx(turn["area"], rel=0.01 / 360 * 1.01)
        assert r["perimeter"] == pytest.approx(turn["perimeter"], rel=0.01 / 360 * 1.01)
        farther = written_band(seam, south, north, 360.0100001, n)
        assert outcome(Topology.area, [farther], crs) == (Exception, PAST_TURN)
    assert 10 < above < 290


# --- thin strips at the equator -----------------------------------------------------

# Near the equator the Albers cone fitted to a thin strip has a tiny n and
# radii of about 1/n earth radii, and the heights, their differences, lost
# their digits: strips 7 degrees wide 5e-7 degrees tall on the equator
# measured +244%, 1e-7 degrees tall "Invalid geometric shape", 1e-5 tall
# from 1e-6 +0.99%, 1e-7 tall from 0.001 +0.72%.  They are measured in the
# web Mercator plane, mirrored north as in Albers, and fall within the
# stated area figure (+0.68%, the cone's +0.674% at the equator); their
# perimeters were right and stay so.
@pytest.mark.parametrize("bottom, height", [
    (0.0, 5e-7), (0.0, 1e-7), (1e-6, 1e-5), (0.001, 1e-7), (-0.001 - 1e-7, 1e-7), (0.0, 1e-9),
    (0.05, 1e-6), (0.0, 0.001),
])
@pytest.mark.parametrize("width, step, crs", [(7.0, 1.0, 2000), (7.0, 7.0, 1954), (60.0, 0.25, 2000)])
def test_thin_strip_at_the_equator(bottom, height, width, step, crs):
    ring = parallels(100.0, bottom, 100.0 + width, bottom + height, step)
    area, perimeter = reference_area(ring, crs)
    r = Topology.area([copy(ring)], crs)
    assert 0.5 <= round((r["area"] / area - 1) * 100, 2) <= 0.67
    assert r["perimeter"] == pytest.approx(perimeter, rel=2e-6)
    assert r["boundary"] == {"west": 100.0, "south": bottom, "east": 100.0 + width,
                             "north": bottom + height}


def test_thin_strips_keep_the_orientation_of_the_albers_plane():
    # a strip south of the equator is measured mirrored, as in the Albers
    # plane: given counter-clockwise in longitude and latitude as the outer
    # ring of a polygon, it is turned round, thin or not
    for height in (1e-7, 1.0):
        ring = parallels(100.0, -0.001 - height, 107.0, -0.001)
        polygon = [copy(ring)]
        Topology.area(polygon, 2000)
        assert polygon[0] == ring[:1] + ring[:0:-1] + ring[:1]
    # round the whole globe, cut at 37.5
    ring = seam_band(37.5, 0.0, 5e-7)
    area, perimeter = reference_area(ring, 2000)
    r = Topology.area([copy(ring)], 2000)
    assert round((r["area"] / area - 1) * 100, 2) == 0.67
    assert r["perimeter"] == pytest.approx(perimeter, rel=1e-9)


def strip(west, width, lat, height, south_step, north_step):
    """A strip `width` degrees wide from `west` and `height` degrees tall
    from `lat`, counter-clockwise, not closed: its south side cut into equal
    steps of at most `south_step` degrees, its north side into steps of at
    most `north_step`."""
    def side(step):
        k = max(1, math.ceil(width / step - 1e-9))
        return [west + width * i / k for i in range(k + 1)]
    return [[x, lat] for x in side(south_step)] + [[x, lat + height]
                                                   for x in side(north_step)[::-1]]


def sparser_bulge(lat, south_step, north_step):
    """How far the geodesics along the sparser side of a strip at `lat`
    bulge toward the pole between its vertices, about lat x (L x pi / 180)^2
    / 8 degrees for vertices L degrees apart."""
    return abs(lat) * math.radians(max(south_step, north_step)) ** 2 / 8


def flatter_figures():
    """[(times as tall as the sparser side's bulge, highest area error)]
    that the docstring states for strips flatter than the figures' scope."""
    found = re.search(r"up\s+to \+(\d\.\d+)% at 10 times, \+(\d\.\d+)% at 3 times and\s+"
                      r"\+(\d\.\d+)% when only as tall", Topology.area.__doc__)
    return list(zip((10, 3, 1), (float(v) / 100 for v in found.groups())))


# Strips whose two sides are cut at different longitudes lie partly in the
# cone's curved parallels, which the web Mercator plane draws straight, so
# they stay in the cone (on the equator, where those curves are nothing,
# in the Mercator plane); there their sums were rounded as a thin strip's
# are: the strip 1 mm tall at 1e-4 degrees, its south side cut every 0.01
# degree and its north side every degree, measured -26.5% against the
# geodesic polygon, 0.1 mm tall at 1e-5 degrees +456%, at 1e-6 degrees
# "Invalid geometric shape".  Their heights are now formed from
# differences: each measures the exact cone's area (in decimal arithmetic)
# within the 1e-6 its sums may lose (the Mercator plane's 1e-4 of it on the
# equator), within the Albers
# figures or the figures stated for strips flatter than their scope, and
# keeps its turning sense in the mirrored cone.  Flatter than the bulge of
# their sparser side, the geodesics of one side reach past the other, and
# only the cone's area is checked.
@pytest.mark.parametrize("lat, height, south_step, north_step", [
    (1e-4, 1e-8, 0.01, 1.0), (1e-5, 1e-9, 0.01, 1.0), (1e-5, 1e-9, 1.0, 0.01),
    (1e-6, 1e-9, 0.5, 1.0), (1e-6, 1e-7, 1.0, 0.1), (0.0, 1e-9, 0.01, 1.0), (0.0, 1e-6, 1.0, 0.25),
    (0.001, 1e-7, 1.0, 0.01), (0.01, 1e-7, 0.01, 1.0), (0.05, 1e-4, 1.0, 0.1),
    (-0.03 - 1e-5, 1e-5, 1.0, 0.01), (-1e-4 - 1e-8, 1e-8, 0.25, 1.0),
    (0.001, 1e-8, 1.0, 0.01), (-1e-4 - 1e-9, 1e-9, 0.25, 1.0),     # flatter than the bulge
])
@pytest.mark.parametrize("width, west, crs", [(7.0, 10.0, 2000), (60.0, -170.0, 1954)])
def test_thin_strip_with_sides_cut_apart(lat, height, south_step, north_step, width, west, crs):
    ring = strip(west, width, lat, height, south_step, north_step)
    polygon = [copy(ring)]
    r = Topology.area(polygon, crs)
    assert r["area"] == pytest.approx(cone_area(ring, crs), rel=1e-6 if lat else 1e-4)
    times = height / sparser_bulge(lat, south_step, north_step) if lat else math.inf
    if times < 1:
        return
    high = max([0.0068] + [e for t, e in flatter_figures() if times < 100])
    area, perimeter = reference_area(ring, crs)
    assert -0.0067 <= r["area"] / area - 1 <= high
    assert r["perimeter"] == pytest.approx(perimeter, rel=1e-6)
    # counter-clockwise in the mirrored cone
    assert (polygon[0] == ring + ring[:1]) == (lat >= 0)


# The figures for strips whose sides are cut apart, at every latitude: a
# strip at least 100 times as tall as the bulge of its sparser side keeps
# to the Albers figures, flatter ones to the figures stated for them.
@pytest.mark.parametrize("lat", [1e-5, 1e-4, 0.01, 0.3, 3.0, 30.0, 80.0])
@pytest.mark.parametrize("south_step, north_step", [(1.0, 0.01), (0.01, 1.0), (0.5, 0.01),
                                                   (0.01, 0.25), (1.0, 0.9)])
def test_strips_whose_sides_are_cut_apart_hold_to_the_figures_while_tall(lat, south_step,
                                                                         north_step):
    bulge = sparser_bulge(lat, south_step, north_step)
    for times, high in [(100, 0.0068)] + flatter_figures():
        ring = strip(100.0, 7.0, lat, bulge * times, south_step, north_step)
        error = Topology.area([ring], 2000)["area"] / reference_area(ring, 2000)[0] - 1
        assert -0.0067 <= error <= high, times


# A ring along one parallel encloses the sliver between its edges, arcs of
# the cone: the web Mercator plane, whose parallels are straight, has
# nothing of it, and such a ring keeps its Albers area.  So do rings that
# are mostly such slivers: measured in the Mercator plane, those at 1e-5
# and 2e-5 degrees raised "Invalid geometric shape" and the two triangles
# lost 24% and 76% of their area against the geodesic polygons, the bump
# 3.6% more.  Their Albers sums were rounded: against the exact cone 1.5e-3
# low at 1e-4 degrees, 5.1% high at 1e-5 and 2e-5, 8.0% high for the ring
# of 21 vertices; formed from differences, each is the exact cone's area
# within 1e-14 (the three along one parallel of 10-degree edges measure
# 1.53% less than the geodesic polygons wherever they lie, the others from
# 1.23% less to 0.57% more).
@pytest.mark.parametrize("ring, area", [
    ([[100.0, 0.0001], [110.0, 0.0001], [120.0, 0.0001]], 188741.3954585692),
    ([[100.0, 0.001], [110.0, 0.001], [120.0, 0.001]], 1887413.9539173024),
    ([[100.0, -0.01], [110.0, -0.01], [120.0, -0.01]], 18874138.87078367),
    ([[100.0, 1e-05], [110.0, 1e-05], [120.0, 1e-05]], 18874.13954592376),
    ([[100.0, -2e-05], [110.0, -2e-05], [120.0, -2e-05]], 37748.27909184343),
    ([[100.0 + k, 1e-05] for k in range(21)], 25102.605596078603),
    ([[100.0, 1e-05], [110.0, 1e-05], [120.0, 1.1e-05]], 81777.99167558744),
    ([[100.0, 1e-05], [110.0, 1e-05], [120.0, 1.01e-05]], 25164.524758890064),
    ([[100.0, 3e-05], [103.5, 3.2e-05], [107.0, 3e-05]], 84235.59414090714),
])
def test_a_ring_the_cone_curves_keeps_its_albers_area(ring, area):
    measured = Topology.area([copy(ring)], 2000)["area"]
    assert measured == area
    assert measured == pytest.approx(cone_area(ring, 2000), rel=1e-14)


# Beyond 0.057 degrees from the equator a thin strip keeps its Albers sums,
# whose heights lose the most digits just there: strips under 10 cm tall
# may leave the figures by the stated parts of their area, found where the
# sweeps put the largest (against the exact cone, in decimal arithmetic);
# 10 cm tall they keep to the figures.
@pytest.mark.parametrize("width, step, lat, height, crs", [
    (7.0, 1.0, 0.06, 1e-7, 2000), (360.0, 1.0, 0.075768, 0.01 / 110574, 1954),
    (7.0, 1.0, 0.06, 1e-8, 2000), (360.0, 1.0, 0.059122, 0.001 / 110574, 1984),
    (60.0, 1.0, 0.1, 1e-9, 2000), (360.0, 1.0, 0.078638, 0.0001 / 110574, 2000),
    (7.0, 0.25, 0.065, 0.1 / 110574, 2000), (360.0, 0.25, 89.9 - 1e-6, 1e-6, 1980),
])
def test_thin_strips_farther_from_the_equator(width, step, lat, height, crs):
    parts = dict(zip((0.01, 0.001, 0.0001), (float(v) / 100 for v in re.search(
        r"by up to (\S+)% of\s+their area at 1 cm tall, (\S+)% at 1 mm and (\S+)% at 0.1 mm",
        Topology.area.__doc__).groups())))
    west = -180.0 if width == 360.0 else 100.0
    ring = parallels(west, lat, west + width, lat + height, step)
    measured = Topology.area([ring], crs)["area"]
    tall = height * 110574
    if tall >= 0.1:
        assert -0.0067 <= measured / reference_area(ring, crs)[0] - 1 <= 0.0068
    else:
        part = min(v for h, v in parts.items() if h <= tall * 1.0001)
        assert measured == pytest.approx(cone_area(ring, crs), rel=part)


def there_and_back(xs, ys):
    """A ring along the vertices (xs, ys) and back through them, not closed."""
    ring = [[x, y] for x, y in zip(xs, ys)]
    return ring + ring[-2:0:-1]


# A ring along a line and back encloses nothing (the geodesic polygon's
# area is 0).  Where its shoelace sum comes out exactly 0 it is refused;
# where rounding leaves something in the sum it measures that, under the
# stated part of its perimeter (0.0003 to 0.025 square metres once round a
# parallel and back).
@pytest.mark.parametrize("ring, crs", [
    (there_and_back([(-100.0 + k + 180) % 360 - 180 for k in range(361)], [10.0] * 361), 2000),
    (there_and_back([(37.5 + k + 180) % 360 - 180 for k in range(361)], [-45.0] * 361), 1954),
    (there_and_back([(k + 180.0) % 360 - 180 for k in range(361)], [0.001] * 361), 2000),
    (there_and_back([-170.0 + k for k in range(121)], [30.0] * 121), 2000),
    (there_and_back([117.3] * 51, [30.0 + k / 10 for k in range(51)]), 1954),
    (there_and_back([-6.0] * 51, [0.001 + k * 2e-5 for k in range(51)]), 2000),
    (there_and_back([100.0 + k / 5 for k in range(51)], [-5.0 + k / 5 for k in range(51)]), 2000),
    (there_and_back([-102.4 + k / 2500 for k in range(51)], [3.7 + k / 7 for k in range(51)]), 0),
    ([[100.0, 10.0], [110.0, 10.0], [100.0, 10.0]], 2000),
    ([[0.0, 0.0], [1.0, 1.0], [0.0, 0.0]], 0),
    (there_and_back([10.0 + k for k in range(11)], [0.0] * 11), 0),
])
def test_a_ring_along_a_line_and_back(ring, crs):
    per_metre, per_unit = map(float, re.search(
        r"under (\S+) square metres a metre of its perimeter \(under\s+(\S+) of the unit",
        Topology.area.__doc__).groups())
    if crs:
        assert reference_area(ring, crs)[0] == 0.0
    r = outcome(Topology.area, [copy(ring)], crs)
    if isinstance(r, tuple):
        assert r == (Exception, SHAPE)
    else:
        assert 0 < r["area"] <= (per_metre if crs else per_unit) * r["perimeter"]


# --- rings round a pole --------------------------------------------------------------

def coast_to_pole():
    """Along 70 S from -180 to 180, then over the pole as world data sets
    write it: (180, -90) to (-180, -90), a step read as none."""
    return [[-180.0 + k, -70.0] for k in range(361)] + [[180.0, -90.0], [-180.0, -90.0]]


# Read the short way, each ring winds once round its pole; measured as
# written they gave the figure between the arc and its chord (+9.0%, +1.7%,
# +4.7%, +9.0%, +14%, +342%, +21%, +9.0% in area).
@pytest.mark.parametrize("ring, crs, pole", [
    (round_pole(70.0), 2000, 90.0),
    (round_pole(80.0), 2000, 90.0),
    (round_pole(-75.0), 2000, -90.0),
    (round_pole(70.0)[::-1], 1984, 90.0),                            # westward
    # latitude 60 to 70, the step across 180 cut between two latitudes
    ([[x, 65.0 + 5.0 * math.sin(math.radians(3 * x))] for x, _ in round_pole(0.0, start=37.25)],
     2000, 90.0),
    (coast_to_pole(), 2000, -90.0),
    (round_pole(-60.0, step=5.0), 1980, -90.0),
    # back and forth across 180 before closing: four more steps across
    (round_pole(70.0)[:-1] + [[-179.8, 70.2], [179.7, 70.4], [-179.6, 70.6], [179.5, 70.8],
                              [-179.9, 70.1]], 2000, 90.0),
])
def test_ring_round_a_pole_encloses_it(ring, crs, pole):
    area, perimeter = reference_area(ring, crs)
    polygon = [copy(ring)]
    r = Topology.area(polygon, crs)
    assert r["area"] == pytest.approx(area, rel=7e-3)
    assert r["perimeter"] == pytest.approx(perimeter, rel=6e-3)
    lats = [y for _, y in ring]
    assert r["boundary"] == {"west": -180.0, "south": min(lats) if pole > 0 else pole,
                             "east": 180.0, "north": pole if pole > 0 else max(lats)}
    # the same ring from another vertex, cut elsewhere, encloses the same cap
    turned = Topology.area([ring[100:] + ring[:100]], crs)
    assert turned["area"] == pytest.approx(r["area"], rel=1e-6)
    # eastward round the north pole is counter-clockwise in the plane (in
    # the mirror image, round the south pole)
    assert (polygon[0][1] == ring[1]) == (ring[1][0] > ring[0][0])


def test_rings_round_a_pole_in_polygons():
    inner, outer = round_pole(70.0), round_pole(60.0)
    cap70, cap60 = reference_area(inner, 2000)[0], reference_area(outer, 2000)[0]
    # the band between two parallels as a polygon of two rings round the pole
    polygon = [copy(inner), copy(outer)]
    r = Topology.area(polygon, 2000)
    assert r["area"] == pytest.approx(cap60 - cap70, rel=7e-3)
    assert r["perimeter"] == pytest.approx(reference_area(outer, 2000)[1], rel=6e-3)
    assert r["boundary"] == {"west": -180.0, "south": 60.0, "east": 180.0, "north": 90.0}
    # the larger cap leads, turning counter-clockwise; the hole is turned round
    assert polygon[0][:2] == outer[:2] and polygon[1][:2] == [inner[0], inner[-1]]
    # with a polygon across the antimeridian: every longitude
    m = Topology.area([[copy(inner)], [across(170.0, 10.0, -170.0, 20.0)]], 2000)
    assert m["boundary"] == {"west": -180.0, "south": 10.0, "east": 180.0, "north": 90.0}
    assert m["area"] == pytest.approx(
        Topology.area([copy(inner)], 2000)["area"]
        + Topology.area([across(170.0, 10.0, -170.0, 20.0)], 2000)["area"], rel=1e-15)


# Results of rings whose steps all stay within half a turn and of plane values,
# recorded before edges were read the short way round; then of rings reaching
# 180 or the poles without winding round one, recorded before spans over 6
# degrees left the Gauss-Kruger plane and rings round a pole were closed
# through it.
UNCHANGED = [
    ([box(117.0, 30.0, 117.01, 30.01)], 2000,
     {"area": 1069521.1794204712, "perimeter": 4146.679408124186,
      "boundary": {"west": 117.0, "south": 30.0, "east": 117.01, "north": 30.01},
      "type": "Polygon"}),
    ([densify(box(119.0, 30.0, 121.0, 32.0), 3)], 1954,
     {"area": 42356125208.009766, "perimeter": 825514.725813198,
      "boundary": {"west": 119.0, "south": 30.0, "east": 121.0, "north": 32.0},
      "type": "Polygon"}),
    ([box(177.5, -40.0, 180.0, -39.0)], 2000,
     {"area": 23874659617.476074, "perimeter": 652138.9258756493,
      "boundary": {"west": 177.5, "south": -40.0, "east": 180.0, "north": -39.0},
      "type": "Polygon"}),
    ([box(-180.0, 60.0, -177.0, 61.0)], 1980,
     {"area": 18367709046.383392, "perimeter": 552609.3018926097,
      "boundary": {"west": -180.0, "south": 60.0, "east": -177.0, "north": 61.0},
      "type": "Polygon"}),
    ([densify(box(170.0, 40.0, 180.0, 55.0), 3)], 2000,
     {"area": 1251824091522.58, "perimeter": 4836894.420321036,
      "boundary": {"west": 170.0, "south": 40.0, "east": 180.0, "north": 55.0},
      "type": "Polygon"}),
    ([densify(box(-180.0, -50.0, -165.0, -40.0), 3), box(-175.0, -45.0, -174.0, -44.0)[::-1]], 1984,
     {"area": 1303036644700.8406, "perimeter": 4584539.548019152,
      "boundary": {"west": -180.0, "south": -50.0, "east": -165.0, "north": -40.0},
      "type": "Polygon"}),
    ([densify(box(160.0, -10.0, 180.0, 10.0), 3)], 2000,
     {"area": 4982170490195.475, "perimeter": 8928339.531162784,
      "boundary": {"west": 160.0, "south": -10.0, "east": 180.0, "north": 10.0},
      "type": "Polygon"}),
    ([[-90.0, 10.0], [90.0, 10.0], [90.0, 20.0], [-90.0, 20.0]], 2000,    # steps of exactly 180
     {"area": 19227437553807.77, "perimeter": 39852193.68983607,
      "boundary": {"west": -90.0, "south": 10.0, "east": 90.0, "north": 20.0},
      "type": "Polygon"}),
    ([[box(170.0, 10.0, 175.0, 11.0)], [box(-175.0, 10.0, -170.0, 11.0)]], 2000,
     {"type": "MultiPolygon", "area": 121223384829.45752, "perimeter": 2632777.1867544884,
      "boundary": {"west": -175.0, "south": 10.0, "east": 175.0, "north": 11.0}}),
    ([[179.995, 10.0], [-179.995, 10.0], [-179.995, 10.01], [179.995, 10.01]], 0,
     {"area": 3.5998999999999235, "perimeter": 720.0,
      "boundary": {"west": -179.995, "south": 10.0, "east": 179.995, "north": 10.01},
      "type": "Polygon"}),
    ([densify(box(-173.0, 10.0, 180.0, 20.0), 9)], 2000,
     {"area": 41979586177234.34, "perimeter": 77986632.24755432,
      "boundary": {"west": -173.0, "south": 10.0, "east": 180.0, "north": 20.0},
      "type": "Polygon"}),
    ([densify(box(-180.0, 10.0, 179.0, 20.0), 9)], 1984,
     {"area": 42685457579104.32, "perimeter": 79270911.38156277,
      "boundary": {"west": -180.0, "south": 10.0, "east": 179.0, "north": 20.0},
      "type": "Polygon"}),
    ([box(-180.0, 60.0, -174.5, 61.0)], 2000,                    # Gauss-Kruger, two zones
     {"area": 33649946347.12436, "perimeter": 827277.3870139371,
      "boundary": {"west": -180.0, "south": 60.0, "east": -174.5, "north": 61.0},
      "type": "Polygon"}),
    ([short_of_180(parallels(-180.0, 10.0, 180.0, 20.0))], 2000,
     {"area": 43036392657225.43, "perimeter": 79589929.74333157,
      "boundary": {"west": -180.0, "south": 10.0, "east": 179.999999, "north": 20.0},
      "type": "Polygon"}),
    ([short_of_180(SEVEN)], 2000,
     {"area": 10240229851.512396, "perimeter": 8759327.316795085,
      "boundary": {"west": -180.0, "south": 80.0, "east": 179.999999, "north": 81.0},
      "type": "Polygon"}),
    ([densify(box(-170.0, 60.0, 170.0, 80.0), 9)], 1980,         # 340 degrees, as written
     {"area": 26884669217073.03, "perimeter": 29867388.63337179,
      "boundary": {"west": -170.0, "south": 60.0, "east": 170.0, "north": 80.0},
      "type": "Polygon"}),
    ([densify(box(-180.0, 70.0, -100.0, 80.0), 10)], 2000,       # near the pole
     {"area": 2554828283579.1167, "perimeter": 6828447.390833551,
      "boundary": {"west": -180.0, "south": 70.0, "east": -100.0, "north": 80.0},
      "type": "Polygon"}),
]


@pytest.mark.parametrize("coordinates, crs, expected", UNCHANGED)
def test_rings_read_as_written_are_unchanged(coordinates, crs, expected):
    r = Topology.area(copy(coordinates), crs)
    assert r == expected and list(r) == list(expected)


def sweep():
    """(key, ring, code) over widths, seams and latitudes in every plane,
    outside the whole turn cut off 180 and the thin strips near the equator:
    bands from each seam narrower than a turn (across 180 from the seams
    near it), the whole turn written from -180 to 180, and strips 7 to 360
    degrees wide from 0.1 to 80 degrees at any height and from the equator
    when 0.01 degrees tall or more, on codes 2000, 1954 and 0."""
    bands = [(0.0, 10.0), (29.9, 89.9), (-10.0, 0.0), (-30.0, -20.0), (60.0, 90.0),
             (-90.0, -60.0), (-5.0, 5.0), (10.0, 10.5), (0.5, 0.5001), (80.0, 80.0001)]
    for crs in (2000, 1954, 0):
        for seam in (-180.0, -100.0, 0.0, 3.7, 37.5, 179.5, 180.0):
            for width in (1.0, 5.0, 6.0, 7.0, 10.0, 45.0, 90.0, 180.0, 270.0, 340.0, 359.0, 359.75):
                for south, north in bands:
                    ring = [[(x + 180) % 360 - 180 if x > 180 else x, y]
                            for x, y in parallels(seam, south, seam + width, north)]
                    yield f"{seam} {width} {south} {north}", ring, crs
        for south, north in bands:
            yield f"turn {south} {north}", parallels(-180.0, south, 180.0, north, 0.5), crs
        for bottom, heights in ((0.1, 12), (1.0, 12), (10.0, 12), (80.0, 12), (-1.0, 12),
                                (0.0, 3), (0.001, 3)):
            for height in [10.0 ** -k for k in range(heights)]:
                for width, step in ((7.0, 1.0), (7.0, 7.0), (360.0, 1.0)):
                    west = -180.0 if width == 360 else 100.0
                    yield (f"strip {bottom} {height} {width} {step}",
                           parallels(west, bottom, west + width, bottom + height, step), crs)


# The outcomes of the sweep, digested, as recorded before rings round the
# whole turn cut elsewhere than at 180 were measured as that turn and thin
# strips at the equator in the web Mercator plane.
SWEEP_DIGEST = "dc90db5ac2a14675"


def test_the_sweep_is_unchanged():
    rows = [f"{crs} {key} {outcome(Topology.area, [ring], crs)!r}" for key, ring, crs in sweep()]
    assert len(rows) == 3 * (7 * 12 * 10 + 10 + (5 * 12 + 2 * 3) * 3)
    assert digest(rows) == SWEEP_DIGEST


def neighbours():
    """(key, ring, code) beside the rings whose measure changed when bands
    past their seam were refused and thin rings at the equator formed their
    Albers heights from differences: bands up to 0.001 degree past their
    seam (and 1e-9 short), on every code and in the plane, and bands any
    way past in the plane; thin strips within 0.057 degrees of the equator
    whose two sides are cut alike (measured in the web Mercator plane) and
    beyond it with any cut (their Albers sums kept); and rings along a
    parallel and back outside the equator's thin rings."""
    for seam in (-180.0, -100.0, -0.3, 37.5, 179.5):
        for south, north in ((-5.0, 5.0), (30.0, 40.0), (-80.0, -60.0), (0.0, 10.0)):
            for past in (-1e-9, 0.0, 1e-13, 2e-9, 1e-6, 0.001):
                for crs in (2000, 1954, 1984):
                    yield (f"band {seam} {south} {north} {past}",
                           written_band(seam, south, north, 360.0 + past), crs)
            for past in (0.001, 0.0100001, 0.5, 360.0):
                yield f"band {seam} {south} {north} {past}", written_band(seam, south, north,
                                                                          360.0 + past), 0
    for lat in (0.0, 1e-6, 1e-4, 0.001, 0.01, 0.05, 0.06, 0.1, 1.0, 10.0):
        for sign in (1, -1):
            for k in range(2, 13, 2):
                height = 10.0 ** -k
                bottom = lat if sign > 0 else -lat - height
                steps = ((1.0, 1.0), (0.25, 0.25), (7.0, 7.0))
                if lat > 0.057:
                    steps += ((0.01, 1.0), (1.0, 0.01), (0.5, 1.0))
                for south_step, north_step in steps:
                    for width, west in ((7.0, 100.0), (60.0, -170.0)):
                        yield (f"strip {bottom} {height} {south_step} {north_step} {width}",
                               strip(west, width, bottom, height, south_step, north_step), 2000)
    for lat in (1.0, 10.0, 45.0, -60.0):
        for seam in (-100.0, 37.5):
            xs = [(seam + k + 180) % 360 - 180 for k in range(361)]
            yield f"back {lat} {seam}", there_and_back(xs, [lat] * 361), 1954


# The outcomes of neighbours(), digested, as recorded before bands past
# their seam were refused and thin rings formed their heights from
# differences.
NEIGHBOURS_DIGEST = "349c3c01d530d19a"


def test_the_neighbours_of_the_changes_are_unchanged():
    rows = [f"{crs} {key} {outcome(Topology.area, [ring], crs)!r}" for key, ring, crs in neighbours()]
    assert len(rows) == 5 * 4 * (6 * 3 + 4) + 6 * 2 * 6 * 3 * 2 + 4 * 2 * 6 * 6 * 2 + 8
    assert digest(rows) == NEIGHBOURS_DIGEST


# --- edges along a pole ---------------------------------------------------------------

def pole_in_one_step(west, south, east, north):
    """As parallels(), but the parallel on the pole (90 or -90) goes in one
    edge from east to west."""
    ring = parallels(west, south, east, north)
    if north == 90.0:
        return [v for v in ring if v[1] != 90.0] + [[east, 90.0], [west, 90.0]]
    return [[west, -90.0], [east, -90.0]] + [v for v in ring if v[1] != -90.0]


# A vertex every degree along both parallels, and the pole in one step.  An
# edge between two vertices on one pole is a point on the spheroid: it adds
# nothing to the perimeter, which is the same however the pole is stepped.
# Areas as recorded before (the pole edges still close the shoelace sum).
# The Albers cone's meridians shrink toward the pole, so tall narrow rings
# come out short, within the figures of their latitude span.
@pytest.mark.parametrize("bounds, areas, tolerance", [
    ((-180.0, -90.0, 180.0, -60.0), (34242833794503.016, 34242829286602.695), 5e-3),  # Antarctica
    ((0.0, 70.0, 90.0, 90.0), (3853512346833.2266, 3855271873690.368), 3.2e-2),
    ((10.0, -90.0, 50.0, -70.0), (1712672154148.1013, 1712842068264.6526), 3.2e-2),
    ((0.0, 85.0, 5.0, 90.0), (13590108718.034302, 13590108718.034302), 1e-5),  # Gauss-Kruger
])
def test_an_edge_along_a_pole_adds_nothing_to_the_perimeter(bounds, areas, tolerance):
    rings = [parallels(*bounds), pole_in_one_step(*bounds)]
    results = [Topology.area([copy(ring)], 2000) for ring in rings]
    assert tuple(r["area"] for r in results) == areas
    assert results[0]["perimeter"] == results[1]["perimeter"]
    for ring, r in zip(rings, results):
        _, perimeter = reference_area(ring, 2000)
        assert r["perimeter"] == pytest.approx(perimeter, rel=tolerance)


@pytest.mark.parametrize("ring, area, perimeter", [
    # reaches the pole; recorded before, with the pole edges' Albers length
    (densify(box(-180.0, 70.0, -100.0, 90.0), 10), 3414787670442.8945, 7487267.535576407),
    # over the pole in steps of at most 180: no winding
    ([[-180.0, -60.0], [-90.0, -60.0], [0.0, -60.0], [90.0, -60.0], [179.0, -60.0],
      [179.0, -90.0], [0.0, -90.0], [-180.0, -90.0]], 22724057191077.027, 25556415.82809734),
])
def test_a_ring_with_edges_along_a_pole_keeps_its_area(ring, area, perimeter):
    r = Topology.area([copy(ring)], 2000)
    assert r["area"] == area
    # shorter by the pole edges' length in the plane, and within the
    # figures of its latitude span (20 and 30 degrees)
    assert r["perimeter"] < perimeter
    assert r["perimeter"] == pytest.approx(reference_area(ring, 2000)[1], rel=3.2e-2)


@pytest.mark.parametrize("ring, crs", [
    # plane values: 90 is no latitude there
    ([[0.0, 0.0], [10.0, 0.0], [10.0, 90.0], [0.0, 90.0]], 0),
    ([[0, 0], [10, 0], [10, 90], [0, 90]], 4326),
])
def test_plane_values_on_90_keep_their_edges(ring, crs):
    assert Topology.area([copy(ring)], crs)["perimeter"] == 200.0


class FloatSubclass(float):
    """A float subclass, as a host's own number type may be."""


class Incomparable(float):
    """A float subclass whose comparisons fail: a pole is read from the
    double it holds, without running its code."""

    def __eq__(self, other):
        raise AssertionError("compared")

    __ne__ = __lt__ = __le__ = __gt__ = __ge__ = __eq__
    __hash__ = float.__hash__


class FloatingProjection:
    """A host's Projection that takes any number: it passes each value but
    the code on to the real one as a float."""

    def __init__(self, real):
        self._real = real

    def __getattr__(self, name):
        attr = getattr(self._real, name)
        if name not in PROJECTION_METHODS:
            return attr
        return lambda **kw: attr(**{k: v if k == "crs" else float(v) for k, v in kw.items()})


POLE_CAP = [[-15.0, 60.0], [15.0, 60.0], [15.0, 90.0], [0.0, 90.0], [-15.0, 90.0], [-15.0, 60.0]]
POLE_RINGS = {
    "Albers, north": POLE_CAP,
    "Albers, south": [[x, -y] for x, y in POLE_CAP[::-1]],
    "web Mercator": pole_in_one_step(-10.0, -10.0, 10.0, 90.0),
}


# Latitudes of 90 or -90 carried by other number types than float: the own
# projections take a float subclass where a latitude goes through abs()
# (the Albers plane); a host's projection may take any real number.  The
# edges along the pole add nothing, exactly as with floats (numpy's float32
# and int64, Decimal and Fraction kept them: +124,191 m on a ring 90
# degrees wide from 70 N to the pole, stepped every degree).  (The Gauss-Kruger plane draws the
# pole as one point: its edges there have no length anyway.)
@pytest.mark.parametrize("host, carrier, ring", [
    (False, carrier, ring) for carrier in (FloatSubclass, Incomparable)
    for ring in ("Albers, north", "Albers, south")
] + [
    (True, carrier, ring)
    for carrier in (FloatSubclass, numpy.float64, int, numpy.float32, numpy.int64, Decimal, Fraction)
    for ring in POLE_RINGS
])
def test_a_latitude_on_a_pole_whatever_number_carries_it(monkeypatch, host, carrier, ring):
    if host:
        monkeypatch.setattr(orbalt, "Projection", FloatingProjection(orbalt.Projection))
    plain = [copy(POLE_RINGS[ring])]
    carried = [[[x, carrier(y)] for x, y in POLE_RINGS[ring]]]
    expected = outcome(Topology.area, plain, 2000)
    assert isinstance(expected, dict)
    assert outcome(Topology.area, carried, 2000) == expected
    assert [[x, float(y)] for x, y in carried[0]] == plain[0]


# --- failures ------------------------------------------------------------------------

@pytest.mark.parametrize("coordinates, crs, error, message", [
    ([], 0, Exception, "Invalid [coordinates] parameter."),
    ({"coordinates": "POINT (1 2)"}, 0, Exception, "Invalid [coordinates] parameter."),
    ({"type": "Polygon"}, 0, Exception,
     'Invalid [coordinates] parameter. ["coordinates" key-name not found]'),
    ([1.0, 2.0], 0, TypeError, "'float' object is not subscriptable"),
    ([[0, 0], [1, 1]], 0, Exception, "At least 3 vertices are required in [coordinates] parameter."),
    ([[0, 0], [1, 0], [0, 0]], 0, Exception, SHAPE),
    ([[[[0, 0], [1, 0], [1, 1]]], []], 0, Exception, "Invalid polygon in [coordinates] parameter."),
    ([[[[0, 0], [1, 0], [1, 1]]], None], 0, TypeError, "Expected list, got NoneType"),
    ([[[[0, 0], [1, 0], [1, 1]]], (1, 2)], 0, TypeError, "Expected list, got tuple"),
    ([[[0, 0], [1, 0], [1, 1]], ((0, 0), (1, 0), (1, 1), (0, 0))], 0, TypeError,
     "Expected list, got tuple"),
    ([[0, 0], 5, [1, 1]], 0, TypeError, "'int' object is unsliceable"),
    ([[0, 0], [1], [1, 1]], 0, ValueError, "need more than 1 value to unpack"),
    ([[0, 0], [], [1, 1]], 0, ValueError, "need more than 0 values to unpack"),
    ([[0, 0], ["x", 0], [1, 1]], 0, ValueError, "could not convert string to float: 'x'"),
    ([[500000, 0], [500001, 0], [500001, 1]], 0, Exception,
     "Invalid [longitude: 500000.0] parameter. Should be between -180 and +180."),
    # the bounds are exact: one unit in the last place past 180 is refused
    ([[-180.0, 0.0], [180.00000000000006, 0.0], [0.0, 1.0]], 0, Exception,
     "Invalid [longitude: 180.00000000000006] parameter. Should be between -180 and +180."),
    ([[-180.00000000000003, 60.0], [170.0, 60.0], [0.0, 70.0]], 2000, Exception,
     "Invalid [longitude: -180.00000000000003] parameter. Should be between -180 and +180."),
    ([[117, 30.0], [117.01, 30.0], [117.01, 30.01]], 2000, TypeError,
     "Argument 'longitude' has incorrect type (expected float, got int)"),
    # on a code of the table every value must be exactly a float
    ([[117.0, 30.0], [numpy.float64(117.01), 30.0], [117.01, 30.01]], 2000, TypeError,
     "Argument 'longitude' has incorrect type (expected float, got numpy.float64)"),
    ([[100.0, 20.0], [110.0, Decimal(20)], [110.0, 30.0]], 2000, TypeError,
     "Argument 'latitude' has incorrect type (expected float, got decimal.Decimal)"),
    ([[100.0, -5.0], [110.0, -5.0], [110.0, Fraction(5)]], 1984, TypeError,
     "Argument 'latitude' has incorrect type (expected float, got Fraction)"),
    ([[100.0, 20.0], [110.0, numpy.float64(20.0)], [110.0, 30.0]], 2000, TypeError,
     "Argument 'latitude' has incorrect type (expected float, got numpy.float64)"),
    ([[117.0, 30.0], [117.01, 30.0], [117.01, 95.0]], 2000, Exception,
     "Invalid [latitude: 95.0] parameter. Should be between -90 and +90."),
    ([[100.0, -90.0], [110.0, -90.0], [110.0, 10.0]], 2000, ValueError, "math domain error"),
    # (yj - yi) * (xj + xi): the difference fails before the sum is tried
    ([[Convertible(0), "0"], [Convertible(1), "0"], [Convertible(1), "1"]], 0, TypeError,
     "unsupported operand type(s) for -: 'str' and 'str'"),
    # a ring on the equator has no Albers cone
    ([[100.0, 0.0], [110.0, 0.0], [105.0, 0.0]], 2000, Exception, SHAPE),
    # steps of huge values are no steps across 180: the range test fails
    ([[1e300, 0.0], [-1e300, 0.0], [0.0, 1.0]], 2000, Exception,
     "Invalid [longitude: -1e+300] parameter. Should be between -180 and +180."),
    # read the short way round, the steps from -180 to 180 have no length
    ([[-180.0, 0.0], [180.0, 0.0], [180.0, 10.0], [-180.0, 10.0]], 2000, Exception, SHAPE),
    # round a pole across the equator, along it, and twice round
    ([[x, 10.0 if k % 2 else -10.0] for k, (x, _) in enumerate(round_pole(0.0))], 2000,
     Exception, AROUND_EQUATOR),
    (round_pole(0.0), 1984, Exception, AROUND_EQUATOR),
    (round_pole(70.0) * 2, 2000, Exception,
     "Invalid [coordinates] parameter. A ring should wind round a pole at most once."),
])
def test_failures(coordinates, crs, error, message):
    with pytest.raises(error) as e:
        Topology.area(coordinates, crs)
    assert type(e.value) is error and str(e.value) == message


def test_bool_code_is_refused():
    with pytest.raises(TypeError, match="Argument 'crs' has incorrect type"):
        Topology.area(SQUARE, True)


def test_changes_before_a_failure_stay_made():
    first = [[0, 0], [1, 0], [1, 0], [1, 1]]
    with pytest.raises(Exception, match="Invalid polygon"):
        Topology.area([[first], []], 0)
    assert first == [[0, 0], [1, 0], [1, 1], [0, 0]]


# --- the two routes to Projection ----------------------------------------------------

ROUTE_CASES = [
    ([densify(box(114.5, 30.0, 119.5, 35.0), 7)], 2000),
    ([densify(box(119.0, 30.0, 121.0, 32.0), 7)], 1954),
    ([densify(box(100.0, -30.0, 110.0, -20.0), 7)], 2000),
    ([densify(box(100.0, -10.0, 110.0, 10.0), 7)], 1984),
    ([[densify(box(100.0, 20.0, 110.0, 30.0), 3)], [box(1.0, 1.0, 2.0, 2.0)]], 1980),
    ([[117, 30.0], [117.01, 30.0], [117.01, 30.01]], 2000),
    ([[117.0, 30.0], [117.01, 30.0], [117.01, 95.0]], 2000),
    ([[117.0, 30.0], [117.01, 30.0], [200.0, 30.01]], 2000),
    ([[100.0, -90.0], [110.0, -90.0], [110.0, 10.0]], 2000),
    ([[100.0, 0.0], [110.0, 0.0], [105.0, 0.0]], 2000),
    ([[117.0, 30.0], [117.01, 30.0], [117.01, 30.01]], 0),
    ([across(179.0, 30.0, -179.0, 31.0, 3)], 2000),
    ([across(170.0, -30.0, -160.0, -20.0, 3)], 1984),
    ([[across(175.0, -10.0, -175.0, 10.0, 3)], [box(10.0, 10.0, 20.0, 11.0)]], 2000),
    ([round_pole(-70.0, step=10.0)], 2000),
    ([round_pole(60.0, start=3.0, step=20.0)[::-1]], 1954),
    ([parallels(-180.0, 10.0, 180.0, 20.0)], 1984),
    ([SEVEN], 2000),
    ([seam_band(37.5, 0.0, 10.0, 10.0)], 2000),
    ([seam_band(180.0, -40.0, -30.0, 15.0)], 1984),
    ([seam_band(-100.0, -3.0, 4.0, 10.0)], 2000),
    ([parallels(100.0, -0.001, 107.0, -0.001 + 1e-7)], 2000),
    ([seam_band(37.5, 0.0, 5e-7, 10.0)], 1984),
    ([[100.0, 0.001], [110.0, 0.001], [120.0, 0.001]], 2000),
    ([strip(10.0, 7.0, 1e-4, 1e-8, 0.01, 1.0)], 1954),
]


@pytest.mark.parametrize("coordinates, crs", ROUTE_CASES)
def test_direct_cores_and_real_calls_agree(monkeypatch, coordinates, crs):
    direct_input, called_input = copy(coordinates), copy(coordinates)
    direct = outcome(Topology.area, direct_input, crs)
    stand_in = RecordingProjection(orbalt.Projection)
    monkeypatch.setattr(orbalt, "Projection", stand_in)
    called = outcome(Topology.area, called_input, crs)
    assert stand_in.calls
    assert called == direct and called_input == direct_input


def test_a_replaced_method_is_obeyed(monkeypatch):
    real = orbalt.Projection

    class Doubled(real):
        @classmethod
        def gaussKruger(cls, **kw):
            x, y = real.gaussKruger(**kw)
            return x * 2, y * 2

    ring = [box(117.0, 30.0, 117.01, 30.01)]
    plain = Topology.area(copy(ring), 2000)["area"]
    monkeypatch.setattr(orbalt, "Projection", Doubled)
    assert Topology.area(copy(ring), 2000)["area"] == pytest.approx(4 * plain, rel=1e-12)


def test_a_host_cone_is_not_redrawn(monkeypatch):
    # A thin strip's rounded Albers sums are formed again from differences
    # only in the own cone: a host's albers that moves a point by one unit
    # in the last place is obeyed, its rounding and all.
    real = orbalt.Projection

    class Nudged(real):
        @classmethod
        def albers(cls, **kw):
            x, y = real.albers(**kw)
            return math.nextafter(x, math.inf), y

    ring = [strip(10.0, 7.0, 1e-4, 1e-8, 0.01, 1.0)]
    own = Topology.area(copy(ring), 2000)["area"]
    monkeypatch.setattr(orbalt, "Projection", Nudged)
    nudged = Topology.area(copy(ring), 2000)["area"]
    assert nudged != pytest.approx(own, rel=1e-3)
    assert nudged == pytest.approx(cone_area(ring[0], 2000), rel=0.5)


# --- text input ----------------------------------------------------------------------

def test_text_is_loaded_first():
    # integers in text arrive as floats: measured on the spheroid
    text = "POLYGON ((117 30, 117.01 30, 117.01 30.01, 117 30.01, 117 30))"
    listed = [[117.0, 30.0], [117.01, 30.0], [117.01, 30.01], [117.0, 30.01]]
    assert Topology.area(text, 2000) == Topology.area(listed, 2000)
    hole = "POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0), (1 1, 1 3, 3 3, 3 1, 1 1))"
    assert Topology.area(hole, 0)["area"] == 12.0
    with pytest.raises(KeyError):
        Topology.area("GEOMETRYCOLLECTION (POINT (1 2))", 0)


@pytest.mark.parametrize("crs", [0, -1, 4326, 10 ** 30])
def test_codes_outside_the_table_measure_in_the_plane(crs):
    r = Topology.area([[117.0, 30.0], [117.01, 30.0], [117.01, 30.01], [117.0, 30.01]], crs)
    assert r["area"] == pytest.approx(1e-4, rel=1e-9) and r["perimeter"] == pytest.approx(0.04)


# --- values whose conversion changes the caller's lists ------------------------

RING = "[[116.0, 39.0], [117.0, 39.0], [117.0, 40.0], [116.0, 40.0], [116.0, 39.0]]"


# `h` is the hostile value; the builder places it and gives it a home.
@pytest.mark.parametrize("build, hook, kind", [
    # x of a vertex, converted for the box, grows the ring past its storage
    (f"ring = {RING}; h = hostile(117.0, HOOK, KIND); ring[1][0] = h; h.home = ring;"
     "arg = [ring]", "__float__", "append"),
    # the vertex itself loses its last value
    (f"ring = {RING}; h = hostile(117.0, HOOK, KIND); ring[1][0] = h; h.home = ring[1];"
     "arg = [ring]", "__float__", "pop"),
    # a value compared by its repr for the closing test empties the ring
    (f"ring = {RING}; h = hostile(116.0, HOOK, KIND); ring[0][0] = h; h.home = ring;"
     "arg = [ring]", "__repr__", "clear"),
    # a ring of a multipolygon, through __index__, renews the polygon's rings
    (f"ring = {RING}; h = hostile(117, HOOK, KIND); ring[2][0] = h; polygon = [ring];"
     f"h.home = polygon; arg = [polygon, [{RING}]]", "__index__", "replace"),
])
def test_rings_changed_while_they_are_measured(build, hook, kind):
    run_call(build, hook, kind, "Topology.area(arg)")


def close_as_area_does(ring):
    if repr(ring[0][:2]) != repr(ring[-1][:2]):
        ring.append(ring[0])


# Digest of the outcomes and of the rings as left behind, recorded before
# the removal deleted the repeats in one pass.
REMOVAL_DIGEST = "45b44ebffbaf083d"


def test_removal_matches_the_model():
    rows = []
    for ring in plain_lines(27, 3000):
        if len(ring) < 3:
            continue
        outcome, got, expected = removal_outcome(lambda r: Topology.area([r], 0), ring, True,
                                                 close_as_area_does)
        assert got == expected, (ring, outcome)
        rows.append(f"{outcome} {got} {ring!r}")
    assert digest(rows) == REMOVAL_DIGEST
