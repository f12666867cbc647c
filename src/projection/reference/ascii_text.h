// Compares UTF-8 bytes as GDAL and PROJ compare their texts.
//
// ASCII letters in either case (their STARTS_WITH_CI, EQUAL, ci_equal and
// ci_find), other bytes as they are.
#pragma once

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

}  // namespace orb::ascii_text
