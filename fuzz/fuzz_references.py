"""Fuzz target: ProjectionHelper on reference texts with URLs and paths
spliced into them.

Each case takes a text GDAL reads (WKT 1 and 2, ESRI WKT, PROJJSON, PROJ
strings, the texts of ProjectionHelper.definition, short forms such as
"EPSG:4326") and splices into it, at random places, URLs of a loopback
listener, paths on GDAL's virtual file systems, devices, a FIFO and a
socket: as raw text anywhere, in place of a quoted value or a word, as an
identifier's authority or code, as a JSON value written with escaped
slashes, or as the whole text.  The text then goes to ProjectionHelper as
the source, the target or both, and a point is projected when that
succeeds.

PROJ text (a PROJ string, the PROJ4 EXTENSION of WKT, the method of a
reference that PROJ has no name for, "PROJ ob_tran ...", with its
parameters) is also rewritten by the rules of PROJ's tokeniser, so that
what PROJ reads is a name no word of the text is: ';' as a blank, a '#'
comment, a '+' after a blank dropped ("= +/path"), '=' and ',' taking in
the blanks around them ("@null, +url"), quoted values, and, in WKT,
EXTENSION nodes with '(' brackets, printed or doubled quotes; relative
names with ':' go into lists of grids and init files.

The other places where GDAL or PROJ reads a file name or PROJ text get
such names too: a CRS remark "PROJ CRS string: ..." (WKT 2 REMARK, in any
of its spellings, and PROJJSON "remarks", at the top or in a nested CRS,
with or without '+'), a method "PROJ-based operation method: ..." (the
transformation of a BOUNDCRS, the conversion of a projected CRS, in WKT
and PROJJSON) and a geoid model "PROJ ...", and the file parameters PROJ
writes into a pipeline and tokenises again (PARAMETERFILE, a PROJJSON
parameter value, PROJ4_GRIDS), their values written as PROJ reads them
back: after ';' or a tab, before '#' or a NUL, in quotes, in a list.  And
a case may be the path of a file (absolute, relative, after "ESRI::" or
through a link) whose content is any of these texts.  GDAL's own second
readings get them as well: the identifier of a reference, which GDAL reads
as "authority:code" (a file "a:b" of the working directory), WKT holding
CENTER_LONG, which GDAL reads again with a WKT reader of its own, GML whose
authority names GDAL writes unquoted into WKT (half of it written in
Latin-1, with accented letters, references to no character and accented
attributes anywhere; a binding's decoding error for such a file is a
finding), and init files whose lines end in a lone CR or hold a NUL.

Files PROJ finds by its own look-ups get such content too, where a check
of the text alone does not see them: a FIFO or an init file naming a host
under the name PROJ's database gives an older grid name the text uses
(grid_alternatives, PROJ's retry), the grids PROJ's database names for
references such as NAD27, deformation model and triangulation files whose
grids are hosts or FIFOs (or that are no JSON), pipelines of up to 90
init values into a file whose sections after the 16th name a host or a
FIFO, names
that climb out of PROJ's user-writable folder with ".." to a FIFO, and
optional grids that are absent when the instance is made and a FIFO
without a writer by the time the point is projected (the point then
carries a time, so that a deformation model is evaluated).

Now and then a case is a large text instead, up to 10 MB: one of the
shapes of tests/large_references.py, a spliced text repeated, or a piece
repeated.

A run passes when nothing crashes (the sanitized build ends the process on
a memory error), every refusal is the base exception with a message of a
line or two, under MESSAGE_MAX characters, that starts by naming the
parameter refused (or, for a file PROJ's database or a point led to,
"Transformation refused."), no connection reaches the listener (GDAL's HTTP proxy and
the endpoints of its cloud file systems point at it, PROJ's networking is
on, and any request GDAL or PROJ makes lands there; requests for plain grid
names under PROJ's configured endpoint are the host's and only counted),
no call hangs (the standard input is a pipe that never delivers, the FIFOs
have no writer, /proc/kmsg blocks once the kernel log is drained, and a
watching parent process ends the run, naming the text, when one call takes
longer than the deadline), and no call takes memory or time out of
proportion to its text: the peak memory of each call, above what the
process held before it, stays under MEMORY_FLOOR plus MEMORY_PER_CHARACTER
bytes a character, and its time under SLOW_FLOOR plus SLOW_PER_MB seconds
a megabyte.  Refusals and GDAL's errors are expected and only counted.
The cases follow from the seed (0 unless given), so a run is repeatable.

    fuzz/run.sh [seconds]          # against the sanitized build (make fuzz)
    .venv/bin/python fuzz/fuzz_references.py [seconds] [seed]

With FUZZ_TRACE set, each call's number goes to standard error before it is
made.  With FUZZ_LOOKUPS set to one of "other", "database", "model",
"inits", "late" or "climb", every case is a text of that kind of PROJ's own
look-ups.
"""
import json
import math
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

# Longest time one case may take before the run counts it as a hang.
DEADLINE = 60.0
# Texts shown in a finding are cut to this many characters.
SHOWN = 600
# Share of cases that are large texts, and the largest size.
LARGE_SHARE = 0.03
LARGE_MAX = 10 << 20
# Shapes left out of the large texts: a valid PROJJSON list of many grids
# costs GDAL and PROJ themselves seconds per 100,000 grids, and with PROJ's
# networking on a request to the endpoint for each (the bench measures it).
LARGE_LEFT_OUT = {"bound grid list", "bound short grid names"}
# Memory and time above which a call counts as out of proportion to its
# text (a sanitized build runs a few times slower than these assume).
MEMORY_FLOOR = 64 << 20
# The sanitizer holds freed memory back (its quarantine, 256 MB unless
# ASAN_OPTIONS says otherwise) before reusing it, so under it a call's peak
# may include that much of what calls before it freed.
if "libasan" in os.environ.get("LD_PRELOAD", ""):
    MEMORY_FLOOR += 256 << 20
MEMORY_PER_CHARACTER = 64
SLOW_FLOOR = 10.0
SLOW_PER_MB = 3.0
# The path under the listener that PROJ's networking endpoint names.
ENDPOINT = "/endpoint"
# A refusal's message is shorter than this, one or two lines.
MESSAGE_MAX = 300
# Files whose content a case may be, rewritten in turn.
CONTENT_FILES = 4
# Grid names PROJ's database maps from older ones, made FIFOs or init files
# under their new names in the working directory, and the most of each.
OTHER_NAMES = 6
# References whose operations use grids PROJ's database names (NAD27 and
# its projections, Old Hawaiian, NAD27 to NAD83).
DATABASE_TEXTS = ["EPSG:4267", "EPSG:26914", "EPSG:32040", "EPSG:4135", "EPSG:4267+5703"]
# The sections of the init file "many": the first MANY_PLAIN plain, every
# later one naming a host or a FIFO.
MANY_SECTIONS = 100
MANY_PLAIN = 16
# Model and triangulation files, and the late grids a case makes.
MODEL_FILES = 6
LATE_GRIDS = 4

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import large_references  # noqa: E402  (the shapes the tests use)
from osr_support import deformation_model  # noqa: E402
from resident import reset_peak, status  # noqa: E402


def watch(seconds, seed):
    """Runs the cases in a child process whose standard input never delivers,
    and ends it when its current case stalls."""
    with tempfile.TemporaryDirectory(prefix="fuzz-references-") as home:
        current = os.path.join(home, "current")
        open(current, "w").close()
        # The listener answers from this process: one in the child could not
        # while GDAL holds the child's interpreter.
        listener = Listener(os.path.join(home, "requests"))
        quiet, held = os.pipe()
        child = subprocess.Popen([sys.executable, *sys.argv[:1], "--cases", str(seconds),
                                  str(seed), home, str(listener.port)], stdin=quiet)
        os.close(quiet)
        try:
            last, since = os.stat(current).st_mtime_ns, time.monotonic()
            while child.poll() is None:
                time.sleep(0.5)
                mark = os.stat(current).st_mtime_ns
                if mark != last:
                    last, since = mark, time.monotonic()
                elif time.monotonic() - since > DEADLINE:
                    child.kill()
                    child.wait()
                    with open(current, encoding="utf-8", errors="replace") as f:
                        case = f.read()
                    print(f"fuzz_references: no answer in {DEADLINE:.0f} s to "
                          f"{case[:SHOWN]!r}", file=sys.stderr)
                    return 1
            return child.returncode
        finally:
            os.close(held)


class Listener:
    """A loopback HTTP server, in the watching process, that answers every
    request at once with 404 (PROJ waits for an answer without a time limit
    of its own) after writing its first line to the file `log`."""

    def __init__(self, log):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.port = self.server.getsockname()[1]
        self.log = open(log, "a", encoding="latin-1")
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(1)
                try:
                    line = conn.recv(65536).split(b"\r\n", 1)[0].decode("latin-1")
                except OSError:
                    line = "?"
                self.log.write(line.replace("\n", " ") + "\n")
                self.log.flush()
                try:
                    conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
                except OSError:
                    pass


class Requests:
    """The listener's address, as the case process sees it, and the requests
    it has logged."""

    def __init__(self, port, log):
        self.host = f"127.0.0.1:{port}"
        self.url = "http://" + self.host
        self.log, self.read = log, 0

    def environment(self):
        """GDAL's settings that send its requests here."""
        return dict(GDAL_HTTP_PROXY=self.host, GDAL_HTTP_TIMEOUT="3", GDAL_HTTP_CONNECTTIMEOUT="3",
                    GDAL_HTTP_MAX_RETRY="0",
                    AWS_NO_SIGN_REQUEST="YES", AWS_S3_ENDPOINT=self.host, AWS_HTTPS="NO",
                    AWS_VIRTUAL_HOSTING="FALSE", GS_NO_SIGN_REQUEST="YES",
                    CPL_GS_ENDPOINT=self.url + "/", AZURE_NO_SIGN_REQUEST="YES",
                    AZURE_STORAGE_ACCOUNT="acc", OSS_ACCESS_KEY_ID="id",
                    OSS_SECRET_ACCESS_KEY="key", OSS_ENDPOINT=self.host, OSS_HTTPS="NO",
                    SWIFT_STORAGE_URL=self.url + "/v1/acc", SWIFT_AUTH_TOKEN="token",
                    # /vsistdin/ reads, so that a text reaching it would hang.
                    CPL_ALLOW_VSISTDIN="YES",
                    # PROJ fetches grids named by URLs, and plain grid names
                    # from the endpoint.
                    PROJ_NETWORK="ON", PROJ_NETWORK_ENDPOINT=self.url + ENDPOINT)

    def drain(self):
        """The first lines of the requests logged since the last call."""
        with open(self.log, encoding="latin-1") as f:
            f.seek(self.read)
            text = f.read()
        done = text.rfind("\n") + 1
        self.read += len(text[:done].encode("latin-1"))
        return text[:done].splitlines()


def bases(osr, ProjectionHelper):
    """Reference texts GDAL reads, in every form."""
    texts = ["EPSG:4326", "epsg:3857", "urn:ogc:def:crs:EPSG::4326", "OGC:CRS84", "WGS84",
             "http://www.opengis.net/def/crs/EPSG/0/4326", "+init=epsg:4326",
             "+proj=longlat +datum=WGS84 +no_defs", "+proj=utm +zone=33 +datum=WGS84 +units=m",
             "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
             "+nadgrids=@null +wktext +no_defs",
             "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs"]
    for code in (4326, 32650, 3857, 4230, 2056):
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(code)
        texts += [srs.ExportToWkt(), srs.ExportToWkt(["FORMAT=WKT2_2019"]),
                  srs.ExportToPROJJSON()]
        srs.MorphToESRI()
        texts.append(srs.ExportToWkt())
    bound = osr.SpatialReference()
    bound.SetFromUserInput("+proj=longlat +ellps=WGS84 +nadgrids=@null +type=crs")
    texts += [bound.ExportToPROJJSON(), bound.ExportToWkt(["FORMAT=WKT2_2019"])]
    compound = osr.SpatialReference()
    compound.SetFromUserInput("EPSG:4326+5773")
    texts += [compound.ExportToWkt(["FORMAT=WKT2_2019"]), compound.ExportToPROJJSON()]
    # A PROJ4 EXTENSION of WKT 1, and a method PROJ has no name for.
    for proj in ("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 "
                 "+units=m +nadgrids=@null +wktext +no_defs",
                 "+proj=ob_tran +o_proj=longlat +o_lon_p=0 +o_lat_p=30 +lon_0=0 +ellps=WGS84 "
                 "+type=crs"):
        srs = osr.SpatialReference()
        srs.SetFromUserInput(proj)
        texts += [srs.ExportToWkt(), srs.ExportToWkt(["FORMAT=WKT2_2019"]), srs.ExportToPROJJSON()]
    for name in ("GaussKruger", "Lambert", "Albers", "WebMercator"):
        for crs in (1954, 1984, 2000):
            texts.append(ProjectionHelper.definition(name, crs, 99.0))
    return texts


def fragments(listener, home):
    """Pieces that would make GDAL connect or block if it acted on them."""
    u, h = listener.url, listener.host
    fifo, sock = os.path.join(home, "pipe"), os.path.join(home, "sock")
    return {
        "url": [u + "/a", "HTTP://" + h + "/b", "https://" + h + "/c", u, "//" + h + "/d",
                "ftp://" + h + "/e", "ESRI::" + u + "/f", "hTtPs://" + h + "/g:4326",
                "http://www.opengis.net/def/crs-compound?1=" + u + "/h"],
        "vsi": ["/vsicurl/" + u + "/v", "/vsicurl?url=" + u + "/w",
                "/vsizip//vsicurl/" + u + "/z.zip/a.prj", "/vsis3/b/k", "/vsigs/b/k",
                "/vsiaz/c/k", "/vsiadls/c/k", "/vsioss/b/k", "/vsiswift/c/k",
                "/vsiwebhdfs/" + u + "/webhdfs/v1/x", "/vsicurl_streaming/" + u + "/s",
                "/vsigzip//dev/stdin", "/vsigzip/" + fifo, "/vsigzip/pipe",
                "/vsizip/{" + fifo + "}/a.prj", "/vsitar/{" + fifo + "}/a.prj",
                "/vsisubfile/0_10," + fifo, "/vsistdin/", "/vsistdin?buffer_limit=1",
                "/vsitar//vsigzip//dev/stdin/x.tar/a",
                # relative names with blanks and separators, as GDAL opens them
                "/vsigzip/my pipe", "/vsisubfile/0_10,my pipe", "/vsizip/{my pipe}/a.prj",
                "/vsigzip/a:b", "/vsigzip/d,e/p", "/vsigzip//vsigzip/my pipe",
                "/vsizip/{/vsigzip/a:b}/x.prj", "/vsigzip/d,e/../my pipe", "/vsigzip/kmsg"],
        "path": ["/dev/stdin", "/proc/self/fd/0", "/dev/fd/0", fifo, "pipe", "./pipe", sock,
                 "/dev/zero", home, fifo + "\0.prj", os.path.join(home, "a:b"),
                 os.path.join(home, "my pipe"), "/proc/kmsg", "kmsg", "/dev/../proc/kmsg",
                 os.path.join(home, "kmsg"), "/proc/self/root/proc/kmsg"],
        "wkt": [',AUTHORITY["' + u + '/i","4326"]', ',AUTHORITY["http","//' + h + '/j"]',
                ',ID["' + u + '/k",4326]', ',AUTHORITY["EPSG","' + u + '/l"]',
                ',ID["EPSG",4326,URI["' + u + '/m"]]',
                ',EXTENSION["PROJ4_GRIDS","' + fifo + '"]',
                ',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids=' + fifo + '"]',
                ',EXTENSION["PROJ4_GRIDS","' + u + '/t.tif"]',
                ',EXTENSION["PROJ4","+proj=longlat +ellps=WGS84 +nadgrids=' + u + '/u.tif"]',
                ',PARAMETERFILE["Geoid (height correction) model file","' + u + '/x.tif"]'],
        "proj": [" +init=" + fifo + ":x", " +nadgrids=" + fifo, " +nadgrids=@pipe,@null",
                 " +geoidgrids=" + fifo, " +init=" + u + "/n:4326", " +nadgrids=" + u + "/o",
                 " +init=" + os.path.join(home, "a:b") + ":x",
                 ' +nadgrids="' + os.path.join(home, "my pipe") + '"',
                 " +nadgrids=@" + u + "/p.tif,@null", ' +nadgrids="' + u + '/q.tif"',
                 " +geoidgrids=" + u + "/r.tif", " +nadgrids=  " + u + "/s.tif",
                 " +nadgrids=@null," + u + "/y.tif", " +init=/proc/kmsg:x",
                 # relative names with ':' as members of a list and as init files
                 " +nadgrids=@null,a:b", " +init=a:b:x", " +nadgrids=@null,d,e/p",
                 " +init=" + u + "/t:x", " +nadgrids=@null,@kmsg"],
    }


# How PROJ's tokeniser rewrites PROJ text before it splits it into tokens:
# each of these, applied to the value after a '=' (or the rest after a ','),
# makes PROJ read a value that no word of the text is.
REWRITES = [
    lambda v: v + ";",           # ';' counts as a blank
    lambda v: ";" + v,
    lambda v: v + "#" + v,       # '#' starts a comment to the end
    lambda v: " +" + v,          # '=' takes in the blank, the '+' after it is dropped
    lambda v: "\t+" + v,
    lambda v: " ++" + v,
    lambda v: "  " + v,
    lambda v: '"' + v + '"',     # a quoted value keeps its blanks
    lambda v: '"' + v + '" ',
]
# Blanks PROJ also takes between tokens.
SEPARATORS = [";", " ; ", "\t;", " # ", "\n+", " + ", " ", "\t"]

# How a file name PROJ writes into a pipeline as "+grids=value" (quoting it
# only when it holds a blank) reads back when PROJ tokenises the pipeline
# again, or when the C string ends at a NUL: each names `v` where the
# value as written is no name at all.
VALUE_REWRITES = [
    lambda v: v,
    lambda v: ";" + v,
    lambda v: v + ";",
    lambda v: v + "#x",
    lambda v: "\t" + v,
    lambda v: v + "\0.tif",
    lambda v: '"' + v + '"',
    lambda v: "@null," + v,
    lambda v: "@null, +" + v,
    lambda v: " " + v,
]


def grid_names(listener, home):
    """File names that would make PROJ block or connect if it opened them."""
    u = listener.url
    return [os.path.join(home, "pipe"), "pipe", "a:b", "my pipe", os.path.join(home, "my pipe"),
            "d,e/p", "/dev/stdin", "/proc/self/fd/0", "/proc/kmsg", "kmsg",
            os.path.join(home, "sock"), u + "/g1.tif", "HTTPS://" + listener.host + "/g2.tif",
            "/vsicurl/" + u + "/g3.tif", "/vsigzip/pipe"]


# A WKT 1 geographic reference with room for a datum extension, and a WKT 1
# compound one with room for the vertical datum's.
WKT1_GEOGRAPHIC = ('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]{}],'
                   'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
WKT1_COMPOUND = ('COMPD_CS["c",' + WKT1_GEOGRAPHIC.format("") + ',VERT_CS["h",VERT_DATUM["v",2005'
                 '{}],UNIT["metre",1],AXIS["Up",UP]]]')
# GML of a geographic reference as GDAL's GML reader takes it, with room for
# the authority of its own identifier and of its datum's.
GML = ('<gml:GeographicCRS xmlns:gml="http://www.opengis.net/gml"><gml:srsName>x</gml:srsName>'
       '<gml:srsID><gml:name gml:codeSpace="urn:ogc:def:crs:{authority}::">1</gml:name></gml:srsID>'
       '<gml:usesEllipsoidalCS/><gml:usesGeodeticDatum><gml:GeodeticDatum><gml:datumName>WGS'
       '</gml:datumName><gml:datumID><gml:name gml:codeSpace="urn:ogc:def:datum:{datum}::">6326'
       '</gml:name></gml:datumID><gml:usesEllipsoid><gml:Ellipsoid><gml:ellipsoidName>WGS 84'
       '</gml:ellipsoidName><gml:semiMajorAxis uom="m">6378137</gml:semiMajorAxis>'
       '<gml:secondDefiningParameter><gml:inverseFlattening uom="x">298.257223563'
       '</gml:inverseFlattening></gml:secondDefiningParameter></gml:Ellipsoid></gml:usesEllipsoid>'
       '</gml:GeodeticDatum></gml:usesGeodeticDatum></gml:GeographicCRS>')
# The method of a conversion as GDAL writes it in WKT 2.
CONVERSION_METHOD = re.compile(r'METHOD\["[^"]*"(,ID\["EPSG",[0-9]+\])?\]')
# The method and grid file of the bound reference, as GDAL writes it.
NTV2 = ('METHOD["NTv2",ID["EPSG",9615]],PARAMETERFILE["Latitude and longitude difference '
        'file","@null",ID["EPSG",8656]]')


def extensions(text):
    """WKT EXTENSION nodes holding `text` as PROJ reads them, in the forms
    PROJ's WKT reader takes besides EXTENSION["PROJ4","..."]."""
    return [',EXTENSION["PROJ4","' + text + '"]', ',extension ( "proj4" , "' + text + '" )',
            ',EXTENSION[\u201cPROJ4\u201d,\u201c' + text + '\u201d]',
            ',EXTENSION["PROJ4","' + text.replace('"', '""') + '"]',
            ',EXTENSION["PROJ4","' + text + ' +wktext"]']


class Cases:
    def __init__(self, rng, texts, pieces, names, home):
        self.rng, self.texts, self.pieces, self.names, self.home = rng, texts, pieces, names, home
        self.every = [p for group in pieces.values() for p in group]
        self.proj = pieces["proj"]
        self.wkt2 = [t for t in texts if t.startswith(("GEOGCRS[", "PROJCRS["))]
        self.projected = [t for t in texts if t.startswith("PROJCRS[")]
        self.json = [json.loads(t) for t in texts if t.startswith("{")]
        self.bound_wkt = next(t for t in texts if t.startswith("BOUNDCRS[") and NTV2 in t)
        self.bound_json = next(v for v in self.json if v["type"] == "BoundCRS")
        self.compound_wkt = next(t for t in texts if t.startswith("COMPOUNDCRS["))
        self.compound_json = next(v for v in self.json if v["type"] == "CompoundCRS")
        self.files = 0
        # The content of the file the last case names, if it names one; the
        # grid the case makes a FIFO before projecting its point, if any;
        # the point; whether it leads PROJ to a file of its own look-ups.
        self.content = None
        self.late = None
        self.point = [10.0, 50.0]
        self.lookup = False
        self.lookups = None
        # Whether that file is GML written in Latin-1.
        self.latin1 = False

    def piece(self):
        r = self.rng
        p = r.choice(self.every)
        if r.random() < 0.2:
            # letter case and blanks GDAL may or may not mind
            p = "".join(c.upper() if r.random() < 0.3 else c for c in p)
        if r.random() < 0.1:
            p = r.choice([" ", "\t", "\n"]) + p
        if r.random() < 0.1 and "=" in p:
            p = self.rewrite(p)
        return p

    def text(self):
        r = self.rng
        self.content, self.late, self.point, self.lookup = None, None, [10.0, 50.0], False
        self.latin1 = False
        if os.environ.get("FUZZ_LOOKUPS"):
            self.lookup = True
            return self.lookups.text(self)
        if r.random() < LARGE_SHARE:
            return self.large()
        k = r.random()
        if k < 0.12:
            return self.piece()
        if k < 0.22:
            return self.proj_text()
        if k < 0.38:
            return self.place_text()
        if k < 0.48:
            return self.file_content()
        if k < 0.62:
            self.lookup = True
            return self.lookups.text(self)
        base = r.choice(self.texts)
        if base.lstrip().startswith("{") and k < 0.55:
            return self.json_splice(base)
        for _ in range(r.choice([1, 1, 2, 3])):
            base = self.splice(base)
        if r.random() < 0.3:
            base = self.rewrite(base)
        return base

    def rewrite(self, t):
        """t with one of PROJ's rewritings at a random '=', ',' or blank."""
        r = self.rng
        places = [i for i, c in enumerate(t) if c in "=, "]
        if not places:
            return t
        i = r.choice(places)
        if t[i] == " ":
            return t[:i] + r.choice(SEPARATORS) + t[i + 1:]
        j = i + 1
        while j < len(t) and t[j] not in " \t\",[]{}":
            j += 1
        return t[:i + 1] + r.choice(REWRITES)(t[i + 1:j]) + t[j:]

    def proj_piece(self):
        """A PROJ fragment, its value rewritten as PROJ's tokeniser would read
        it otherwise, often."""
        p = self.rng.choice(self.proj)
        return self.rewrite(p) if self.rng.random() < 0.7 else p

    def proj_text(self):
        """PROJ text with a rewritten fragment: a PROJ string, the PROJ4
        EXTENSION of WKT 1, or a method PROJ has no name for (its text or a
        parameter name), as WKT 2 or PROJJSON."""
        r = self.rng
        proj = "+proj=longlat +ellps=WGS84" + self.proj_piece()
        k = r.random()
        if k < 0.4:
            return proj + (r.choice(self.proj) if r.random() < 0.3 else "")
        if k < 0.65:
            wkt = [t for t in self.texts if t.startswith("GEOGCS[") or t.startswith("PROJCS[")]
            base = r.choice(wkt)
            return base[:-1] + r.choice(extensions(proj)) + "]"
        methods = [t for t in self.texts if "PROJ ob_tran" in t]
        base = r.choice(methods)
        piece = self.proj_piece().strip()
        json_base = base.startswith("{")
        quote = (lambda v: json.dumps(v)[1:-1]) if json_base else (lambda v: v.replace('"', '""'))
        if r.random() < 0.5:
            # the text of the method
            return base.replace("PROJ ob_tran o_proj=longlat",
                                "PROJ ob_tran o_proj=longlat " + quote(piece), 1)
        # a parameter name, which PROJ writes before "=value" when it makes
        # the transformation
        name = quote("lon_0 " + piece + " +k")
        if json_base:
            return base.replace('"name": "lon_0"', '"name": "' + name + '"', 1)
        return base.replace('PARAMETER["lon_0"', 'PARAMETER["' + name + '"', 1)

    def grid_value(self):
        """A file name as PROJ reads it back from a pipeline it wrote."""
        return self.rng.choice(VALUE_REWRITES)(self.rng.choice(self.names))

    def named_proj(self):
        """PROJ text naming a file: a grid of a CRS or of a step, an init file,
        or a rewritten fragment; now and then without its '+'."""
        r = self.rng
        k = r.random()
        if k < 0.45:
            text = "+proj=longlat +ellps=WGS84 +nadgrids=" + self.grid_value()
        elif k < 0.7:
            text = "+proj=hgridshift +grids=" + self.grid_value()
        elif k < 0.8:
            text = "+init=" + r.choice(self.names) + ":x"
        else:
            text = "+proj=longlat +ellps=WGS84" + self.proj_piece()
        if r.random() < 0.3:
            text = text.replace("+", "")
        return text

    def dumps(self, value):
        text = json.dumps(value, ensure_ascii=self.rng.random() < 0.5)
        return text.replace("/", "\\/") if self.rng.random() < 0.3 else text

    def nested(self, value, types):
        """The objects of a PROJJSON value whose type ends with one of `types`."""
        found, todo = [], [value]
        while todo:
            v = todo.pop()
            if isinstance(v, dict):
                if str(v.get("type", "")).endswith(types):
                    found.append(v)
                todo.extend(v.values())
            elif isinstance(v, list):
                todo.extend(v)
        return found

    def remark(self):
        """A CRS remark from which PROJ takes "PROJ CRS string: " and PROJ text,
        after other text and up to ". ", in WKT 2 or PROJJSON."""
        r = self.rng
        body = (r.choice(["", "Imported. "]) + "PROJ CRS string: " + self.named_proj()
                + r.choice(["", ". More."]))
        if r.random() < 0.5:
            value = json.loads(json.dumps(r.choice(self.json)))
            r.choice(self.nested(value, ("CRS",)) or [value])["remarks"] = body
            return self.dumps(value)
        base = r.choice(self.wkt2 + [self.bound_wkt, self.compound_wkt])
        node = r.choice(['REMARK["{}"]', 'remark("{}")', 'REMARK[\u201c{}\u201d]'])
        node = "," + node.format(body.replace('"', '""') if '"{}"' in node else body)
        # Mostly on the reference itself, else on any node.
        closing = [i for i, c in enumerate(base) if c == "]"]
        i = len(base) - 1 if r.random() < 0.7 else r.choice(closing)
        return base[:i] + node + base[i:]

    def method(self):
        """A method named "PROJ-based operation method: " and PROJ text, of a
        transformation or a conversion, or a geoid model "PROJ " and a grid."""
        r = self.rng
        name = r.choice(["PROJ-based operation method: ",
                         "PROJ-based operation method (approximate): "]) + self.named_proj()
        k = r.random()
        if k < 0.3:
            keyword = r.choice(["METHOD", "method"])
            return self.bound_wkt.replace(NTV2, keyword + '["' + name.replace('"', '""') + '"]')
        if k < 0.5:
            value = json.loads(json.dumps(self.bound_json))
            value["transformation"]["method"] = {"name": name}
            value["transformation"]["parameters"] = []
            return self.dumps(value)
        if k < 0.65:
            # The method of the conversion, without the identifier PROJ would
            # take it by.
            return CONVERSION_METHOD.sub(lambda m: 'METHOD["' + name.replace('"', '""') + '"]',
                                         r.choice(self.projected), count=1)
        if k < 0.8:
            value = json.loads(json.dumps(r.choice(self.json)))
            projected = self.nested(value, ("ProjectedCRS",))
            if not projected:
                return self.dumps(value)
            r.choice(projected)["conversion"]["method"] = {"name": name}
            return self.dumps(value)
        model = "PROJ " + self.grid_value()
        if r.random() < 0.5:
            vertical = ('VERTCRS["h",VDATUM["v"],CS[vertical,1],AXIS["gravity-related height (H)",'
                        'up,LENGTHUNIT["metre",1]],GEOIDMODEL["' + model.replace('"', '""') + '"]]')
            geographic = next(t for t in self.wkt2 if t.startswith("GEOGCRS["))
            return f'COMPOUNDCRS["c",{geographic},{vertical}]'
        value = json.loads(json.dumps(self.compound_json))
        value["components"][1]["geoid_model"] = {"name": model}
        return self.dumps(value)

    def file_parameter(self):
        """A grid file PROJ writes into a pipeline: PARAMETERFILE of WKT 2, a
        parameter value of PROJJSON, PROJ4_GRIDS of a datum or a height."""
        r = self.rng
        v = self.grid_value()
        k = r.random()
        if k < 0.3:
            keyword = r.choice(["PARAMETERFILE", "parameterfile"])
            written = v if r.random() < 0.2 else '"' + v.replace('"', '""') + '"'
            return self.bound_wkt.replace(
                'PARAMETERFILE["Latitude and longitude difference file","@null"',
                f'{keyword}["Latitude and longitude difference file",{written}')
        if k < 0.65:
            value = json.loads(json.dumps(self.bound_json))
            value["transformation"]["parameters"][0]["value"] = v
            return self.dumps(value)
        extension = ',EXTENSION["PROJ4_GRIDS","' + v.replace('"', '""') + '"]'
        if k < 0.85:
            return WKT1_GEOGRAPHIC.format(extension)
        return WKT1_COMPOUND.format(extension)

    def place_text(self):
        """A text naming a file or a host where GDAL or PROJ reads one."""
        k = self.rng.random()
        if k < 0.3:
            return self.remark()
        if k < 0.55:
            return self.method()
        if k < 0.8:
            return self.file_parameter()
        return self.own_reading()

    def own_reading(self):
        """A text GDAL reads again with a reader of its own, or whose init file
        PROJ reads line by line: an identifier "a:b" or "<path>:1" (GDAL opens
        "authority:code" of one outside PROJ's database), WKT holding
        CENTER_LONG whose printed quotes GDAL's own WKT reader does not know,
        GML whose authority holds a quote or names a file, an init file whose
        lines end in a lone CR or hold a NUL."""
        r = self.rng
        name = r.choice(self.names)
        k = r.random()
        if k < 0.2:
            node = r.choice([',AUTHORITY["a","b"]', ',ID["a","b"]',
                             ',AUTHORITY["' + name + '","1"]'])
            base = r.choice([WKT1_GEOGRAPHIC.format(""), r.choice(self.wkt2)])
            return base[:-1] + node + "]"
        if k < 0.3:
            value = json.loads(json.dumps(r.choice(self.json)))
            value["id"] = {"authority": r.choice(["a", name]), "code": r.choice(["b", 1])}
            return self.dumps(value)
        if k < 0.55:
            proj = "+proj=longlat +ellps=WGS84 +nadgrids=" + name
            inner = r.choice(['EXTENSION["PROJ4","' + proj + '"]',
                              "EXTENSION[PROJ4," + proj.replace(" ", ";") + "]"])
            wrapped = "\u201cn," + inner + ",z\u201d"
            center = r.choice([',EXTENSION["CENTER_LONG","0"]', ""])
            if not center:
                wrapped = wrapped.replace("n,", "CENTER_LONG,", 1)
            return WKT1_GEOGRAPHIC.format("").replace('"WGS 84"', wrapped, 1)[:-1] + center + "]"
        self.files += 1
        path = os.path.join(self.home, f"own{self.files % CONTENT_FILES}")
        if k < 0.8:
            quote = ('x&quot;,1],EXTENSION[&quot;PROJ4_GRIDS&quot;,&quot;' + name
                     + '&quot;],AUTHORITY[&quot;y')
            authority, datum = r.choice([(name, "EPSG"), ("a", "EPSG"), ("EPSG", quote)])
            content = GML.format(authority=authority, datum=datum)
            text = path
            if r.random() < 0.5:
                content = self.latin1_gml(content)
        else:
            line = "<s> +proj=longlat +ellps=WGS84 +nadgrids=" + name + "\n"
            content = r.choice(["<x> +proj=longlat\r" + line,
                                line.replace(" +nadgrids", "\0x\n +nadgrids")])
            text = "+init=" + path + ":s"
        with open(path, "wb") as f:
            f.write(content.encode("latin-1") if self.latin1 else
                    content.encode("utf-8", errors="surrogatepass"))
        self.content = content
        return text

    def latin1_gml(self, content):
        """The GML `content` as a file of Latin-1 bytes, which are no UTF-8 (its
        name ends in an accented letter): accented letters, windows-1252's
        own bytes, references to no character and accented attributes put
        anywhere, in tags and values alike, under an XML declaration or
        not; or `content` unchanged when it holds what Latin-1 cannot
        write."""
        r = self.rng
        if any(ord(c) > 0xFF for c in content):
            return content
        content = content.replace("</gml:srsName>", "\xe9</gml:srsName>", 1)
        for _ in range(r.choice([0, 1, 2, 5])):
            i = r.randrange(len(content) + 1)
            piece = r.choice(["\xe9", "\xff", "\x80\x92", "\xc3", "\xa9", "&#xD800;", "&#233;",
                              ' \xe9="1"', "<!--\xe9-->", '"\xe9' + "\xe8" * 300 + '"'])
            content = content[:i] + piece + content[i:]
        if r.random() < 0.5:
            encoding = r.choice(["ISO-8859-1", "windows-1252", "UTF-8"])
            content = f'<?xml version="1.0" encoding="{encoding}"?>\n' + content
        self.latin1 = True
        return content

    def file_content(self):
        """The path of a file whose content is a text of another kind, by an
        absolute or relative path, after "ESRI::" or through a link."""
        r = self.rng
        content = r.choice([self.place_text, self.proj_text, self.piece,
                            lambda: self.splice(r.choice(self.texts))])()
        self.files += 1
        name = f"content{self.files % CONTENT_FILES}.prj"
        path = os.path.join(self.home, name)
        with open(path, "w", encoding="utf-8", errors="surrogatepass") as f:
            f.write(content)
        self.content = content
        link = f"link{self.files % CONTENT_FILES}.prj"
        return r.choice([path, name, "./" + name, "ESRI::" + path, "ESRI::" + name, link,
                         os.path.join(self.home, link)])

    def large(self):
        """A text of 64 kB to LARGE_MAX characters (log-uniform)."""
        r = self.rng
        size = int(math.exp(r.uniform(math.log(64 << 10), math.log(LARGE_MAX))))
        k = r.random()
        if k < 0.5:
            shape = r.choice([s for s in large_references.SHAPES if s not in LARGE_LEFT_OUT])
            return large_references.text(shape, size)
        unit = self.piece() if k < 0.75 else self.splice(r.choice(self.texts))
        unit += r.choice(["", " ", ",", "\n", "/", ":"])
        return (unit * (size // len(unit) + 1))[:size]

    def splice(self, t):
        r = self.rng
        k = r.random()
        p = self.piece()
        if k < 0.4:
            i = r.randrange(len(t) + 1)
            return t[:i] + p + t[i:]
        quotes = [i for i, c in enumerate(t) if c == '"']
        if k < 0.7 and len(quotes) >= 2:
            # a quoted value, or a WKT AUTHORITY/ID member, becomes the piece
            a = r.randrange(len(quotes) - 1)
            return t[:quotes[a] + 1] + p + t[quotes[a + 1]:]
        brackets = [i for i, c in enumerate(t) if c == "]"]
        if k < 0.9 and brackets:
            i = r.choice(brackets)
            return t[:i] + r.choice(self.pieces["wkt"]) + t[i:]
        words = [i for i, c in enumerate(t) if c in " =,@"]
        if words:
            i = r.choice(words) + 1
            j = i
            while j < len(t) and t[j] not in " ,\"[]{}":
                j += 1
            return t[:i] + p + t[j:]
        return p

    def json_splice(self, base):
        r = self.rng
        value = json.loads(base)
        places = []

        def walk(v):
            if isinstance(v, dict):
                places.append(v)
                for x in v.values():
                    walk(x)
            elif isinstance(v, list):
                for x in v:
                    walk(x)

        walk(value)
        for _ in range(r.choice([1, 2, 3])):
            d = r.choice(places)
            k = r.random()
            if k < 0.4:
                d["id"] = {"authority": self.piece(), "code": r.choice([4326, "4326", self.piece()])}
            elif k < 0.55:
                d["ids"] = [{"authority": "EPSG", "code": 4326},
                            {"authority": self.piece(), "code": 1}][::r.choice([1, -1])]
            else:
                keys = [key for key, x in d.items() if isinstance(x, str)] or ["name"]
                d[r.choice(keys)] = self.piece()
        text = json.dumps(value, ensure_ascii=r.random() < 0.5)
        if r.random() < 0.5:
            text = text.replace("/", "\\/")
        return text


def projected_method(text):
    """A projected reference whose conversion is the method "PROJ `text`"."""
    return ('PROJCRS["x",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID['
            '"WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",'
            f'0.0174532925199433]],CONVERSION["unknown",METHOD["PROJ {text}"],PARAMETER['
            '"lon_0",0]],CS[Cartesian,2],AXIS["easting",east,ORDER[1],LENGTHUNIT["metre",1]],'
            'AXIS["northing",north,ORDER[2],LENGTHUNIT["metre",1]]]')


def other_names():
    """Older grid names and the names PROJ's database gives them, of grids
    that are not installed (so that PROJ's search ends in the working
    directory), at most OTHER_NAMES of them."""
    import sqlite3
    from osgeo import osr  # noqa: F401  (loads PROJ, whose database this is)
    database = os.path.join(os.environ.get("PROJ_DATA") or "/usr/share/proj", "proj.db")
    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
        rows = db.execute("SELECT DISTINCT old_proj_grid_name, proj_grid_name FROM grid_alternatives "
                          "WHERE old_proj_grid_name IS NOT NULL AND proj_grid_name LIKE '%.tif' "
                          "AND old_proj_grid_name != proj_grid_name ORDER BY old_proj_grid_name").fetchall()
    installed = set(os.listdir(os.path.dirname(database)))
    pairs = [(old, new) for old, new in rows if new not in installed and old not in installed
             and "/" not in old + new]
    # conus first: the grid of NAD27 in the United States
    pairs.sort(key=lambda p: p[0] != "conus")
    return pairs[:OTHER_NAMES]


class Lookups:
    """Texts that lead PROJ to files it finds by its own look-ups, and those
    files, made in the working directory."""

    def __init__(self, rng, listener, home, pairs):
        self.rng, self.home, self.url = rng, home, listener.url
        self.pairs = pairs
        # The new name of each pair: a FIFO (even places) or an init file
        # whose sections name a host and a FIFO (odd places).
        for k, (old, new) in enumerate(pairs):
            path = os.path.join(home, new)
            if k % 2 == 0:
                os.mkfifo(path)
            else:
                with open(path, "w") as f:
                    f.write(f"<1> +proj=longlat +ellps=WGS84 +nadgrids={self.url}/alt{k}.tif\n"
                            "<2> +proj=longlat +ellps=WGS84 +nadgrids=pipe\n")
        with open(os.path.join(home, "many"), "w") as f:
            for i in range(1, MANY_SECTIONS + 1):
                if i > MANY_PLAIN:
                    grid = f"{self.url}/many{i}.tif" if i % 2 else "pipe"
                    f.write(f"<{i}> +proj=hgridshift +grids={grid} <>\n")
                else:
                    f.write(f"<{i}> +proj=noop <>\n")
        self.models = 0

    KINDS = {"other": (0.0, 0.3), "database": (0.3, 0.45), "model": (0.45, 0.65),
             "inits": (0.65, 0.8), "late": (0.8, 0.9), "climb": (0.9, 1.0)}

    def text(self, cases):
        r = self.rng
        low, high = self.KINDS.get(os.environ.get("FUZZ_LOOKUPS", ""), (0.0, 1.0))
        k = r.uniform(low, high)
        if k < 0.3:
            return self.other_name(cases)
        if k < 0.45:
            return r.choice(DATABASE_TEXTS)
        if k < 0.65:
            return self.model(cases)
        if k < 0.8:
            return self.inits(cases)
        if k < 0.9:
            return self.late(cases)
        return self.grid_place(cases, r.choice(["sub/../../far/pipe", "sub/../../d,e/p", "sub/../uw/../pipe"]))

    def grid_place(self, cases, name):
        """`name` as a grid where a text names one, written as PROJ reads it
        back."""
        r = self.rng
        value = r.choice([lambda v: v, lambda v: "@" + v, lambda v: "@null," + v, lambda v: v + ",@null"])(name)
        k = r.random()
        if k < 0.3:
            return "+proj=longlat +ellps=clrk66 +nadgrids=" + value + r.choice([" +type=crs", ""])
        if k < 0.5:
            return WKT1_GEOGRAPHIC.format(',EXTENSION["PROJ4_GRIDS","' + value + '"]').replace(
                "WGS 84\",6378137,298.257223563", "Clarke 1866\",6378206.4,294.978698213898")
        if k < 0.7:
            return cases.bound_wkt.replace(
                'PARAMETERFILE["Latitude and longitude difference file","@null"',
                'PARAMETERFILE["Latitude and longitude difference file","' + value + '"')
        if k < 0.85:
            value_json = json.loads(json.dumps(cases.bound_json))
            value_json["transformation"]["parameters"][0]["value"] = value
            return cases.dumps(value_json)
        return cases.bound_wkt.replace(NTV2, 'METHOD["PROJ-based operation method: '
                                       '+proj=hgridshift +grids=' + value + '"]')

    def other_name(self, cases):
        r = self.rng
        k = r.randrange(len(self.pairs))
        old = self.pairs[k][0]
        cases.point = [-100.0, 40.0]
        if k % 2 == 1 or r.random() < 0.2:
            # read as an init file, under its other name
            text = f"+init={old}:{r.choice([1, 2])}"
            return text + r.choice([" +type=crs", ""]) if r.random() < 0.7 else WKT1_GEOGRAPHIC.format("")[:-1] + \
                ',EXTENSION["PROJ4","' + text + '"]]'
        return self.grid_place(cases, old)

    def model(self, cases):
        """A deformation model or triangulation file, its grid a host, a FIFO,
        a climbing name or absent, or no JSON at all; named by a method, a
        PROJ-based transformation or a path."""
        r = self.rng
        self.models += 1
        name = f"model{self.models % MODEL_FILES}.json"
        grid = r.choice([f"{self.url}/model{self.models}.tif", "pipe", os.path.join(self.home, "pipe"),
                         "sub/../../far/pipe", "absent.tif", self.url.replace("http", "HTTP") + "/m.tif"])
        content = deformation_model(grid)
        k = r.random()
        if k < 0.15:
            content = content.replace("/", "\\/")
        elif k < 0.25:
            content = "\ufeff" + content[:r.randrange(len(content))]   # no JSON: cut short
        elif k < 0.35:
            content = content.replace('"filename"', '"\\u0066ilename"')
        with open(os.path.join(self.home, name), "w", encoding="utf-8") as f:
            f.write(content)
        cases.content = content
        cases.point = [10.0, 50.0, 0.0, 2020.0]
        path = r.choice([name, name, os.path.join(self.home, name)])
        method = r.choice(["defmodel model=", "defmodel model=", "tinshift file="]) + path
        form = r.random()
        if form < 0.6:
            return projected_method(method)
        return cases.bound_wkt.replace(NTV2, 'METHOD["PROJ-based operation method: +proj=pipeline '
                                       '+step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj='
                                       + method.replace(" ", " +") + ' +step +proj=unitconvert '
                                       '+xy_in=rad +xy_out=deg"]')

    def inits(self, cases):
        """A pipeline of up to 90 init values into "many" (from its first
        section, mostly), in the conversion of a projected reference or in a
        PROJ-based transformation."""
        r = self.rng
        count = r.randrange(1, 91)
        first = 1 if r.random() < 0.7 else r.randrange(1, MANY_SECTIONS - count + 2)
        values = [f"init=many:{i}" for i in range(first, first + count)]
        if r.random() < 0.5:
            return projected_method("pipeline " + " ".join(f"step {v}" for v in values))
        steps = " ".join(f"+step +{v}" for v in values)
        return cases.bound_wkt.replace(NTV2, 'METHOD["PROJ-based operation method: +proj=pipeline '
                                       '+step +proj=unitconvert +xy_in=deg +xy_out=rad ' + steps
                                       + ' +step +proj=unitconvert +xy_in=rad +xy_out=deg"]')

    def late(self, cases):
        """An optional grid, absent when the instance is made, a FIFO without a
        writer before the point is projected."""
        r = self.rng
        name = f"late{r.randrange(LATE_GRIDS)}.tif"
        cases.late = os.path.join(self.home, name)
        return r.choice(["+proj=longlat +ellps=WGS84 +nadgrids=@" + name + " +type=crs",
                         "+proj=longlat +ellps=WGS84 +nadgrids=@" + name + ",@null +type=crs",
                         "+proj=longlat +ellps=WGS84 +geoidgrids=@" + name + " +type=crs"])


def run_cases(seconds, seed, home, port):
    listener = Requests(port, os.path.join(home, "requests"))
    os.environ.update(listener.environment())
    for name in ("http_proxy", "https_proxy", "all_proxy", "no_proxy",
                 "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"):
        os.environ.pop(name, None)
    # PROJ's user-writable folder, with a folder "sub" from which names
    # climb out of it with "..".
    os.makedirs(os.path.join(home, "uw", "sub"))
    os.environ["PROJ_USER_WRITABLE_DIRECTORY"] = os.path.join(home, "uw")
    os.mkdir(os.path.join(home, "far"))
    os.mkfifo(os.path.join(home, "far", "pipe"))
    os.mkdir(os.path.join(home, "d,e"))
    for name in ("pipe", "a:b", "a:1", "my pipe", os.path.join("d,e", "p")):
        os.mkfifo(os.path.join(home, name))
    os.symlink("/proc/kmsg", os.path.join(home, "kmsg"))
    for k in range(CONTENT_FILES):
        os.symlink(f"content{k}.prj", os.path.join(home, f"link{k}.prj"))
    unix = socket.socket(socket.AF_UNIX)
    unix.bind(os.path.join(home, "sock"))
    unix.listen(1)
    os.chdir(home)

    from osgeo import osr
    from models.orbalt import ProjectionHelper

    rng = random.Random(seed)
    cases = Cases(rng, bases(osr, ProjectionHelper), fragments(listener, home),
                  grid_names(listener, home), home)
    cases.lookups = Lookups(rng, listener, home, other_names())
    current = os.open(os.path.join(home, "current"), os.O_WRONLY)
    trace = bool(os.environ.get("FUZZ_TRACE"))
    counts = {"calls": 0, "built": 0, "refused": 0, "errors": 0, "files": 0, "large": 0,
              "look-ups": 0, "endpoint": 0, "Latin-1 GML": 0}
    findings = []
    largest = {"characters": 0, "memory": 0, "seconds": 0.0}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        text = cases.text()
        role = rng.choice(["source", "target", "both"])
        other = rng.choice([4326, 3857, "EPSG:32650", None, 4979])
        args = {"source": (text, other), "target": (other, text), "both": (text, text)}[role]
        # A large text is shown by its start and its length, a file by its content.
        shown = repr(args) if len(text) <= 100_000 else f"{repr(args)[:100_000]}... ({len(text)} characters)"
        if cases.content is not None:
            counts["files"] += 1
            shown += f", the file holding {cases.content[:100_000]!r}"
        if cases.late:
            shown += f", {os.path.basename(cases.late)} made a FIFO before the point"
        data = shown.encode("utf-8", "replace")
        os.ftruncate(current, 0)
        os.pwrite(current, data, 0)
        counts["calls"] += 1
        counts["large"] += len(text) > 100_000
        counts["look-ups"] += cases.lookup
        counts["Latin-1 GML"] += cases.latin1
        if trace:
            os.write(2, f"fuzz_references: call {counts['calls']}\n".encode())
        memory = Memory()
        started = time.monotonic()
        try:
            helper = ProjectionHelper(*args)
            if cases.late:
                os.mkfifo(cases.late)
            helper.project({"type": "Point", "coordinates": cases.point})
            counts["built"] += 1
        except Exception as e:
            if type(e) is not Exception:
                counts["errors"] += 1
                # GML read as Latin-1 that the bindings cannot answer for is
                # refused by name, never left to their decoding error.
                if cases.latin1 and isinstance(e, (UnicodeError, SystemError)):
                    findings.append((args, "undecodable"))
                    print(f"fuzz_references: {type(e).__name__} {str(e)[:SHOWN]!r} of "
                          f"{shown[:SHOWN]}", file=sys.stderr)
            else:
                counts["refused"] += 1
                message = str(e)
                name = "targetProjection" if role == "target" else "sourceProjection"
                if (not message.startswith((f"Invalid [{name}] parameter.", "Transformation refused."))
                        or len(message) >= MESSAGE_MAX or message.count("\n") > 1):
                    findings.append((args, "message"))
                    print(f"fuzz_references: refusal {message[:SHOWN]!r} of {shown[:SHOWN]}",
                          file=sys.stderr)
        spent = time.monotonic() - started
        if cases.late and os.path.lexists(cases.late):
            os.unlink(cases.late)
        grown = memory.grown()
        largest["characters"] = max(largest["characters"], len(text))
        largest["memory"] = max(largest["memory"], grown)
        largest["seconds"] = max(largest["seconds"], spent)
        if grown > MEMORY_FLOOR + MEMORY_PER_CHARACTER * len(text):
            findings.append((args, "memory"))
            print(f"fuzz_references: {grown >> 20} MB for {len(text)} characters: {shown[:SHOWN]}",
                  file=sys.stderr)
        if spent > SLOW_FLOOR + SLOW_PER_MB * len(text) / (1 << 20):
            findings.append((args, "time"))
            print(f"fuzz_references: {spent:.1f} s for {len(text)} characters: {shown[:SHOWN]}",
                  file=sys.stderr)
        requests = listener.drain()
        # Plain grid names go to PROJ's endpoint, as the host configured.
        counts["endpoint"] += sum(f" {ENDPOINT}/" in line for line in requests)
        requests = [line for line in requests if f" {ENDPOINT}/" not in line]
        if requests:
            findings.append((args, requests))
            print(f"fuzz_references: connection {requests} from {shown[:SHOWN]}",
                  file=sys.stderr)
    unix.close()
    summary = ", ".join(f"{n} {k}" for k, n in counts.items())
    print(f"fuzz_references: {summary} (errors: GDAL's own and the binding's; files: cases "
          f"that are the path of a file holding the text; look-ups: texts that lead PROJ "
          f"to files of its own look-ups; large: "
          f"texts over 100,000 characters, the largest {largest['characters']:,}; endpoint: "
          f"requests for plain grid names; Latin-1 GML: files of GML written in Latin-1), "
          f"{len(findings)} findings, most memory "
          f"{largest['memory'] >> 20} MB and time {largest['seconds']:.2f} s of one call, "
          f"seed {seed}, {seconds:.0f} s")
    return 1 if findings else 0


class Memory:
    """The peak of the process's resident memory from now on, above what it
    holds now.  The kernel's mark of the peak is set back to the present
    (/proc/self/clear_refs), so each call is measured on its own."""

    def __init__(self):
        reset_peak()
        self.start = status("VmRSS")

    def grown(self):
        return max(0, status("VmHWM") - self.start)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--cases":
        sys.exit(run_cases(float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])))
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 30.0
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    sys.exit(watch(seconds, seed))


if __name__ == "__main__":
    main()
