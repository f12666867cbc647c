// Refusals of the reference guard (see reference_refusal.h).
#include "projection/reference_refusal.h"

#include <cstdio>
#include <vector>

namespace orb::reference_guard {
namespace {

// The length of the UTF-8 sequence starting with byte b at s[i], and its code
// point; 0 when the bytes there are no UTF-8.
size_t decode(std::string_view s, size_t i, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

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

// One code point of s at i, as a message shows it; i moves past it.
void show_one(std::string_view s, size_t& i, std::string& out) {
    char32_t c = 0;
    const size_t n = decode(s, i, c);
    char buffer[16];
    if (n == 0) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(s[i]));
        out += buffer;
        ++i;
        return;
    }
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x100 && escaped(c)) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
        out += buffer;
    } else if (escaped(c)) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
        out += buffer;
    } else {
        out.append(s.substr(i, n));
    }
    i += n;
}

// The index of each code point's first byte (bytes that are no UTF-8 count
// one each).
std::vector<size_t> starts_of(std::string_view s) {
    std::vector<size_t> at;
    for (size_t i = 0; i < s.size();) {
        at.push_back(i);
        char32_t c;
        const size_t n = decode(s, i, c);
        i += n ? n : 1;
    }
    return at;
}

}  // namespace

std::string shown(std::string_view s) {
    const std::vector<size_t> at = starts_of(s);
    std::string out = "'";
    if (at.size() <= kCulpritShown) {
        for (size_t i = 0; i < s.size();) show_one(s, i, out);
    } else {
        // Both ends: where a text starts and, for a path, its file name.
        constexpr size_t kEnd = kCulpritShown / 2;
        for (size_t i = 0; i < at[kEnd];) show_one(s, i, out);
        out += "...";
        for (size_t i = at[at.size() - kEnd]; i < s.size();) show_one(s, i, out);
    }
    out += "'";
    return out;
}

void refuse(const char* format, std::string_view culprit, std::string_view place) {
    std::string sentence;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            sentence += shown(culprit);
            ++f;
        } else if (f[0] == '%' && f[1] == 'p') {
            sentence.append(place);
            ++f;
        } else {
            sentence += *f;
        }
    }
    throw Refused{std::move(sentence)};
}

}  // namespace orb::reference_guard
