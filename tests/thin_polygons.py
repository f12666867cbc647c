"""Thin polygons whose label search ends outside them: an arc with a gap,
a ring round a hole, a river (a meandering line buffered to a narrow band),
a zig-zag band; the shapes whose search makes many cells: a long sliver, a
square with many holes, a comb, a spiral band; jagged outlines whose edges'
boxes overlap widely: a star whose radius jumps at every vertex, a
coastline; rings cut by vertices on their edges; and seeded random
polygons.  The label tests and the bench share them."""
import math
import random

import shapely


def thin_arc(r_out, r_in, n, gap=10.0):
    """An arc between the radii r_out and r_in, open by `gap` degrees, with
    n + 1 vertices on each side."""
    a0 = math.radians(gap / 2)
    a1 = 2 * math.pi - a0
    angles = [a0 + (a1 - a0) * k / n for k in range(n + 1)]
    out = [[r_out * math.cos(a), r_out * math.sin(a)] for a in angles]
    inn = [[r_in * math.cos(a), r_in * math.sin(a)] for a in reversed(angles)]
    return [out + inn + [out[0]]]


def thin_annulus(r, rim, n):
    """A ring of radius r, `rim` wide, n vertices on each circle."""
    def circle(radius, sense):
        return [[radius * math.cos(sense * 2 * math.pi * k / n),
                 radius * math.sin(sense * 2 * math.pi * k / n)] for k in range(n + 1)]
    return [circle(r, 1), circle(r - rim, -1)]


def river(length, width, n, start=(116.0, 39.9), meander=0.05):
    """A centre line of n + 1 vertices meandering east from `start`, `meander`
    either side, buffered to a band of the given width."""
    x0, y0 = start
    line = shapely.LineString([(x0 + length * k / n, y0 + meander * math.sin(12 * math.pi * k / n + 1))
                               for k in range(n + 1)])
    return [list(map(list, line.buffer(width / 2).exterior.coords))]


def zigzag(width, n):
    """A line of n + 1 vertices zig-zagging 0.5 up and down every 0.01,
    buffered to a band of the given width with bevelled corners."""
    line = shapely.LineString([(k * 0.01, 0.5 * (k % 2)) for k in range(n + 1)])
    return [list(map(list, line.buffer(width / 2, quad_segs=1).exterior.coords))]


def sliver(length, width, n):
    """A rectangle `length` by `width` with n + 1 vertices along each long
    side."""
    south = [[length * k / n, 0.0] for k in range(n + 1)]
    north = [[length * k / n, width] for k in range(n, -1, -1)]
    return [south + north + [south[0]]]


def holed_square(side, columns, rows):
    """A square of the given side with columns x rows square holes, each a
    two-hundredth of the side across, spread over it."""
    hole = side / 200
    holes = []
    for i in range(columns):
        for j in range(rows):
            x, y = side * (0.01 + 0.98 * i / columns), side * (0.01 + 0.98 * j / rows)
            holes.append([[x, y], [x, y + hole], [x + hole, y + hole], [x + hole, y], [x, y]])
    return [[[0.0, 0.0], [side, 0.0], [side, side], [0.0, side], [0.0, 0.0]]] + holes


def diamond_chain(k, triangles=False):
    """k diamonds (or triangles on their base) in a row inside a box, each
    touching the next at a corner, where their edges run on along one line."""
    def hole(x):
        if triangles:
            points = [[x, 50.0], [x + 10.0, 50.0], [x + 5.0, 55.0]]
        else:
            points = [[x, 50.0], [x + 5.0, 45.0], [x + 10.0, 50.0], [x + 5.0, 55.0]]
        return points + [list(points[0])]
    box = [[0.0, 0.0], [10.0 * k + 20.0, 0.0], [10.0 * k + 20.0, 100.0], [0.0, 100.0], [0.0, 0.0]]
    return [box] + [hole(10.0 + 10.0 * i) for i in range(k)]


def comb(width, height, teeth, tooth, gap):
    """A comb: a spine `height` / 10 tall along the south of a box `width`
    wide, with `teeth` teeth `tooth` wide standing `height` tall, `gap`
    apart, from the west."""
    spine = height / 10
    ring = [[0.0, 0.0], [width, 0.0], [width, spine]]
    x = width
    for _ in range(teeth):
        ring += [[x, height], [x - tooth, height], [x - tooth, spine]]
        x -= tooth + gap
    ring += [[0.0, spine], [0.0, 0.0]]
    return [ring]


def spiral(turns, width, n, pitch=None):
    """A band `width` wide along an Archimedean spiral of `turns` turns, its
    centre line of n + 1 vertices, the turns `pitch` apart (4 widths by
    default)."""
    pitch = 4 * width if pitch is None else pitch
    line = [(pitch * t * math.cos(2 * math.pi * t), pitch * t * math.sin(2 * math.pi * t))
            for t in (0.5 + turns * k / n for k in range(n + 1))]
    band = shapely.LineString(line).buffer(width / 2, quad_segs=2)
    return [list(map(list, band.exterior.coords))]


def jagged_star(n, radius, seed=1, centre=(0.0, 0.0)):
    """A star of n vertices at equal angles about `centre`, each at a radius
    drawn anew between 0.3 and 1 times `radius`: a valid polygon whose
    edges' boxes overlap widely."""
    rng = random.Random(seed)
    cx, cy = centre
    shell = []
    for k in range(n):
        r = rng.uniform(0.3, 1.0) * radius
        shell.append([cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)])
    return [shell + [list(shell[0])]]


def coastline(levels, radius, seed=1, centre=(0.0, 0.0), roughness=0.8, lakes=0):
    """A jagged outline of 16 * 2**levels vertices about `centre`, its radius
    wandering at every scale like a coastline's (midpoint displacement of
    the log radius, each level `roughness` times the one before), with
    `lakes` square holes along a circle well inside it."""
    rng = random.Random(seed)
    logs = [rng.gauss(0.0, 0.25) for _ in range(16)]
    step = 0.25
    for _ in range(levels):
        step *= roughness
        finer = []
        for k, a in enumerate(logs):
            b = logs[(k + 1) % len(logs)]
            finer += [a, (a + b) / 2 + rng.gauss(0.0, step)]
        logs = finer
    # The radius keeps to [0.5, 1.5] times `radius`, so the circle of the
    # lakes at a third of it stays clear of the shore.
    top = max(abs(v) for v in logs)
    scale = min(1.0, math.log(1.5) / top) if top > 0 else 1.0
    cx, cy = centre
    n = len(logs)
    shell = [[cx + radius * math.exp(scale * v) * math.cos(2 * math.pi * k / n),
              cy + radius * math.exp(scale * v) * math.sin(2 * math.pi * k / n)] for k, v in enumerate(logs)]
    rings = [shell + [list(shell[0])]]
    side = radius * 0.6 / max(lakes, 1)
    for k in range(lakes):
        a = 2 * math.pi * k / lakes
        x, y = cx + radius / 3 * math.cos(a), cy + radius / 3 * math.sin(a)
        rings.append([[x, y], [x, y + side], [x + side, y + side], [x + side, y], [x, y]])
    return rings


def holed_layouts(seed, count, side=1000.0):
    """`count` squares `side` across (every other one with a notch cut from
    its east side) with 1 to 6 holes each: boxes on a grid of tenths, which
    meet, overlap, repeat and touch the shell or one another along edges
    and at corners, triangles hung from a vertex of the shell or of another
    hole, and holes inside holes or outside the shell."""
    rng = random.Random(seed)
    g = side / 10
    out = []
    for i in range(count):
        if i % 2:
            shell = [[0.0, 0.0], [side, 0.0], [side, 3 * g], [4 * g, 3 * g], [4 * g, 7 * g], [side, 7 * g],
                     [side, side], [0.0, side], [0.0, 0.0]]
        else:
            shell = [[0.0, 0.0], [side, 0.0], [side, side], [0.0, side], [0.0, 0.0]]
        holes = []
        for _ in range(rng.randint(1, 6)):
            kind = rng.random()
            if kind < 0.5 or not holes:
                x, y = rng.randrange(-1, 10) * g, rng.randrange(-1, 10) * g
                w, h = rng.randint(1, 4) * g, rng.randint(1, 4) * g
                holes.append([[x, y], [x + w, y], [x + w, y + h], [x, y + h], [x, y]])
            elif kind < 0.8:
                q = list(rng.choice((shell + [v for h in holes for v in h])[:-1]))
                a, b = rng.uniform(0, 2 * math.pi), rng.uniform(0.3, 1.2)
                r = rng.uniform(0.5, 2) * g
                holes.append([q, [q[0] + r * math.cos(a), q[1] + r * math.sin(a)],
                              [q[0] + r * math.cos(a + b), q[1] + r * math.sin(a + b)], list(q)])
            else:
                xs = [v[0] for v in holes[-1]]
                ys = [v[1] for v in holes[-1]]
                cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
                r = rng.uniform(0.1, 0.6) * g
                holes.append([[cx - r, cy - r], [cx + r, cy - r], [cx + r, cy + r], [cx - r, cy + r],
                              [cx - r, cy - r]])
        out.append([shell] + holes)
    return out


def densified(rings, steps):
    """The rings with every edge cut into `steps` pieces by vertices on it
    (exactly on an edge parallel to an axis, within rounding otherwise)."""
    out = []
    for ring in rings:
        cut = []
        for (x1, y1), (x2, y2) in zip(ring, ring[1:]):
            cut += [[x1 + (x2 - x1) * k / steps, y1 + (y2 - y1) * k / steps] for k in range(steps)]
        out.append(cut + [list(ring[-1])])
    return out


def random_polygons(seed, count, scale, origin, holes=False, star=True):
    """`count` polygons about `origin`, from `scale` / 100 to `scale` across:
    star-shaped rings of 3 to 40 vertices (valid), or with `star` false
    rings of vertices at random in their box (mostly self-crossing), each
    with up to three holes when `holes` (random squares, not always inside
    or apart)."""
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        size = scale * 10 ** rng.uniform(-2, 0)
        cx = origin[0] + rng.uniform(-1, 1) * scale
        cy = origin[1] + rng.uniform(-1, 1) * scale
        n = rng.randint(3, 40)
        if star:
            angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
            shell = [[cx + size / 2 * rng.uniform(0.2, 1) * math.cos(a),
                      cy + size / 2 * rng.uniform(0.2, 1) * math.sin(a)] for a in angles]
        else:
            shell = [[cx + rng.uniform(-1, 1) * size / 2, cy + rng.uniform(-1, 1) * size / 2]
                     for _ in range(n)]
        rings = [shell + [list(shell[0])]]
        for _ in range(rng.randint(1, 3) if holes else 0):
            s = size * rng.uniform(0.02, 0.2)
            x = cx + rng.uniform(-0.4, 0.4) * size
            y = cy + rng.uniform(-0.4, 0.4) * size
            rings.append([[x, y], [x, y + s], [x + s, y + s], [x + s, y], [x, y]])
        out.append(rings)
    return out
