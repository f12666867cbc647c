// Judges the values of a reference in the places where GDAL or PROJ read more than a name.
#include "projection/reference/reference_places.h"

#include "projection/reference/ascii_text.h"
#include "projection/reference/proj_files.h"
#include "projection/reference/proj_finder.h"
#include "projection/reference/proj_lookups.h"
#include "projection/reference/reference_refusal.h"

#include <algorithm>

namespace orb::reference_guard {
namespace {

using ascii_text::digit;
using ascii_text::letter;
using ascii_text::starts_ci;
using proj_text::Token;

constexpr std::string_view kRemarkPrefix = "PROJ CRS string: ";
constexpr std::string_view kRemarkEnd = ". ";
constexpr std::string_view kBasedPrefixes[] = {
    "PROJ-based operation method: ",
    "PROJ-based operation method (approximate): ",
};
constexpr std::string_view kWordsPrefix = "PROJ ";
constexpr std::string_view kDatasetPrefix = "Dataset_";

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool starts(std::string_view s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// The whole token as it stands in a message.
std::string token_text(const Token& k) { return k.has_value ? k.name + "=" + k.value : k.name; }

// A value that PROJ writes again unquoted (pj_double_quote_string_param_if_
// needed quotes only one with ' ') and reads again the same: with `blanks`,
// ' ' may stand in it (a title, which PROJ writes quoted).
bool plain_value(std::string_view v, bool blanks) {
    if (v.empty() || v.back() == ',' || v.back() == '=' || v.front() == '"') return false;
    for (unsigned char c : v) {
        if (c == ' ' && blanks) continue;
        if (control(c) || c == ';' || c == '#' || proj_text::blank(c)) return false;
    }
    return true;
}

// Whether a name PROJ looks up climbs out of the folder it is looked up in:
// a ".." among its parts.  PROJ puts each of its folders before it, and,
// with networking on, its endpoint, whose path curl then leaves.
bool climbs(std::string_view name) {
    size_t first = 0;
    for (;;) {
        const size_t slash = name.find('/', first);
        if (name.substr(first, slash == std::string_view::npos ? slash : slash - first) == "..") return true;
        if (slash == std::string_view::npos) return false;
        first = slash + 1;
    }
}

// A name PROJ's rewriting cannot split, join or quote.
bool plain_file_name(std::string_view name) {
    for (unsigned char c : name)
        if (control(c) || proj_text::blank(c) || c == ';' || c == '#' || c == '"' || c == '\'' ||
            c == '+' || c == '=')
            return false;
    return true;
}

// The lines of an init file as PROJ's File::read_line hands them to
// get_init_string: ended by "\r\n", '\r' or '\n', each read as a C string
// (up to a NUL); a line of kLongest bytes or more, which PROJ cuts, ends
// the reading, as does the end of the file.
class InitLines {
public:
    // The lines from the offset `at` (the start of a line) on.
    explicit InitLines(std::string_view content, size_t at = 0)
        : content_(content), at_(at), feed_(first('\n')), carriage_(first('\r')) {}

    // The offset of the line `next` hands out next.
    size_t at() const { return at_; }

    bool next(std::string_view& line) {
        constexpr size_t kLongest = 1000;
        if (at_ >= content_.size()) return false;
        const size_t end = std::min(after(feed_, '\n'), after(carriage_, '\r'));
        if (end - at_ >= kLongest) return false;
        line = content_.substr(at_, end - at_);
        line = line.substr(0, line.find('\0'));
        at_ = end + (content_.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        return true;
    }

private:
    // The first `c` at or after at_ (or the end), kept in `next` until passed.
    size_t first(char c) const { return std::min(content_.find(c, at_), content_.size()); }
    size_t after(size_t& next, char c) const {
        if (next < at_) next = first(c);
        return next;
    }

    std::string_view content_;
    size_t at_;
    size_t feed_, carriage_;
};

// The chomped line `first` opens the section `section`, as get_init_string
// tests it: "<section>" followed by anything.
bool opens_section(std::string_view first, std::string_view section) {
    return first.size() >= section.size() + 2 && first[0] == '<' && first[section.size() + 1] == '>' &&
           first.compare(1, section.size(), section) == 0;
}

// The chomped line, when it may open a section: it starts with '<' after
// its blanks and ';', as only then does it once chomped.
bool heads_section(std::string_view line, std::string& first) {
    size_t start = 0;
    while (start < line.size() && (line[start] == ';' || proj_text::blank(line[start]))) ++start;
    if (start == line.size() || line[start] != '<') return false;
    first = proj_text::chomped(line);
    return true;
}

}  // namespace

Places::Places() : parameter_(proj_lookups::reading()), interpreter_(true) {}

Places::Places(std::string parameter, bool interpreter)
    : parameter_(std::move(parameter)), interpreter_(interpreter) {}

std::string Places::proj_text(std::string_view text) {
    const std::vector<Token> tokens = proj_text::read(text, true);
    check_tokens(tokens, false);
    std::string written = proj_text::write(tokens);
    // The plain form reads as the tokens it was written from.
    const std::vector<Token> again = proj_text::read(written, true);
    if (again != tokens) {
        size_t k = 0;
        while (k < tokens.size() && k < again.size() && tokens[k] == again[k]) ++k;
        refuse(why::kChangedReading, k < tokens.size() ? token_text(tokens[k]) : std::string(text));
    }
    // A '#' ends PROJ text, and with it whatever GDAL or PROJ add after it
    // ("+type=crs", the parameters of an operation): it stays at the end.
    if (text.find('#') != std::string_view::npos) written += written.empty() ? "#" : " #";
    return written;
}

bool Places::method_name(std::string& name) {
    for (std::string_view prefix : kBasedPrefixes) {
        if (!starts(name, prefix)) continue;
        name = std::string(prefix) + proj_text(std::string_view(name).substr(prefix.size()));
        return true;
    }
    if (!starts(name, kWordsPrefix)) return false;
    // PROJ splits the rest at each ' ' into a step and "name=value" or
    // flags, and writes them into a PROJ string: read by its tokeniser, the
    // words must stand as they are written, one blank apart.
    const std::string_view words = std::string_view(name).substr(kWordsPrefix.size());
    const std::vector<Token> tokens = proj_text::read(words, false);
    check_tokens(tokens, true);
    if (proj_text::write_words(tokens) != words) refuse(why::kChangedReading, name);
    return true;
}

void Places::remark(std::string& text) {
    const size_t at = text.find(kRemarkPrefix);
    if (at == std::string::npos) return;
    const size_t first = at + kRemarkPrefix.size();
    size_t end = text.find(kRemarkEnd, at);
    if (end == std::string::npos) end = text.size();
    const std::string written = proj_text(std::string_view(text).substr(first, end - first));
    if (written.find(kRemarkEnd) != std::string::npos) refuse(why::kRemarkDot, written);
    text = text.substr(0, first) + written + text.substr(end);
}

void Places::geoid_model(std::string_view name) {
    // PROJ takes the rest for the grid of a vertical shift (vgridshift +grids=).
    if (starts(name, kWordsPrefix)) grid_list(name.substr(kWordsPrefix.size()), "a geoid model");
}

void Places::grid_list(std::string_view value, std::string_view place) {
    size_t first = 0;
    for (;;) {
        const size_t comma = value.find(',', first);
        std::string_view member = value.substr(first, comma == std::string_view::npos ? std::string_view::npos : comma - first);
        if (!member.empty() && member[0] == '@') member.remove_prefix(1);
        // PROJ's grid "null" is its own, no file.
        if (member != "null") file_name(member, place, Kind::Grid);
        if (comma == std::string_view::npos) return;
        first = comma + 1;
    }
}

void Places::geogtran_parameter(std::string_view name) {
    if (starts_ci(name, kDatasetPrefix))
        file_name(name.substr(kDatasetPrefix.size()), "a GEOGTRAN dataset", Kind::Grid);
}

bool plain_identifier(std::string_view part) {
    bool plain = !part.empty();
    for (char c : part) plain = plain && (letter(c) || digit(c) || c == '_' || c == '-' || c == '.');
    return plain;
}

void Places::identifier(std::string_view part) {
    if (!plain_identifier(part)) refuse(why::kIdentifier, part);
}

void Places::proj_parameter(std::string_view name) {
    bool plain = !name.empty();
    for (char c : name) plain = plain && (letter(c) || digit(c) || c == '_');
    if (!plain) refuse(why::kProjParameterName, name);
}

void Places::check_tokens(const std::vector<Token>& tokens, bool words) {
    for (const Token& k : tokens) {
        bool name_ok = !k.name.empty() && !(words && k.plus);
        for (unsigned char c : k.name) name_ok = name_ok && !control(c) && c != '"';
        if (!name_ok) refuse(why::kProjName, token_text(k));
        if (!k.has_value) continue;
        const std::string place = "+" + k.name;
        const bool title = !words && k.name == "title";
        if (!plain_value(k.value, title)) refuse(why::kProjValue, k.value, place);
        if (!proj_text::names_files(k.name)) continue;
        if (proj_text::names_init(k.name)) init_value(k.value);
        else if (proj_text::names_grid_list(k.name)) grid_list(k.value, place);
        // a model (defmodel) or triangulation (tinshift) file, read as JSON
        else file_name(k.value, place, Kind::Json);
    }
}

void Places::init_value(std::string_view value) {
    // get_init: the file before the last ':', and its section after it;
    // io.cpp asks after a file "epsg" or "IGNF" (the name before the first
    // ':') before it reads "epsg:" and "IGNF:" from the database; and a
    // name without ':' opens nothing.
    constexpr std::string_view kPlace = "+init";
    const size_t last = value.rfind(':');
    if (last == std::string_view::npos) return;
    const size_t first = value.find(':');
    const std::string_view file = value.substr(0, last);
    const std::string section(value.substr(last + 1));
    for (std::string_view name : {value.substr(0, first), file}) {
        if (name.find("://") != std::string_view::npos) refuse(why::kFileUrl, name, kPlace);
        if (!plain_file_name(name)) refuse(why::kNotPlainFile, name, kPlace);
        if (!proj_files::bypasses_finder(name) && climbs(name)) refuse(why::kClimbingName, name, kPlace);
    }
    const std::string* const no_section = nullptr;
    if (first != last) {
        const std::string_view asked = value.substr(0, first);
        if (!proj_files::bypasses_finder(asked)) {
            if (interpreter_) proj_finder::load_alternatives(true);
            proj_lookups::record_init(asked, no_section, value, kPlace, parameter_);
        } else {
            opened(asked, kPlace, Kind::Grid);
        }
    }
    if (!proj_files::bypasses_finder(file)) {
        if (interpreter_) proj_finder::load_alternatives(true);
        proj_lookups::record_init(file, &section, value, kPlace, parameter_);
        return;
    }
    // A path of its own, which PROJ opens without its finder: its section
    // is judged now, once per call.
    if (!proj_lookups::count_init(value, kPlace)) return;
    std::string path;
    if (!proj_files::opened_path(file, path)) return;
    const std::vector<std::string> sections{section};
    proj_files::judge(path, kPlace, &sections, false, *this);
}

void Places::init_sections(std::string_view content, const std::vector<std::string>& sections) {
    // One pass finds the first line that opens each section; each is then
    // read from there and judged, in the order asked.
    constexpr size_t kAbsent = std::string_view::npos;
    std::vector<size_t> starts(sections.size(), kAbsent);
    size_t left = sections.size();
    InitLines lines(content);
    std::string_view line;
    std::string first;
    while (left > 0) {
        const size_t at = lines.at();
        if (!lines.next(line)) break;
        if (!heads_section(line, first)) continue;
        for (size_t k = 0; k < sections.size(); ++k) {
            if (starts[k] != kAbsent || !opens_section(first, sections[k])) continue;
            starts[k] = at;
            --left;
        }
    }
    for (size_t k = 0; k < sections.size(); ++k)
        if (starts[k] != kAbsent) init_section(content, starts[k], sections[k]);
}

void Places::init_section(std::string_view content, size_t at, std::string_view section) {
    // get_init_string of PROJ's init.cpp: the first line that reads
    // "<section>" once chomped (the line at `at`), the rest of it and the
    // lines after it up to a '<', each chomped, joined by blanks; read then
    // as PROJ text, whose values PROJ writes into the PROJ string of the
    // reference.
    InitLines lines(content, at);
    std::string_view line;
    std::string first;
    if (!lines.next(line) || !heads_section(line, first) || !opens_section(first, section)) return;
    std::string text = first.substr(section.size() + 2);
    // Each line is searched for the '<' that ends the section once, as it
    // comes, so that a long section costs in proportion to its length.
    size_t close = text.find('<');
    while (close == std::string::npos && lines.next(line)) {
        text += ' ';
        const size_t from = text.size();
        text += proj_text::chomped(line);
        close = text.find('<', from);
    }
    if (close != std::string::npos) text.resize(close);
    check_tokens(proj_text::read(text, false), false);
}

void Places::file_name(std::string_view name, std::string_view place, Kind kind) {
    if (name.find("://") != std::string_view::npos) refuse(why::kFileUrl, name, place);
    if (!plain_file_name(name)) refuse(why::kNotPlainFile, name, place);
    if (proj_files::bypasses_finder(name)) opened(name, place, kind);
    else if (climbs(name)) refuse(why::kClimbingName, name, place);
    else record(name);
}

void Places::model_grid(std::string_view name, std::string_view model) {
    const std::string place = "a grid of " + std::string(model);
    name = name.substr(0, name.find('\0'));
    if (name.find("://") != std::string_view::npos) refuse(why::kFileUrl, name, place);
    if (proj_files::bypasses_finder(name)) opened(name, place, Kind::Grid);
    else if (climbs(name)) refuse(why::kClimbingName, name, place);
    else record(name);
}

void Places::record(std::string_view name) {
    if (interpreter_) proj_finder::load_alternatives(false);
    proj_lookups::record(name, parameter_);
}

void Places::opened(std::string_view name, std::string_view place, Kind kind) {
    if (!judged_.emplace(name).second) return;
    std::string path;
    if (!proj_files::opened_path(name, path)) return;
    proj_files::judge(path, place, nullptr, kind == Kind::Json, *this);
}

}  // namespace orb::reference_guard
