// Reads a file PROJ may read as JSON (a deformation model or a triangulation) and judges the grids it names.
#include "projection/reference/model_json.h"

#include "projection/reference/ascii_text.h"
#include "projection/reference/reference_places.h"
#include "projection/reference/reference_refusal.h"

#include <string>
#include <vector>

namespace orb::model_json {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kGridKey = "filename";

// Thrown where the text stops reading as JSON.
struct Malformed {};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
using ascii_text::digit;

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A strict JSON reader of the whole text, with a stack of its own instead of
// recursion, keeping each "filename" member's string.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // The "filename" strings of the text; throws Malformed where the text
    // stops reading as JSON.
    std::vector<std::string> grids() {
        if (s_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) at_ = kByteOrderMark.size();
        value();
        skip_blanks();
        if (at_ != s_.size()) throw Malformed{};
        return std::move(grids_);
    }

private:
    char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    bool ended() const { return at_ >= s_.size(); }
    void skip_blanks() {
        while (at_ < s_.size() && blank(s_[at_])) ++at_;
    }
    void expect(char c) {
        if (ended() || s_[at_] != c) throw Malformed{};
        ++at_;
    }
    void word(std::string_view w) {
        if (s_.compare(at_, w.size(), w) != 0) throw Malformed{};
        at_ += w.size();
    }

    // One value and all it holds; containers open and close through stack_.
    void value() {
        bool grid = false;  // the value is that of a "filename" member
        for (;;) {
            skip_blanks();
            const char c = peek();
            if (c == '{' || c == '[') {
                if (stack_.size() >= kDeepest) throw Malformed{};
                stack_.push_back(c);
                ++at_;
                skip_blanks();
                if (peek() == (c == '{' ? '}' : ']')) {
                    ++at_;
                    stack_.pop_back();
                } else {
                    grid = c == '{' && member_key();
                    continue;
                }
            } else if (c == '"') {
                std::string text = string();
                if (grid) grids_.push_back(std::move(text));
            } else if (c == 't') {
                word("true");
            } else if (c == 'f') {
                word("false");
            } else if (c == 'n') {
                word("null");
            } else {
                number();
            }
            // After a value: the next member or element, or the end of
            // containers.
            grid = false;
            for (;;) {
                skip_blanks();
                if (stack_.empty()) return;
                const char open = stack_.back();
                if (peek() == ',') {
                    ++at_;
                    if (open == '{') grid = member_key();
                    break;
                }
                expect(open == '{' ? '}' : ']');
                stack_.pop_back();
            }
        }
    }

    // A member's key and its ':'; true when the key is "filename".
    bool member_key() {
        skip_blanks();
        const std::string key = string();
        skip_blanks();
        expect(':');
        return key == kGridKey;
    }

    // A string, its escapes decoded; its raw bytes must be well-formed UTF-8
    // and no control characters.
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (ended()) throw Malformed{};
            const auto b = static_cast<unsigned char>(s_[at_]);
            if (b == '"') {
                ++at_;
                return out;
            }
            if (b < 0x20) throw Malformed{};
            if (b == '\\') {
                ++at_;
                escape(out);
                continue;
            }
            if (b < 0x80) {
                out += static_cast<char>(b);
                ++at_;
                continue;
            }
            // A character of more than one byte, well formed.
            char32_t c;
            const size_t n = ascii_text::utf8_sequence(s_, at_, c);
            if (n == 0) throw Malformed{};
            out.append(s_.substr(at_, n));
            at_ += n;
        }
    }

    void escape(std::string& out) {
        if (ended()) throw Malformed{};
        const char e = s_[at_++];
        switch (e) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            default: throw Malformed{};
        }
        char32_t c = hex4();
        if (c >= 0xDC00 && c <= 0xDFFF) throw Malformed{};
        if (c >= 0xD800 && c <= 0xDBFF) {
            // a high surrogate must be followed by an escaped low one
            if (s_.compare(at_, 2, "\\u") != 0) throw Malformed{};
            at_ += 2;
            const char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) throw Malformed{};
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(c, out);
    }

    char32_t hex4() {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            if (ended()) throw Malformed{};
            const char h = s_[at_++];
            c <<= 4;
            if (digit(h)) c |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') c |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') c |= static_cast<char32_t>(h - 'A' + 10);
            else throw Malformed{};
        }
        return c;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    void number() {
        if (peek() == '-') ++at_;
        if (peek() == '0') {
            ++at_;
        } else if (digit(peek())) {
            while (digit(peek())) ++at_;
        } else {
            throw Malformed{};
        }
        if (peek() == '.') {
            ++at_;
            if (!digit(peek())) throw Malformed{};
            while (digit(peek())) ++at_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!digit(peek())) throw Malformed{};
            while (digit(peek())) ++at_;
        }
    }

    std::string_view s_;
    size_t at_ = 0;
    std::vector<char> stack_;
    std::vector<std::string> grids_;
};

}  // namespace

void judge(std::string_view text, std::string_view path, std::string_view place,
           reference_guard::Places& places) {
    std::vector<std::string> grids;
    try {
        grids = Reader(text).grids();
    } catch (const Malformed&) {
        refuse(why::kModelJson, path, place);
    }
    // Only a file PROJ reads has its grids opened.
    for (const std::string& grid : grids) places.model_grid(grid, path);
}

}  // namespace orb::model_json
