// Reads WKT as a tree and writes it again.
#include "projection/reference/wkt_tree.h"

#include "projection/reference/ascii_text.h"
#include "projection/reference/proj_text.h"
#include "projection/reference/reference_kinds.h"
#include "projection/reference/reference_refusal.h"

#include <vector>

namespace orb::wkt_tree {
namespace {

using reference_guard::Places;
using reference_guard::refuse;
namespace why = reference_guard::why;

// PROJ's deepest level (recLevel 16 is refused).
constexpr int kLevels = 16;
// Keywords PROJ 9.2 and later write (the anchor epoch of a datum, the
// range of an axis), whose number or word PROJ 9.1 passes over: pyproj's
// exports of EPSG:6350 or 5972 hold ANCHOREPOCH.
constexpr std::string_view kLaterKeywords[] = {"ANCHOREPOCH", "AXISMINVALUE", "AXISMAXVALUE",
                                               "RANGEMEANING"};
// The printed quotes PROJ reads as '"' (U+201C and U+201D in UTF-8).
constexpr std::string_view kOpenQuote = "\xE2\x80\x9C";
constexpr std::string_view kCloseQuote = "\xE2\x80\x9D";

using ascii_text::digit;
using ascii_text::equal_ci;
using ascii_text::letter;
using ascii_text::starts_ci;

// Keyword is the only kind with brackets and children. The other three are leaves, and their kind
// decides how write() quotes the value again.
enum class Kind : char { Keyword, Word, Quoted, Printed };

// Nodes sit in Tree::nodes_ and name their children by index. parse() pushes to that vector while
// it recurses, and a reallocation would leave pointers or references dangling.
struct Node {
    std::string value;  // the keyword, the word, or the quoted text without its quotes
    Kind kind = Kind::Word;
    bool gap = false;   // blanks right after the token
    // These are the brackets as read: '[' or '(' to open and ']' or ')' to close. They are set
    // only on keywords and written back unchanged, and a node may open with one kind and close
    // with the other.
    char open = 0, close = 0;
    bool lead = false;  // blanks right after the opening bracket
    std::vector<size_t> children;
    std::string sep;    // ',' and blanks after the node, up to what comes next
    size_t at = 0;      // where the token starts
    // Set on a parent once its PARAMETER names have gone to proj_parameter, so that a second
    // METHOD or PROJECTION beside the first does not pass them again.
    bool parameters_judged = false;  // the names of its PARAMETERs, for PROJ text
};

class Tree {
public:
    explicit Tree(std::string_view text) : t_(text) {}

    // Parses the root and possibly one second node, and only then judges and writes. A syntax
    // refusal therefore throws before any value reaches `places`. `read` gets the end of the last
    // node parsed.
    std::string rewrite(Places& places, size_t& read) {
        size_t i = 0;
        // Leading blanks come back as one ' ' before the root.
        const bool pre = skip(i);
        // As root, a token without '[' or '(' after it is refused rather than read as a leaf.
        const size_t root = parse(i, 0, true);
        read = i;
        // Of what follows the root PROJ reads only ",VERTCS[...]" after
        // GEOGCS or PROJCS and ",PRIMEM[...]" after a datum; it passes over
        // anything else (a ';', a DOS end-of-file byte, a second copy of the
        // text in a .prj), which is left out of the text written.
        size_t j = i;
        const bool after = skip(j);
        size_t second = kNone;
        bool before_second = false;
        // For example, "GEOGCS[...] , VERTCS[...]" sets after and before_second, so the same
        // spacing is written back. With "PROJCS[...];x", `read` stays just past the root's ']'.
        if (j < t_.size() && t_[j] == ',') {
            size_t k = j + 1;
            before_second = skip(k);
            const std::string& keyword = nodes_[root].value;
            const std::string_view next = t_.substr(k);
            const bool compound = (equal_ci(keyword, "GEOGCS") || equal_ci(keyword, "PROJCS")) &&
                                  starts_ci(next, "VERTCS");
            const bool meridian = (equal_ci(keyword, "DATUM") || equal_ci(keyword, "GEODETICDATUM") ||
                                   equal_ci(keyword, "TRF")) &&
                                  starts_ci(next, "PRIMEM");
            if (compound || meridian) {
                // The second node is parsed at level 0 too, so it has its own 16 levels.
                second = parse(k, 0, true);
                read = k;
            }
        }
        judge(root, kNone, places);
        if (second != kNone) judge(second, kNone, places);
        std::string out;
        // This is only a size hint: blank runs shrink to one byte, and a rewritten PROJ text may
        // change the length.
        out.reserve(read);
        if (pre) out += ' ';
        write(root, out);
        if (second != kNone) {
            if (after) out += ' ';
            out += ',';
            if (before_second) out += ' ';
            write(second, out);
        }
        return out;
    }

private:
    // Marks the missing parent of the root in judge() and the absent second node in rewrite().
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // The byte goes through unsigned char so that values above 0x7F reach proj_text::blank as 128
    // to 255, not as negatives.
    bool blank(size_t i) const { return proj_text::blank(static_cast<unsigned char>(t_[i])); }
    // Returns whether any blank was passed. Callers keep that as a flag or a single ' ', which is
    // how a run of blanks is written as one.
    bool skip(size_t& i) const {
        const size_t from = i;
        while (i < t_.size() && blank(i)) ++i;
        return i > from;
    }

    // WKTNode::createFrom: the node whose token starts at i (after blanks);
    // i ends past it and past a ',' that ends a value.
    size_t parse(size_t& i, int level, bool root) {
        // The root is level 0, so levels 0 to 15 are read and a node at level 16 is refused before
        // its token is scanned.
        if (level == kLevels) refuse(why::kWktDeep, t_.substr(i));
        skip(i);
        const size_t start = i;
        bool in_string = false, printed = false;
        // Scans one token. Outside a quoted text it stops at a bracket, ',' or blank. Inside "..."
        // a doubled quote counts as one character, so "a""b" stays one token. Inside printed
        // quotes only the closing U+201D ends the text.
        while (i < t_.size()) {
            const char c = t_[i];
            if (!in_string && (c == '[' || c == '(' || c == ',' || c == ']' || c == ')' || blank(i))) break;
            if (c == '"') {
                if (!in_string) {
                    in_string = true;
                    printed = false;
                } else if (!printed) {
                    if (i + 1 < t_.size() && t_[i + 1] == '"') ++i;
                    else in_string = false;
                }
            } else if (t_.compare(i, 3, kOpenQuote) == 0) {
                if (!in_string) {
                    in_string = printed = true;
                    i += 3;
                    continue;
                }
            } else if (in_string && printed && t_.compare(i, 3, kCloseQuote) == 0) {
                in_string = printed = false;
                i += 3;
                continue;
            }
            ++i;
        }
        Node node;
        node.at = start;
        const std::string_view token = t_.substr(start, i - start);
        // Blanks between the token and what follows are noted for write() and never stored in the
        // value.
        node.gap = skip(i);
        // Text that ends right after a token is refused: a value needs ',' or ']' after it, and
        // the root needs '['.
        if (i == t_.size())
            refuse(why::kWktSyntax, t_.substr(start), root ? "missing '['" : "missing ',' or ']'");
        // A non-root token followed by ',', ']' or ')' is a leaf. Only a ',' is consumed here; a
        // closing bracket is left for the parent's loop to see.
        if (!root && (t_[i] == ',' || t_[i] == ']' || t_[i] == ')')) {
            value(token, node);
            if (t_[i] == ',') {
                node.sep = ",";
                ++i;
            }
            nodes_.push_back(std::move(node));
            return nodes_.size() - 1;
        }
        // Anything else after a token, such as a second token after blanks, is refused.
        if (t_[i] != '[' && t_[i] != '(') refuse(why::kWktSyntax, t_.substr(i), "missing '['");
        // Keywords are checked only where a bracket follows, so a leaf never has Kind::Keyword,
        // which rewritable in judge() relies on.
        keyword(token, node);
        node.open = t_[i++];
        node.lead = skip(i);
        nodes_.push_back(std::move(node));
        // An index, not a reference: the recursive parse below pushes more nodes and may
        // reallocate nodes_.
        const size_t self = nodes_.size() - 1;
        // Empty brackets give a keyword without children. A ',' right before ']' stays in the last
        // child's sep and is written back.
        while (i < t_.size() && t_[i] != ']' && t_[i] != ')') {
            const size_t child = parse(i, level + 1, false);
            // Blanks and a ',' after a child land in its sep. For example, "A[1]  ,  B[2]" gives A
            // the sep " , ", and in A[b,,c] the second ',' gives b the sep ",,".
            if (skip(i)) nodes_[child].sep += ' ';
            if (i < t_.size() && t_[i] == ',') {
                nodes_[child].sep += ',';
                ++i;
                if (skip(i)) nodes_[child].sep += ' ';
            }
            nodes_[self].children.push_back(child);
        }
        if (i == t_.size()) refuse(why::kWktSyntax, t_.substr(start), "missing ']'");
        nodes_[self].close = t_[i++];
        return self;
    }

    // A keyword that PROJ reads, ESRI's GEOGTRAN, or one of the keywords
    // later PROJ writes.
    static void keyword(std::string_view token, Node& node) {
        // A keyword must start with a letter or '_', hold only letters, digits and '_', and be
        // known in any letter case. For example, "anchorepoch" passes through kLaterKeywords.
        bool word = !token.empty() && (letter(token[0]) || token[0] == '_');
        for (char c : token) word = word && (letter(c) || digit(c) || c == '_');
        bool known = reference_kinds::proj_wkt_keyword(token) || equal_ci(token, "GEOGTRAN");
        for (std::string_view later : kLaterKeywords) known = known || equal_ci(token, later);
        if (!word || !known) refuse(why::kWktKeyword, token);
        node.kind = Kind::Keyword;
        node.value = std::string(token);
    }

    // A value: one quoted text, or a word.
    static void value(std::string_view token, Node& node) {
        // A quoted value must be one text whose closing quote is the token's last byte. "a""b"
        // becomes a"b, while "a"b is refused.
        if (!token.empty() && token[0] == '"') {
            std::string text;
            for (size_t j = 1; j < token.size(); ++j) {
                if (token[j] != '"') {
                    text += token[j];
                } else if (j + 1 < token.size() && token[j + 1] == '"') {
                    text += '"';
                    ++j;
                } else if (j + 1 == token.size()) {
                    node.kind = Kind::Quoted;
                    node.value = std::move(text);
                    return;
                } else {
                    break;
                }
            }
            refuse(why::kWktValue, token);
        }
        // The first U+201D after the opening one must end the token. A '"' inside is kept as a
        // plain byte.
        if (token.compare(0, kOpenQuote.size(), kOpenQuote) == 0) {
            const size_t close = token.find(kCloseQuote, kOpenQuote.size());
            if (close == std::string_view::npos || close + kCloseQuote.size() != token.size())
                refuse(why::kWktValue, token);
            node.kind = Kind::Printed;
            node.value = std::string(token.substr(kOpenQuote.size(), close - kOpenQuote.size()));
            return;
        }
        // An empty token, as in A[,b], is refused here.
        bool word = !token.empty();
        for (char c : token)
            word = word && (letter(c) || digit(c) || c == '_' || c == '.' || c == '+' || c == '-' || c == ':');
        if (!word) refuse(why::kWktValue, token);
        node.kind = Kind::Word;
        node.value = std::string(token);
    }

    // The places of the node and of its children.
    void judge(size_t k, size_t parent, Places& places) {
        // Leaves hold nothing to judge; their values are read through their keyword parent.
        if (nodes_[k].kind != Kind::Keyword) return;
        const std::string keyword = nodes_[k].value;
        const std::vector<size_t> children = nodes_[k].children;
        // child(c) is null past the last child, which is why each branch below tests the children
        // it reads.
        auto child = [&](size_t c) -> Node* { return c < children.size() ? &nodes_[children[c]] : nullptr; };
        // Only leaf values are replaced. A child that is itself a keyword keeps its name whatever
        // Places returns.
        auto rewritable = [&](Node* n) { return n && n->kind != Kind::Keyword; };
        if (equal_ci(keyword, "AUTHORITY") || equal_ci(keyword, "ID")) {
            for (size_t c = 0; c < 2 && child(c); ++c) places.identifier(child(c)->value);
            if (equal_ci(keyword, "ID") && rewritable(child(2))) places.identifier(child(2)->value);
        } else if (equal_ci(keyword, "EXTENSION") && child(1)) {
            // child(0) exists because child(1) does.
            const std::string& name = child(0)->value;
            if (equal_ci(name, "PROJ4")) {
                // proj_text() is called even when the value cannot be replaced, so a keyword child
                // is still judged.
                std::string written = places.proj_text(child(1)->value);
                if (rewritable(child(1))) child(1)->value = std::move(written);
            } else if (equal_ci(name, "PROJ4_GRIDS")) {
                places.grid_list(child(1)->value, "PROJ4_GRIDS");
            }
        } else if (equal_ci(keyword, "REMARK") && rewritable(child(0))) {
            places.remark(child(0)->value);
        } else if ((equal_ci(keyword, "METHOD") || equal_ci(keyword, "PROJECTION")) && child(0)) {
            std::string name = child(0)->value;
            // When method_name() returns true, the possibly changed name replaces a leaf value and
            // the PARAMETERs beside the method are judged. A root METHOD has no parent, so none
            // are.
            if (places.method_name(name)) {
                if (rewritable(child(0))) child(0)->value = std::move(name);
                // PROJ adds the parameters of the operation to its PROJ text.
                // They are judged once for all the methods beside them, so
                // that many such methods cost no more than one.
                if (parent != kNone && !nodes_[parent].parameters_judged) {
                    nodes_[parent].parameters_judged = true;
                    for (size_t sibling : nodes_[parent].children) {
                        const Node& s = nodes_[sibling];
                        // A PARAMETER or PARAMETERFILE without children is passed over. Otherwise
                        // the value of its first child goes to proj_parameter, whatever that
                        // child's kind.
                        if (s.kind == Kind::Keyword && !s.children.empty() &&
                            (equal_ci(s.value, "PARAMETER") || equal_ci(s.value, "PARAMETERFILE")))
                            places.proj_parameter(nodes_[s.children[0]].value);
                    }
                }
            }
        } else if (equal_ci(keyword, "PARAMETERFILE") && child(1)) {
            places.grid_list(child(1)->value, "PARAMETERFILE");
        } else if (equal_ci(keyword, "GEOIDMODEL") && child(0)) {
            places.geoid_model(child(0)->value);
        } else if (equal_ci(keyword, "GEOGTRAN")) {
            for (size_t c : children) {
                const Node& s = nodes_[c];
                if (s.kind == Kind::Keyword && equal_ci(s.value, "PARAMETER") && !s.children.empty())
                    places.geogtran_parameter(nodes_[s.children[0]].value);
            }
        }
        // Children are judged after the node itself, with it as their parent, so every level of
        // the tree is reached.
        for (size_t c : children) judge(c, k, places);
    }

    // Writes back what parse() read: the value, one ' ' for a gap, the brackets with lead and
    // children, then sep. For example, DATUM   [  "a"   , b ] comes back as DATUM [ "a" , b ].
    void write(size_t k, std::string& out) const {
        const Node& n = nodes_[k];
        switch (n.kind) {
            case Kind::Keyword:
            case Kind::Word:
                out += n.value;
                break;
            case Kind::Quoted:
                out += '"';
                for (char c : n.value) {
                    // Each '"' in the value is doubled again, the reverse of value().
                    if (c == '"') out += '"';
                    out += c;
                }
                out += '"';
                break;
            case Kind::Printed:
                // No escape is needed, since value() accepted no U+201D inside the text.
                out += kOpenQuote;
                out += n.value;
                out += kCloseQuote;
                break;
        }
        if (n.gap) out += ' ';
        if (n.kind == Kind::Keyword) {
            out += n.open;
            if (n.lead) out += ' ';
            for (size_t c : n.children) write(c, out);
            out += n.close;
        }
        out += n.sep;
    }

    // A view of the caller's text; the Tree must not outlive it.
    std::string_view t_;
    // Holds every node. A keyword is pushed before its children, so the node a parse returns has
    // the lowest index it adds.
    std::vector<Node> nodes_;
};

// GDAL's own node reading and writing (see gdal_nodes in wkt_tree.h), after
// OGR_SRSNode::importFromWkt, NeedsQuoting and exportToWkt of GDAL 3.6.2.
class GdalNodes {
public:
    explicit GdalNodes(std::string_view text) : t_(text) {}

    // read()'s result is dropped. On a failure the partial tree is written, and a failure at the
    // first token leaves an empty root, which is written as an empty string.
    std::string text() {
        Node root;
        size_t i = 0;
        read(i, 0, root);  // what was read before a failure stays
        std::string out;
        write(root, nullptr, 0, out);
        return out;
    }

private:
    struct Node {
        std::string value;
        std::vector<Node> children;
    };
    static constexpr int kLevels = 10;
    static constexpr int kNodes = 1000;
    static constexpr size_t kToken = 512;

    // Past the end gives '\0', which ends a token as the end of text does, so an embedded NUL byte
    // also ends the reading.
    char at(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }

    bool read(size_t& i, int level, Node& node) {
        if (level == kLevels || nodes_ == kNodes) return false;
        bool quoted = false;
        std::string token;
        for (; at(i) != '\0' && token.size() + 1 < kToken; ++i) {
            const char c = at(i);
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == '[' || c == ']' || c == ',' || c == '(' || c == ')')) {
                break;
            } else if (quoted || !(c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                token += c;
            }
        }
        if (at(i) == '\0' || token.size() == kToken - 1) return false;
        node.value = std::move(token);
        // Any other delimiter leaves a leaf, with i on that ',' or closing bracket for the parent.
        if (at(i) != '[' && at(i) != '(') return true;
        do {
            // Steps past the opening bracket or the ',' before the next child. A[] thus reads one
            // child with an empty value and writes back as A[].
            ++i;
            // Counts every child over the whole tree; once the count reaches 1000, the next read()
            // fails.
            ++nodes_;
            Node child;
            if (!read(i, level + 1, child)) return false;
            node.children.push_back(std::move(child));
            while (proj_text::blank(static_cast<unsigned char>(at(i)))) ++i;
        } while (at(i) == ',');
        if (at(i) != ')' && at(i) != ']') return false;
        ++i;
        return true;
    }

    // The rules apply in order, and only to leaves. AUTHORITY children are always quoted. AXIS
    // children after the first, and the first child of CS, are never quoted. After that, a value
    // starting with e or E, or holding anything but digits, '.', '-', '+', e and E, is quoted. So
    // 6378137 and 1e-5 stay bare, while EPSG and E5 are quoted.
    static bool quoted(const Node& n, const Node* parent, size_t index) {
        if (!n.children.empty()) return false;
        if (parent && equal_ci(parent->value, "AUTHORITY")) return true;
        if (parent && equal_ci(parent->value, "AXIS") && index != 0) return false;
        if (parent && equal_ci(parent->value, "CS") && index == 0) return false;
        if (!n.value.empty() && (n.value[0] == 'e' || n.value[0] == 'E')) return true;
        for (char c : n.value)
            if (!digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return true;
        return false;
    }

    // Values go out raw, and none can hold a '"' because read() dropped every one.
    static void write(const Node& n, const Node* parent, size_t index, std::string& out) {
        const bool q = quoted(n, parent, index);
        if (q) out += '"';
        out += n.value;
        if (q) out += '"';
        if (n.children.empty()) return;
        out += '[';
        for (size_t k = 0; k < n.children.size(); ++k) {
            if (k > 0) out += ',';
            write(n.children[k], &n, k, out);
        }
        out += ']';
    }

    std::string_view t_;
    // Shared by all levels of one read, since the limit applies to the whole tree.
    int nodes_ = 0;
};

}  // namespace

// A refusal from the Tree propagates past this point and leaves *read as it was.
std::string rewrite(std::string_view text, Places& places, size_t* read) {
    size_t end = 0;
    std::string written = Tree(text).rewrite(places, end);
    if (read) *read = end;
    return written;
}

// Never refuses: malformed input yields whatever the partial read writes.
std::string gdal_nodes(std::string_view wkt) { return GdalNodes(wkt).text(); }

}  // namespace orb::wkt_tree
