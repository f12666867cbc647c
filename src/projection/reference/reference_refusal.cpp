// Writes the reference guard's refusals.
#include "projection/reference/reference_refusal.h"

#include "projection/reference/ascii_text.h"

#include <cstdio>
#include <vector>

namespace orb::reference_guard {
namespace {

// Whether the code point is shown as an escape: controls, blanks other than
// ' ', the line and paragraph separators and the other characters that are
// not printable or that change the direction of the text.
bool escaped(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
    switch (c) {
        case 0xA0: case 0xAD: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000: case 0xFEFF:
            return true;
        default:
            break;
    }
    return (c >= 0x2000 && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The code points of s as a message shows them, one string each: printable
// ones as they are, others as escapes; bytes that are no UTF-8 one each.
std::vector<std::string> rendered(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const size_t n = ascii_text::utf8_sequence(s, i, c);
        char buffer[16];
        if (n == 0) {
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(s[i]));
            out.emplace_back(buffer);
            ++i;
            continue;
        }
        if (c == '\t') out.emplace_back("\\t");
        else if (c == '\n') out.emplace_back("\\n");
        else if (c == '\r') out.emplace_back("\\r");
        else if (escaped(c)) {
            std::snprintf(buffer, sizeof buffer, c < 0x100 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
            out.emplace_back(buffer);
        } else {
            out.emplace_back(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

// s as shown, cut to its first and last kCulpritShown / 2 characters as
// shown (escapes counted as they are written) when longer than
// kCulpritShown.
std::string cut(std::string_view s) {
    constexpr size_t kEnd = kCulpritShown / 2;
    // Of a long culprit (the rest of a large text) only its ends are
    // rendered: 4 bytes a code point at most, each shown in at least one.
    constexpr size_t kEndBytes = 4 * kEnd;
    std::vector<std::string> head_parts, tail_parts;
    if (s.size() > 2 * kEndBytes + 8) {
        size_t h = kEndBytes, t = s.size() - kEndBytes;
        while (h < s.size() && (static_cast<unsigned char>(s[h]) & 0xC0) == 0x80) ++h;
        while (t > h && (static_cast<unsigned char>(s[t]) & 0xC0) == 0x80) --t;
        head_parts = rendered(s.substr(0, h));
        tail_parts = rendered(s.substr(t));
    } else {
        head_parts = rendered(s);
        size_t width = 0;
        for (const std::string& p : head_parts) width += p.size();
        if (width <= kCulpritShown) {
            std::string out;
            for (const std::string& p : head_parts) out += p;
            return out;
        }
        tail_parts = head_parts;
    }
    std::string head, tail;
    for (size_t k = 0; k < head_parts.size() && head.size() + head_parts[k].size() <= kEnd; ++k)
        head += head_parts[k];
    size_t first = tail_parts.size(), used = 0;
    while (first > 0 && used + tail_parts[first - 1].size() <= kEnd) used += tail_parts[--first].size();
    for (size_t k = first; k < tail_parts.size(); ++k) tail += tail_parts[k];
    return head + "..." + tail;
}

}  // namespace

std::string shown(std::string_view s) { return "'" + cut(s) + "'"; }

void refuse(const char* format, std::string_view culprit, std::string_view place) {
    std::string sentence;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            sentence += shown(culprit);
            ++f;
        } else if (f[0] == '%' && f[1] == 'p') {
            sentence += cut(place);
            ++f;
        } else {
            sentence += *f;
        }
    }
    throw Refused{std::move(sentence)};
}

}  // namespace orb::reference_guard
