// Reads PROJ text as PROJ reads it, and writes its plain form.
//
// See proj_text.h.  The steps below follow
// pj_chomp, pj_shrink, pj_trim_argc and unquote_string of PROJ's
// src/internal.cpp and the "+title=" rule of PROJStringSyntaxParser in
// src/iso19111/io.cpp, in their order.
#include "projection/reference/proj_text.h"

#include "projection/reference/ascii_text.h"

#include <cctype>

namespace orb::proj_text {
namespace {

// A byte of the text and whether one or more '+' were dropped right before
// it (it starts a token, or it would had the blanks stayed).
struct Byte {
    char c;
    bool plus;
};

using ascii_text::equal_ci;

// pj_double_quote_string_param_if_needed.
std::string quoted_if_blank(std::string_view s) {
    if (s.find(' ') == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// io.cpp: "+title=several words +foo=bar" takes the bare words into the title.
std::string title_rule(std::string s) {
    if (s.compare(0, 7, "+title=") != 0 || s.size() <= 7 || s[7] == '"') return s;
    const size_t plus = s.find(" +", 1), space = s.find(' ');
    if (plus == std::string::npos || space == std::string::npos || space >= plus) return s;
    return "+title=" + quoted_if_blank(std::string_view(s).substr(7, plus - 7)) + s.substr(plus);
}

// pj_chomp: '#' ends the text; trailing blanks and ';' (all but the first
// byte) and leading ones go.
std::string_view chomp(std::string_view s) {
    const size_t hash = s.find('#');
    if (hash != std::string_view::npos) s = s.substr(0, hash);
    if (s.empty()) return s;
    size_t n = s.size();
    while (n - 1 > 0 && (blank(static_cast<unsigned char>(s[n - 1])) || s[n - 1] == ';')) --n;
    s = s.substr(0, n);
    size_t start = 0;
    while (start < s.size() && (s[start] == ';' || blank(static_cast<unsigned char>(s[start]))))
        ++start;
    return s.substr(start);
}

// pj_shrink after pj_chomp: runs of blanks and ';' become one blank (none at
// the start), a '+' at the start or after a blank goes, a quoted value
// after '=' is kept as it is; then '=' and ',' take in the blanks around
// them (inside quoted values too).
std::vector<Byte> shrink(std::string_view c) {
    std::vector<Byte> out;
    out.reserve(c.size());
    bool ws = false, in_string = false, plus = false;
    for (size_t j = 0; j < c.size(); ++j) {
        char cj = c[j];
        if (in_string) {
            if (cj == '"' && j + 1 < c.size() && c[j + 1] == '"') {
                out.push_back({cj, false});
                ++j;
            } else if (cj == '"') {
                in_string = false;
            }
            out.push_back({c[j], false});
            continue;
        }
        if ((!out.empty() && cj == '+' && ws) || (out.empty() && cj == '+')) {
            cj = ' ';
            plus = true;
        }
        if (cj == '"' && !out.empty() && out.back().c == '=') {
            in_string = true;
            ws = false;
            out.push_back({cj, false});
            plus = false;
            continue;
        }
        if (blank(static_cast<unsigned char>(cj)) || cj == ';') {
            if (!ws && !out.empty()) out.push_back({' ', false});
            ws = true;
            continue;
        }
        ws = false;
        out.push_back({cj, plus});
        plus = false;
    }
    // '=' and ',' greedy.
    size_t i = 0;
    for (size_t j = 0; j < out.size(); ++j) {
        const Byte b = out[j];
        if (i == 0) {
            out[i++] = b;
            continue;
        }
        if (b.c == '=' || b.c == ',') {
            if (out[i - 1].c == ' ') out[i - 1] = {b.c, false};
            else out[i++] = b;
            continue;
        }
        if (b.c == ' ' && (out[i - 1].c == '=' || out[i - 1].c == ',')) continue;
        out[i++] = b;
    }
    out.resize(i);
    return out;
}

// unquote_string: a token holding '="' and ending in '"' loses the quotes
// of the value that opens there, a doubled quote standing for one.
std::string unquoted(std::string t) {
    const size_t equal = t.find("=\"");
    if (equal == std::string::npos || equal < 1 || t.back() != '"') return t;
    size_t dst = equal + 1, src = dst + 1;
    for (; src < t.size(); ++dst, ++src) {
        if (t[src] == '"') {
            if (src + 1 < t.size() && t[src + 1] == '"') ++src;
            else break;
        }
        t[dst] = t[src];
    }
    t.resize(dst);
    return t;
}

}  // namespace

bool blank(unsigned char c) { return std::isspace(c) != 0; }

std::string chomped(std::string_view text) { return std::string(chomp(text)); }

std::vector<Token> read(std::string_view text, bool title) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    const std::string titled = title ? title_rule(std::string(text)) : std::string();
    const std::vector<Byte> a = shrink(chomp(title ? std::string_view(titled) : text));
    std::vector<Token> tokens;
    if (a.empty()) return tokens;
    // pj_trim_argc: split at the blanks outside a value quoted after '='.
    bool in_string = false;
    size_t first = 0;
    auto add = [&](size_t last) {
        std::string t;
        t.reserve(last - first);
        for (size_t k = first; k < last; ++k) t += a[k].c;
        Token token;
        token.plus = first < a.size() && a[first].plus;
        t = unquoted(std::move(t));
        const size_t equal = t.find('=');
        token.has_value = equal != std::string::npos;
        token.name = t.substr(0, equal);
        if (token.has_value) token.value = t.substr(equal + 1);
        tokens.push_back(std::move(token));
    };
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i].c;
        const char next = i + 1 < a.size() ? a[i + 1].c : '\0';
        if (in_string) {
            if (c == '"' && next == '"') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '=' && next == '"') {
            ++i;
            in_string = true;
        } else if (c == ' ') {
            add(i);
            first = i + 1;
        }
    }
    add(a.size());
    return tokens;
}

std::string write(const std::vector<Token>& tokens) {
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& k = tokens[i];
        if (i > 0) out += ' ';
        if (k.plus) out += '+';
        out += k.name;
        if (!k.has_value) continue;
        out += '=';
        out += k.value.empty() ? std::string("\"\"") : quoted_if_blank(k.value);
    }
    return out;
}

std::string write_words(const std::vector<Token>& tokens) {
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) out += ' ';
        out += tokens[i].name;
        if (tokens[i].has_value) out += '=' + tokens[i].value;
    }
    return out;
}

bool names_files(std::string_view name) {
    for (const char* file : {"init", "file", "model"})
        if (equal_ci(name, file)) return true;
    return names_grid_list(name);
}

bool names_grid_list(std::string_view name) {
    for (const char* grids : {"nadgrids", "geoidgrids", "grids", "xy_grids", "z_grids"})
        if (equal_ci(name, grids)) return true;
    return false;
}

bool names_init(std::string_view name) { return equal_ci(name, "init"); }

}  // namespace orb::proj_text
