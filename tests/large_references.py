"""Large reference texts of the shapes that cost the reference guard most:
many spellings of existing directories, long chains of "./" and "..",
names with separators in existing directories, many relative words, quoted
and JSON-escaped texts, virtual file system prefixes and their braces, and
a PROJJSON text that GDAL reads, with a long remark; for PROJ text,
long PROJ strings of plain tokens, lists of grids and init names with many
':', WKT with many PROJ4 extensions, a method PROJ has no name for with
many tokens, and PROJJSON lists of many grids; and WKT and PROJJSON of many
nodes, of long remarks of PROJ text, nested deep or padded with blanks, WKT
whose conversion holds many methods of PROJ text beside many parameters,
WKT followed by many copies of itself, and PROJJSON of many keys PROJ
passes over.  `text(shape, size)`
makes one of about `size` characters; the tests, the bench and the fuzzing
share them."""
import json
import itertools


def repeated(word, size, cut=True):
    """Words made by word(k) for k = 1, 2, ..., joined and cut to size (or,
    with `cut` false, as many whole words as fit)."""
    parts, n = [], 0
    for k in itertools.count(1):
        w = word(k)
        if not cut and n + len(w) > size:
            return "".join(parts)
        parts.append(w)
        n += len(w)
        if n >= size:
            return "".join(parts)[:size]


def directories(size):
    # Distinct spellings of one large directory, each a word.
    return "".join("/" * a + "usr" + "/" * b + "lib" + "/" * c + "x86_64-linux-gnu/ "
                   for a in range(1, 60) for b in range(1, 60) for c in range(1, 60))[:size]


def projjson_remark(size):
    import osgeo.osr as osr
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32650)
    value = json.loads(srs.ExportToPROJJSON())
    value["remarks"] = "a:b /usr/lib/x c " * (size // 17)
    return json.dumps(value)


GEOGRAPHIC = ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
              'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]')


def proj_extensions(size):
    # WKT whose PROJ4 extensions are each read as PROJ text, each value looked up.
    return GEOGRAPHIC + repeated(
        lambda k: f',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids=@g{k}"]',
        size - len(GEOGRAPHIC) - 1, cut=False) + "]"


def method_tokens(size):
    # A method PROJ has no name for, its PROJ text of many tokens with values.
    head = ('PROJCRS["x",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID['
            '"WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",'
            '0.0174532925199433]],CONVERSION["unknown",METHOD["PROJ tmerc')
    tail = ('"],PARAMETER["lon_0",0]],CS[Cartesian,2],AXIS["easting",east,ORDER[1],'
            'LENGTHUNIT["metre",1]],AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]]]')
    return head + repeated(lambda k: f" a{k}=@b{k},c:{k}", size - len(head) - len(tail), cut=False) + tail


def wkt_proj_methods(size):
    # A conversion of many methods that carry PROJ text, beside as many
    # parameters, whose names PROJ adds to that text.
    head = ('PROJCRS["x",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID['
            '"WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",'
            '0.0174532925199433]],CONVERSION["unknown"')
    tail = ('],CS[Cartesian,2],AXIS["easting",east,ORDER[1],LENGTHUNIT["metre",1]],'
            'AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]]]')
    return head + repeated(lambda k: f',METHOD["PROJ tmerc"],PARAMETER["a{k}",{k}]',
                           size - len(head) - len(tail), cut=False) + tail


def bound_through_grids(size, first, further):
    # PROJJSON of a reference bound through a list of grids, `first` and then
    # further(k) for k = 0, 1, ..., as many as fill `size` characters.
    import osgeo.osr as osr
    srs = osr.SpatialReference()
    srs.SetFromUserInput("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs")
    value = json.loads(srs.ExportToPROJJSON())
    head = len(json.dumps(value))
    value["transformation"]["parameters"][0]["value"] = first + repeated(
        further, size - head, cut=False)
    return json.dumps(value)


def bound_grid_list(size):
    # A list of many optional grids.
    return bound_through_grids(size, "@null", lambda k: f",@g{k}")


def short_name(k):
    """The k-th of the distinct names "a", "b", ..., "9", "aa", "ab", ... of
    letters and digits, the shortest first."""
    digits = "abcdefghijklmnopqrstuvwxyz0123456789"
    name = ""
    k += 1
    while k:
        k, r = divmod(k - 1, len(digits))
        name = digits[r] + name
    return name


def bound_short_grid_names(size):
    # A list of many distinct grids of short names, each of which PROJ would
    # look up.
    return bound_through_grids(size, "null", lambda k: "," + short_name(k))


WKT2 = ('GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,'
        '298.257223563,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,ANGLEUNIT["degree",'
        '0.0174532925199433]],CS[ellipsoidal,2],AXIS["latitude",north,ORDER[1],ANGLEUNIT["degree",'
        '0.0174532925199433]],AXIS["longitude",east,ORDER[2],ANGLEUNIT["degree",0.0174532925199433]]')


def wkt_usages(size):
    # WKT 2 of many nodes and values, each read into the tree and written.
    return WKT2 + repeated(lambda k: f',USAGE[SCOPE["s{k}"],AREA["a"],BBOX[-90,-180,90,180]]',
                           size - len(WKT2) - 1, cut=False) + "]"


def wkt_remark_tokens(size):
    # A remark whose PROJ CRS string has many tokens, each read as PROJ reads it.
    head = WKT2 + ',REMARK["PROJ CRS string: +proj=longlat +ellps=WGS84'
    return head + repeated(lambda k: f" +a{k}=b{k}", size - len(head) - 3, cut=False) + '"]]'


def projjson_usages(size):
    import osgeo.osr as osr
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    value = json.loads(srs.ExportToPROJJSON())
    usage = value.pop("usages", [{"scope": "x", "area": "y", "bbox": {
        "south_latitude": -90, "west_longitude": -180, "north_latitude": 90, "east_longitude": 180}}])[0]
    count = max(1, size // len(json.dumps(usage)))
    value["usages"] = [dict(usage, scope=f"s{k}") for k in range(count)]
    return json.dumps(value)


def wkt_tail(size):
    # WKT followed by what PROJ passes over: copies of itself, each after a ';'.
    return WKT2 + "]" + repeated(lambda k: ";\n" + WKT2 + "]", size - len(WKT2) - 1, cut=False)


def projjson_passed_over(size):
    # PROJJSON whose usages hold keys PROJ passes over, with values of
    # their own.
    import osgeo.osr as osr
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    value = json.loads(srs.ExportToPROJJSON())
    note = {"title": "t", "is_deprecated": False, "note": {"value": "a b", "list": [1.5, "x"]}}
    count = max(1, size // len(json.dumps(note)))
    value["usages"] = [dict(note, scope=f"s{k}", area="a") for k in range(count)]
    return json.dumps(value)


def projjson_remark_tokens(size):
    value = json.loads(projjson_remark(0))
    value["remarks"] = "PROJ CRS string: +proj=utm +zone=50 +ellps=WGS84" + repeated(
        lambda k: f" +a{k}=b{k}", size, cut=False)
    return json.dumps(value)


SHAPES = {
    "directories": directories,
    "dot chains": lambda n: repeated(lambda k: "/" * k + "./" * 300 + " ", n),
    "parent chains": lambda n: repeated(lambda k: "/" * k + "usr/../" * 300 + " ", n),
    "separators in names": lambda n: repeated(lambda k: "/usr/" + "a:" * 125 + "/", n),
    "relative words": lambda n: repeated(lambda k: f"a{k}:", n),
    "quoted paths": lambda n: repeated(lambda k: f'"/usr/lib/{k}"', n),
    "escaped quotes": lambda n: repeated(lambda k: '"\\/"', n),
    "virtual rests": lambda n: repeated(lambda k: "/vsi/" + "a:" * 120 + "/", n),
    "nested braces": lambda n: "/vsizip/{" * (n // 12) + "}/x" * (n // 12),
    "subfiles": lambda n: repeated(lambda k: "/vsisubfile/", n),
    "projjson remark": projjson_remark,
    # PROJ text: plain through its last character, every value looked up
    "proj tokens": lambda n: "+proj=longlat +ellps=WGS84" + repeated(
        lambda k: f" +a{k}=b{k}", n - 26, cut=False),
    "proj grid members": lambda n: "+proj=longlat +ellps=WGS84 +nadgrids=@null" + repeated(
        lambda k: f",@g{k}", n - 42, cut=False),
    "proj init colons": lambda n: "+proj=longlat +init=" + repeated(lambda k: f"a{k}:", n - 21) + "x",
    "proj not plain at the end": lambda n: "+proj=longlat" + repeated(lambda k: f" +a{k}=b", n - 14) + ";",
    "proj4 extensions": proj_extensions,
    "method tokens": method_tokens,
    "bound grid list": bound_grid_list,
    "bound grid list, no JSON": lambda n: bound_grid_list(n)[:-1],
    "bound short grid names": bound_short_grid_names,
    # WKT and PROJJSON read as a tree (WKT of more than 100 kB only where
    # GDAL's OSR_IMPORT_FROM_WKT_LIMIT is off)
    "wkt usages": wkt_usages,
    "wkt remark tokens": wkt_remark_tokens,
    "wkt nesting": lambda n: "GEOGCRS[" + "UNIT[" * (n // 5 - 2) + "]" * (n // 5 - 2) + "]",
    "wkt blanks": lambda n: WKT2 + "," + " " * (n - len(WKT2) - 30) + 'REMARK["x"]]',
    "wkt proj methods": wkt_proj_methods,
    "wkt tail": wkt_tail,
    "projjson usages": projjson_usages,
    "projjson remark tokens": projjson_remark_tokens,
    "projjson passed over": projjson_passed_over,
    "projjson nesting": lambda n: '{"type": "GeographicCRS", "name": ' + "[" * (n // 2) + "]" * (n // 2) + "}",
}
# The shapes of WKT and PROJJSON read as a tree.
TREE_SHAPES = ["wkt usages", "wkt remark tokens", "wkt nesting", "wkt blanks", "wkt proj methods",
               "wkt tail", "projjson usages", "projjson remark tokens", "projjson passed over",
               "projjson nesting"]
# The shapes of PROJ text.
PROJ_SHAPES = ["proj tokens", "proj grid members", "proj init colons", "proj not plain at the end",
               "proj4 extensions", "method tokens", "bound grid list", "bound grid list, no JSON",
               "bound short grid names"]


def text(shape, size):
    return SHAPES[shape](int(size))
