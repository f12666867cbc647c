// Compares UTF-8 bytes as GDAL and PROJ compare their texts.
//
// ASCII letters in either case (their STARTS_WITH_CI, EQUAL, ci_equal and
// ci_find), other bytes as they are; and reads one UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace orb::ascii_text {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool starts_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

inline bool equal_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() && starts_ci(a, b);
}

inline bool holds(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

inline bool holds_ci(std::string_view s, std::string_view part) {
    for (size_t i = 0; i + part.size() <= s.size(); ++i)
        if (starts_ci(s.substr(i), part)) return true;
    return false;
}

inline bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence at s[i] (RFC 3629: no overlong
// form, no surrogate, at most U+10FFFF), with its code point in c; 0 when
// the bytes there are no UTF-8.
inline size_t utf8_sequence(std::string_view s, size_t i, char32_t& c) {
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

}  // namespace orb::ascii_text
