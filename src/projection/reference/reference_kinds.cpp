// Tells what kind of reference text GDAL and PROJ take a text for, step by step.
//
// See reference_kinds.h.  Each step names the function of GDAL 3.6.2
// (ogr/ogrspatialreference.cpp) or PROJ 9.1.1 (src/iso19111/io.cpp) whose
// test it repeats; the tests are on the UTF-8 bytes they are handed.
#include "projection/reference/reference_kinds.h"

#include "frame/ref.h"
#include "projection/reference/ascii_text.h"

#include <proj.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace orb::reference_kinds {
namespace {

using ascii_text::equal_ci;
using ascii_text::holds;
using ascii_text::holds_ci;
using ascii_text::starts_ci;

// The WKT keywords of SetFromUserInput.
constexpr const char* kGdalWktKeywords[] = {
    "GEOGCS", "GEOCCS", "PROJCS", "VERT_CS", "COMPD_CS", "LOCAL_CS",
    "GEODCRS", "GEOGCRS", "GEODETICCRS", "GEOGRAPHICCRS", "PROJCRS", "PROJECTEDCRS",
    "VERTCRS", "VERTICALCRS", "COMPOUNDCRS", "ENGCRS", "ENGINEERINGCRS", "BOUNDCRS",
    "DERIVEDPROJCRS",
};

// PROJ's WKTConstants (src/iso19111/static.cpp), "CS" included.
constexpr const char* kProjWktKeywords[] = {
    "GEOCCS", "GEOGCS", "DATUM", "UNIT", "SPHEROID", "AXIS", "PRIMEM", "AUTHORITY", "PROJCS",
    "PROJECTION", "PARAMETER", "VERT_CS", "VERTCS", "VERT_DATUM", "COMPD_CS", "TOWGS84",
    "EXTENSION", "LOCAL_CS", "LOCAL_DATUM", "LINUNIT", "GEODCRS", "LENGTHUNIT", "ANGLEUNIT",
    "SCALEUNIT", "TIMEUNIT", "ELLIPSOID", "CS", "ID", "PROJCRS", "BASEGEODCRS", "MERIDIAN",
    "ORDER", "ANCHOR", "CONVERSION", "METHOD", "REMARK", "GEOGCRS", "BASEGEOGCRS", "SCOPE",
    "AREA", "BBOX", "CITATION", "URI", "VERTCRS", "VDATUM", "COMPOUNDCRS", "PARAMETERFILE",
    "COORDINATEOPERATION", "SOURCECRS", "TARGETCRS", "INTERPOLATIONCRS", "OPERATIONACCURACY",
    "CONCATENATEDOPERATION", "STEP", "BOUNDCRS", "ABRIDGEDTRANSFORMATION", "DERIVINGCONVERSION",
    "TDATUM", "CALENDAR", "TIMEORIGIN", "TIMECRS", "VERTICALEXTENT", "TIMEEXTENT", "USAGE",
    "DYNAMIC", "FRAMEEPOCH", "MODEL", "VELOCITYGRID", "ENSEMBLE", "MEMBER", "ENSEMBLEACCURACY",
    "DERIVEDPROJCRS", "BASEPROJCRS", "EDATUM", "ENGCRS", "PDATUM", "PARAMETRICCRS",
    "PARAMETRICUNIT", "BASEVERTCRS", "BASEENGCRS", "BASEPARAMCRS", "BASETIMECRS", "VERSION",
    "GEOIDMODEL", "GEODETICCRS", "GEODETICDATUM", "PROJECTEDCRS", "PRIMEMERIDIAN",
    "GEOGRAPHICCRS", "TRF", "VERTICALCRS", "VERTICALDATUM", "VRF", "TIMEDATUM",
    "TEMPORALQUANTITY", "ENGINEERINGDATUM", "ENGINEERINGCRS", "PARAMETRICDATUM",
};

// The CRS type names whose presence makes SetFromUserInput take a text
// starting with '{' for PROJJSON.
constexpr const char* kProjJsonTypes[] = {
    "GeodeticCRS", "GeographicCRS", "ProjectedCRS", "VerticalCRS", "BoundCRS", "CompoundCRS",
    "DerivedGeodeticCRS", "DerivedGeographicCRS", "DerivedProjectedCRS", "DerivedVerticalCRS",
    "EngineeringCRS", "DerivedEngineeringCRS", "ParametricCRS", "DerivedParametricCRS",
    "TemporalCRS", "DerivedTemporalCRS",
};

constexpr const char* kUrnPrefixes[] = {
    "urn:ogc:def:crs:", "urn:ogc:def:crs,crs:", "urn:x-ogc:def:crs:", "urn:opengis:crs:",
    "urn:opengis:def:crs:",
};
constexpr const char* kCrsUrlPrefixes[] = {
    "http://opengis.net/def/crs", "https://opengis.net/def/crs", "http://www.opengis.net/def/crs",
    "https://www.opengis.net/def/crs", "www.opengis.net/def/crs",
};

// The length limits GDAL tests before it reads a text (bytes): importFromWkt
// (more than this, unless OSR_IMPORT_FROM_WKT_LIMIT is off),
// importFromProj4, importFromURN, importFromCRSURL and importFromWMSAUTO
// (this many or more).
constexpr size_t kWktLimit = 100 * 1000;
constexpr size_t kProj4Limit = 10000;
constexpr size_t kUrnLimit = 1000;
constexpr size_t kUrlLimit = 10000;

// Whether GDAL's configuration lets importFromWkt refuse large texts
// (CPLTestBool of OSR_IMPORT_FROM_WKT_LIMIT, default YES), asked of GDAL's
// bindings only for a text that large.
bool wkt_limit_on() {
    Ref gdal = Ref::steal(PyImport_ImportModule("osgeo.gdal"));
    Ref value = call(getattr(gdal, ORB_STR("GetConfigOption")),
                     {ORB_STR("OSR_IMPORT_FROM_WKT_LIMIT"), ORB_STR("YES")});
    if (value.get() == Py_None) return true;
    const std::string v = utf8(value);
    return !(equal_ci(v, "NO") || equal_ci(v, "FALSE") || equal_ci(v, "OFF") || v == "0");
}

// The authority names of PROJ's database, as GDAL's context sees them (its
// search paths and auxiliary databases, asked of osr), kept until those
// change.  Only plain values are kept: the process may outlive the
// interpreter.
class Authorities {
public:
    const std::vector<std::string>& names() {
        Ref osr = global(ORB_STR("osr"));
        const std::vector<std::string> paths = strings(call_method(osr, ORB_STR("GetPROJSearchPaths"), {}));
        const std::vector<std::string> aux = strings(call_method(osr, ORB_STR("GetPROJAuxDbPaths"), {}));
        if (!known_ || paths != paths_ || aux != aux_) {
            names_ = ask(paths, aux);
            paths_ = paths;
            aux_ = aux;
            known_ = true;
        }
        return names_;
    }

private:
    static std::vector<std::string> strings(PyObject* list) {
        std::vector<std::string> out;
        if (!list || list == Py_None) return out;
        Ref items = Ref::steal(PySequence_List(list));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i)
            out.push_back(utf8(PyList_GET_ITEM(items.get(), i)));
        return out;
    }
    static std::vector<std::string> ask(const std::vector<std::string>& p, const std::vector<std::string>& a) {
        std::vector<const char*> pp, ap;
        for (const std::string& s : p) pp.push_back(s.c_str());
        for (const std::string& s : a) ap.push_back(s.c_str());
        ap.push_back(nullptr);
        std::vector<std::string> out;
        PJ_CONTEXT* ctx = proj_context_create();
        if (!ctx) return out;
        proj_log_level(ctx, PJ_LOG_NONE);
        if (!pp.empty()) proj_context_set_search_paths(ctx, static_cast<int>(pp.size()), pp.data());
        if (!a.empty()) {
            const char* main = proj_context_get_database_path(ctx);
            const std::string kept = main ? main : "";
            proj_context_set_database_path(ctx, kept.empty() ? nullptr : kept.c_str(), ap.data(), nullptr);
        }
        if (PROJ_STRING_LIST list = proj_get_authorities_from_database(ctx)) {
            for (auto it = list; *it; ++it) out.emplace_back(*it);
            proj_string_list_destroy(list);
        }
        proj_context_destroy(ctx);
        return out;
    }

    bool known_ = false;
    std::vector<std::string> paths_, aux_, names_;
};

// SetFromUserInput's test of "authority:code": what stands before the last
// ':' is an authority of the database, "IAU" standing for "IAU_2015" and
// "IAU:2015" too.
bool database_code(std::string_view s) {
    const size_t colon = s.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string prefix(s.substr(0, colon));
    static Authorities authorities;
    bool candidate = false;
    for (const std::string& name : authorities.names()) {
        if (name == prefix) return true;
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() &&
            name[prefix.size()] == '_')
            candidate = true;
        if (prefix.find(':') != std::string::npos && prefix.size() == name.size()) {
            std::string underscored = prefix;
            for (char& c : underscored)
                if (c == ':') c = '_';
            if (underscored == name) return true;
        }
    }
    return candidate;
}

}  // namespace

bool proj_wkt_keyword(std::string_view word) {
    for (const char* k : kProjWktKeywords)
        if (equal_ci(word, k)) return true;
    return false;
}

Reader proj_reader(std::string_view text, size_t& start) {
    start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) start = text.size();
    const std::string_view t = text.substr(start);
    if (!t.empty() && t[0] == '{') return Reader::Json;
    if (!starts_ci(t, "step proj=") && !starts_ci(t, "step +proj=")) {
        for (const char* k : kProjWktKeywords) {
            if (!starts_ci(t, k)) continue;
            size_t i = std::strlen(k);
            while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
            if (i < t.size() && t[i] == '[') return Reader::Wkt;
        }
    }
    const std::string_view bare = !t.empty() && t[0] == '+' ? t.substr(1) : t;
    if (bare.compare(0, 5, "proj=") == 0 || holds(t, " +proj=") || holds(t, " proj=") ||
        bare.compare(0, 5, "init=") == 0 || holds(t, " +init=") || holds(t, " init=") ||
        bare.compare(0, 6, "title=") == 0)
        return Reader::ProjString;
    return Reader::Database;
}

Route route(std::string_view text) {
    Route r;
    if (starts_ci(text, "ESRI::")) r.start = 6;
    const std::string_view s = text.substr(r.start);
    auto proj = [&](Branch b, bool too_long) {
        r.branch = b;
        r.too_long = too_long;
        r.reader = proj_reader(s, r.reader_start);
        r.reader_start += r.start;
        r.type_crs = holds(s, "type=crs");
        r.proj_eq = holds(s, "proj=");
        r.init_eq = holds(s, "init=");
        return r;
    };
    auto names = [&](Branch b, Reader reader) {
        r.branch = b;
        r.reader = reader;
        r.reader_start = r.start;
        return r;
    };
    for (const char* k : kGdalWktKeywords) {
        if (starts_ci(s, k)) {
            r = names(Branch::Wkt, Reader::Wkt);
            r.too_long = s.size() > kWktLimit && wkt_limit_on();
            return r;
        }
    }
    const bool epsg = starts_ci(s, "EPSG:");
    if (epsg || starts_ci(s, "EPSGA:")) {
        if (holds(s, "+")) return proj(Branch::Proj, false);
        return names(Branch::Epsg, Reader::Database);
    }
    for (const char* p : kUrnPrefixes)
        if (starts_ci(s, p)) return proj(Branch::Proj, s.size() >= kUrnLimit);
    for (const char* p : kCrsUrlPrefixes)
        if (starts_ci(s, p)) return proj(Branch::Proj, s.size() >= kUrlLimit);
    if (starts_ci(s, "AUTO:")) return proj(Branch::Proj, s.size() >= kUrlLimit);
    if (starts_ci(s, "OGC:") || starts_ci(s, "CRS:")) return names(Branch::Names, Reader::Database);
    if (starts_ci(s, "DICT:") && holds(s, ",")) return names(Branch::Dict, Reader::Dict);
    for (const char* n : {"NAD27", "NAD83", "WGS84", "WGS72"})
        if (equal_ci(s, n)) return names(Branch::Names, Reader::Database);
    if (!s.empty() && s[0] == '{' && holds(s, "\"type\"")) {
        for (const char* t : kProjJsonTypes) {
            if (!holds(s, t)) continue;
            names(Branch::ProjJson, Reader::Json);
            r.ensemble = holds(s, "datum_ensemble");
            return r;
        }
    }
    if (holds(s, "+proj") || holds(s, "+init")) return proj(Branch::Proj4, s.size() >= kProj4Limit);
    if (starts_ci(s, "http://") || starts_ci(s, "https://")) return names(Branch::Url, Reader::Url);
    if (equal_ci(s, "osgb:BNG")) return names(Branch::Names, Reader::Database);
    if (database_code(s)) return names(Branch::Names, Reader::Database);
    return names(Branch::File, Reader::File);
}

std::string too_long_text(Branch branch, size_t bytes) {
    // A text of that branch, padded with blanks to the length.
    std::string head;
    switch (branch) {
        case Branch::Wkt: head = "GEOGCS"; break;
        case Branch::Proj4: head = "+proj"; break;
        default: head = "urn:ogc:def:crs:"; break;
    }
    if (bytes > head.size()) head.append(bytes - head.size(), ' ');
    return head;
}

WktSignature wkt_signature(std::string_view wkt) {
    // WKTParser::guessDialect: 1 WKT1 GDAL, 2 WKT1 ESRI, 3 WKT2 2015,
    // 4 WKT2 2019, 0 none.
    WktSignature sig;
    sig.x_scale = holds(wkt, "PARAMETER[\"X_Scale\",");
    sig.center_long = holds(wkt, "CENTER_LONG");
    if (starts_ci(wkt, "VERTCS")) {
        sig.dialect = 2;
        return sig;
    }
    for (const char* k : {"GEOCCS", "GEOGCS", "COMPD_CS", "PROJCS", "VERT_CS", "LOCAL_CS"}) {
        if (!starts_ci(wkt, k)) continue;
        const bool esri = (holds_ci(wkt, "GEOGCS[\"GCS_") ||
                           (!starts_ci(wkt, "LOCAL_CS") && !holds_ci(wkt, "AXIS[") &&
                            !holds_ci(wkt, "AUTHORITY["))) &&
                          !holds_ci(wkt, "PARAMETER[\"rectified_grid_angle");
        sig.dialect = esri ? 2 : 1;
        return sig;
    }
    for (const char* k : {"GEOGCRS", "CONCATENATEDOPERATION", "USAGE", "DYNAMIC", "FRAMEEPOCH",
                          "MODEL", "VELOCITYGRID", "ENSEMBLE", "DERIVEDPROJCRS", "BASEPROJCRS",
                          "GEOGRAPHICCRS", "TRF", "VRF"}) {
        // The first place of the keyword, followed at once by '['.
        const size_t n = std::strlen(k);
        for (size_t i = 0; i + n <= wkt.size(); ++i) {
            if (!starts_ci(wkt.substr(i), k)) continue;
            if (i + n < wkt.size() && wkt[i + n] == '[') {
                sig.dialect = 4;
                return sig;
            }
            break;
        }
    }
    for (const char* part : {"CS[TemporalDateTime,", "CS[TemporalCount,", "CS[TemporalMeasure,"}) {
        if (holds_ci(wkt, part)) {
            sig.dialect = 4;
            return sig;
        }
    }
    for (const char* k : kProjWktKeywords) {
        if (!starts_ci(wkt, k)) continue;
        size_t i = std::strlen(k);
        while (i < wkt.size() && std::isspace(static_cast<unsigned char>(wkt[i]))) ++i;
        if (i < wkt.size() && wkt[i] == '[') {
            sig.dialect = 3;
            return sig;
        }
    }
    return sig;
}

}  // namespace orb::reference_kinds
