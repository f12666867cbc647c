// The guard's entry: a reference text read by the reader of its kind and written for GDAL.
#include "projection/reference/reference_guard.h"

#include "projection/reference/ascii_text.h"
#include "projection/reference/gml_tree.h"
#include "projection/reference/proj_text.h"
#include "projection/reference/projjson_tree.h"
#include "projection/reference/reference_files.h"
#include "projection/reference/reference_kinds.h"
#include "projection/reference/reference_places.h"
#include "projection/reference/reference_refusal.h"
#include "projection/reference/wkt_tree.h"

#include <string>
#include <string_view>

namespace orb::reference_guard {
namespace {

using reference_kinds::Reader;
using reference_kinds::Route;

// GDAL's virtual file systems that read over a network; each also has a
// _streaming form, and /vsicurl a /vsicurl? one.  /vsisparse reads the
// files its own file names, which may be remote.
constexpr std::string_view kNetworkFileSystems[] = {
    "/vsicurl", "/vsis3", "/vsigs", "/vsiaz", "/vsiadls", "/vsioss",
    "/vsiswift", "/vsiwebhdfs", "/vsihdfs", "/vsisparse",
};

using ascii_text::digit;
using ascii_text::holds;
using ascii_text::letter;
using ascii_text::starts_ci;

// Whether s starts with "scheme://".
bool url(std::string_view s) {
    size_t i = 0;
    if (s.empty() || !letter(s[0])) return false;
    while (i < s.size() && (letter(s[i]) || digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    return s.compare(i, 3, "://") == 0;
}

// Whether s is UTF-8 (what the bindings can hand GDAL as a str).
bool utf8_text(std::string_view s) {
    Ref decoded = Ref::steal_or_null(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
    if (decoded) return true;
    PyErr_Clear();
    return false;
}

std::string latin1_to_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Ref str(std::string_view s) {
    return Ref::steal(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
}

// The keyword of a text GDAL takes for a file name that reads as WKT would,
// a word, a bracket and a closing bracket at its end (GDAL reads no WKT of
// that keyword, ESRI's GEOGTRAN say), or "".
std::string_view wkt_keyword(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t i = 0;
    while (i < s.size() && (letter(s[i]) || digit(s[i]) || s[i] == '_')) ++i;
    size_t j = i, end = s.size();
    while (j < s.size() && blank(s[j])) ++j;
    while (end > j && blank(s[end - 1])) --end;
    const bool wkt = i > 0 && j + 1 < end && (s[j] == '[' || s[j] == '(') &&
                     (s[end - 1] == ']' || s[end - 1] == ')');
    return wkt ? s.substr(0, i) : std::string_view();
}

// Whether GDAL and PROJ take the written text as they take the caller's.
// A text without "type=crs" that PROJ reads with a token type=crs (from
// "type= crs", say) gets GDAL's " +type=crs" and holds that token twice; its
// plain form, which holds "type=crs", gets it once, to the same effect.
bool same_route(Route written, const Route& read, std::string_view written_text) {
    if (read.reader == Reader::ProjString && !read.type_crs && written.type_crs) {
        bool token = false;
        for (const proj_text::Token& k : proj_text::read(written_text.substr(written.reader_start), true))
            token = token || (k.name == "type" && k.value == "crs");
        if (token) written.type_crs = false;
    }
    return written == read;
}

// How importFromProj4 takes a text (a file's PROJ text content).
Route proj4_route(std::string_view t) {
    Route r;
    r.branch = reference_kinds::Branch::Proj4;
    r.reader = reference_kinds::proj_reader(t, r.reader_start);
    r.type_crs = holds(t, "type=crs");
    r.proj_eq = holds(t, "proj=");
    r.init_eq = holds(t, "init=");
    return r;
}

class Guard {
public:
    Prepared text(std::string_view s) {
        const Route r = reference_kinds::route(s);
        const std::string_view gdal = s.substr(r.start);
        if (r.too_long) return {Importer::UserInput, str(reference_kinds::too_long_text(r.branch, gdal.size()))};
        switch (r.reader) {
            case Reader::Database:
                crs_url_components(gdal);
                return {Importer::UserInput, str(s)};
            case Reader::Url:
                refuse(why::kUrl, gdal);
            case Reader::Dict:
                refuse(why::kDictionary, gdal);
            case Reader::File:
                return file(gdal);
            default:
                break;
        }
        // WKT, PROJJSON or a PROJ string, which GDAL reads itself or hands
        // to PROJ: written, with a blank first where PROJ dropped blanks
        // (so that GDAL takes the written text the same way).
        const std::string_view read = s.substr(r.reader_start);
        std::string written = r.reader_start > r.start ? " " : "";
        if (r.reader == Reader::Json) {
            // PROJJSON that GDAL itself takes for it starts with '{'.
            written = r.branch == reference_kinds::Branch::ProjJson ? "" : " ";
            written += utf8(projjson_tree::rewrite(str(read), places_));
        } else {
            written += reader_text(r.reader, read);
        }
        if (!same_route(reference_kinds::route(written), r, written)) refuse(why::kChangedReading, gdal);
        return {Importer::UserInput, str(written)};
    }

private:
    // The text written for a WKT or PROJ string reader, judged to be read
    // alike: the WKT's dialect, or the PROJ string's tokens.
    std::string reader_text(Reader reader, std::string_view read) {
        if (reader == Reader::Wkt) {
            size_t end = 0;
            std::string written = wkt_tree::rewrite(read, places_, &end);
            // What PROJ passes over after the WKT is left out, unless GDAL or
            // PROJ would find in it what changes their reading of the rest.
            const reference_kinds::WktSignature signature = reference_kinds::wkt_signature(read.substr(0, end));
            if (end < read.size() && !(signature == reference_kinds::wkt_signature(read)))
                refuse(why::kWktTail, read.substr(end));
            if (!(reference_kinds::wkt_signature(written) == signature)) refuse(why::kChangedReading, read);
            read_again(written);
            return written;
        }
        return places_.proj_text(read);
    }

    // GDAL reads WKT that holds "CENTER_LONG" a second time, with a node
    // reader of its own, and PROJ then reads what that reader writes of it in
    // place of the text: that text is judged as well, and must be one the
    // guard writes as it stands.
    void read_again(const std::string& written) {
        if (!holds(written, "CENTER_LONG")) return;
        const std::string nodes = wkt_tree::gdal_nodes(written);
        std::string again;
        try {
            again = wkt_tree::rewrite(nodes, places_);
        } catch (const Refused& refused) {
            const std::string prefix = why::kReadAgain;
            if (prefix.size() + refused.sentence.size() > kSentenceLongest) throw;
            throw Refused{prefix + refused.sentence};
        }
        if (again == nodes) return;
        size_t k = 0;
        while (k < again.size() && k < nodes.size() && again[k] == nodes[k]) ++k;
        refuse(why::kReadAgainOtherwise, std::string_view(nodes).substr(k));
    }

    // The components of a compound OGC CRS URL must be OGC CRS URLs too:
    // PROJ reads them from its database, and refuses any other.
    static void crs_url_components(std::string_view s) {
        if (!url(s)) return;
        for (size_t at = s.find("://"); at != std::string_view::npos; at = s.find("://", at + 3)) {
            size_t begin = at;
            while (begin > 0 && s[begin - 1] != '=' && s[begin - 1] != '&' && s[begin - 1] != '?') --begin;
            const std::string_view component = s.substr(begin);
            bool ogc = false;
            for (std::string_view prefix : {"http://opengis.net/def/crs", "https://opengis.net/def/crs",
                                             "http://www.opengis.net/def/crs", "https://www.opengis.net/def/crs"})
                ogc = ogc || starts_ci(component, prefix);
            if (!ogc) refuse(why::kUrl, component.substr(0, component.find('&')));
        }
    }

    Prepared file(std::string_view path) {
        if (starts_ci(path, "/vsi")) {
            for (std::string_view fs : kNetworkFileSystems)
                if (starts_ci(path, fs)) refuse(why::kNetworkFileSystem, path);
            refuse(why::kVirtualFile, path);
        }
        for (size_t i = 0; i + 4 <= path.size(); ++i)
            for (std::string_view fs : kNetworkFileSystems)
                if (starts_ci(path.substr(i), fs)) refuse(why::kNetworkFileSystem, path);
        // GDAL opens these as local names, but they name a host: after
        // blanks and more "ESRI::", or of a scheme other than http(s).
        std::string_view bare = path;
        for (;;) {
            while (!bare.empty() && (bare[0] == ' ' || (bare[0] >= '\t' && bare[0] <= '\r'))) bare.remove_prefix(1);
            if (!starts_ci(bare, "ESRI::")) break;
            bare.remove_prefix(6);
        }
        if (url(bare)) refuse(why::kUrl, bare);
        std::string content;
        if (!reference_files::read_reference(path, content)) {
            const std::string_view keyword = wkt_keyword(path);
            if (!keyword.empty()) refuse(why::kUnreadWkt, keyword);
            // GDAL fails to open the name as well: a name that opens nothing.
            return {Importer::UserInput, str("")};
        }
        return file_content(content, path);
    }

    // The content of the file `path` as SetFromUserInput reads it: up to a
    // NUL, blanks and line breaks first skipped; XML (GML, gml_tree.h); PROJ
    // text when the file holds "+proj" or "+init" and no EXTENSION;
    // otherwise WKT, after one "ESRI::".
    Prepared file_content(std::string_view bytes, std::string_view path) {
        const size_t nul = bytes.find('\0');
        if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
        const bool plain = utf8_text(bytes);
        // GDAL's bindings take only UTF-8 text: bytes that are none (an
        // older .prj's Latin-1 names) go as the Latin-1 characters they
        // are, which GDAL's ESRI text writes as it writes those bytes; GML
        // so read is judged by what GDAL's parser makes of those characters
        // (gml_tree.h).
        const std::string latin1 = plain ? std::string() : latin1_to_utf8(bytes);
        const std::string_view content = latin1.empty() ? bytes : std::string_view(latin1);
        const size_t first = content.find_first_not_of(" \n");
        std::string_view rest = content.substr(first == std::string_view::npos ? content.size() : first);
        if (!rest.empty() && rest[0] == '<') {
            Ref gml = str(rest);
            gml_tree::check(gml, plain ? std::string_view() : path);
            return {Importer::Xml, gml};
        }
        if ((holds(content, "+proj") || holds(content, "+init")) && !holds(content, "EXTENSION") &&
            !holds(content, "extension")) {
            constexpr size_t kProj4Limit = 10000;
            if (rest.size() >= kProj4Limit)
                return {Importer::Proj4, str(reference_kinds::too_long_text(reference_kinds::Branch::Proj4, rest.size()))};
            const Route r = proj4_route(rest);
            const std::string_view read = rest.substr(r.reader_start);
            if (r.reader == Reader::Database) return {Importer::Proj4, str(rest)};
            const std::string written = r.reader == Reader::Json
                                            ? utf8(projjson_tree::rewrite(str(read), places_))
                                            : reader_text(r.reader, read);
            if (!same_route(proj4_route(written), proj4_route(rest), written)) refuse(why::kChangedReading, rest);
            return {Importer::Proj4, str(written)};
        }
        if (starts_ci(rest, "ESRI::")) rest.remove_prefix(6);
        return {Importer::Wkt, str(reader_text(Reader::Wkt, rest))};
    }

    Places places_;
};

// Raises the base Exception for the refusal of the parameter `name`.
[[noreturn]] void raise_refused(PyObject* name, const Refused& refused) {
    raisef(PyExc_Exception, "Invalid [%U] parameter. %s", name, refused.sentence.c_str());
}

}  // namespace

void check_made(PyObject* srs, PyObject* name) {
    Ref authority = call_method(srs, ORB_STR("GetAuthorityName"), {Py_None});
    if (authority.get() == Py_None) return;
    Ref code = call_method(srs, ORB_STR("GetAuthorityCode"), {Py_None});
    if (code.get() == Py_None) return;
    // GDAL hands SetFromUserInput "authority:code" when it builds a
    // transformation.  One it reads from PROJ's database opens nothing; any
    // other it opens as a file name, and when that opens nothing GDAL
    // writes the reference out instead.  So an identifier of plain names
    // (one name in the working directory, no '/') goes on while that
    // directory holds no entry of its name.
    const std::string a = str_of(authority), c = str_of(code);
    const std::string identifier = a + ":" + c;
    const Reader reader = reference_kinds::route(identifier).reader;
    if (reader == Reader::Database) return;
    try {
        if (reader != Reader::File || !plain_identifier(a) || !plain_identifier(c))
            refuse(why::kIdentifierFile, identifier);
        if (!reference_files::names_nothing(identifier)) refuse(why::kIdentifierFileThere, identifier);
    } catch (const Refused& refused) {
        raise_refused(name, refused);
    }
}

Prepared prepare(PyObject* text, PyObject* name) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (!data) {
        if (!PyErr_ExceptionMatches(PyExc_UnicodeError)) throw PyError{};
        PyErr_Clear();
        return {Importer::UserInput, Ref::borrow(text)};
    }
    std::string_view s(data, static_cast<size_t>(size));
    // GDAL reads the C string, which ends at the first NUL.
    const size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    try {
        return Guard().text(s);
    } catch (const Refused& refused) {
        raise_refused(name, refused);
    }
}

}  // namespace orb::reference_guard
