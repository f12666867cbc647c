// Reads PROJ text as PROJ reads it, and writes its plain form.
//
// PROJ reads a PROJ string with one tokeniser (pj_shrink, pj_trim_argc and
// pj_trim_argv of src/internal.cpp, behind proj_create and io.cpp's
// PROJStringParser alike): '#' ends the text, leading and trailing blanks
// and ';' go, ';' is a blank, a '+' at the start or after a blank is
// dropped, '=' and ',' take in the blanks around them, a value that opens
// with a quote right after '=' runs to the closing quote (a doubled quote
// standing for one), and the text is split at the blanks left.  io.cpp
// first quotes the bare words after a leading "+title=".  `read` is that
// tokeniser, byte for byte: it works on the UTF-8 bytes PROJ is handed and
// asks the C library's isspace, as PROJ does, in the process's locale.
//
// `write` gives the plain form of the tokens: one blank between tokens,
// each with its '+' when the text had one before it, its name, and '=' and
// its value when it has one, quoted (with doubled quotes) only when the
// value holds a blank.  Read again, the plain form gives the same tokens,
// and, with values free of blanks, ';', '#' and control characters, so does
// every later reading when PROJ writes a value into a new PROJ string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orb::proj_text {

struct Token {
    std::string name;   // before the first '='
    std::string value;  // after it, unquoted
    bool has_value = false;
    bool plus = false;  // a '+' stood right before the token in the text
    bool operator==(const Token& o) const {
        return name == o.name && value == o.value && has_value == o.has_value && plus == o.plus;
    }
};

// The tokens PROJ reads in `text` (up to its first NUL, as a C string).
// With `title_rule`, io.cpp's quoting of the bare words after a leading
// "+title=" applies first (PROJ strings and the PROJ text of remarks,
// extensions and "PROJ-based operation method: ", which io.cpp reads).
std::vector<Token> read(std::string_view text, bool title_rule);

// The plain form of the tokens.
std::string write(const std::vector<Token>& tokens);

// The form of a method name "PROJ step k=v ...": tokens without '+',
// separated by one blank, which PROJ splits at each blank.
std::string write_words(const std::vector<Token>& tokens);

// pj_chomp: the text up to a '#', without the blanks and ';' around it.
std::string chomped(std::string_view text);

// PROJ's blank: the C library's isspace of a byte in the current locale.
bool blank(unsigned char c);

// Whether PROJ opens the value of the parameter `name` as a file (an init
// file "file:section", a list of grids "@a,b", a model or a TIN file),
// matched in any letter case as io.cpp matches parameter names.
bool names_files(std::string_view name);
// Whether the files of `name` come as a list split at ','.
bool names_grid_list(std::string_view name);
// Whether `name` is init, whose value is "file:section".
bool names_init(std::string_view name);

}  // namespace orb::proj_text
