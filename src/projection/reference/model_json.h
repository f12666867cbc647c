// Reads a file PROJ may read as JSON (a deformation model or a triangulation) and judges the grids it names.
//
// PROJ's deformation model reader (+proj=defmodel +model=) and its
// triangulation reader (+proj=tinshift +file=) read a file whole with a
// strict JSON reader (RFC 8259: no comments, nothing after the value but
// blanks, strings of well-formed UTF-8; a leading byte order mark passed
// over) and take a model's grids from the "filename" of each component's
// spatial model, which PROJ then opens: a URL from the host it names once
// networking is on, a path of its own directly, a bare name through its
// finder.  So every "filename" string of the file, at any depth, is handed
// to Places::model_grid once the whole file has read as JSON.  A file that
// does not read as such JSON, or nests deeper than kDeepest, is refused:
// PROJ would read nothing of it, and no reading here may take in less than
// PROJ's does.
#pragma once

#include <string_view>

namespace orb::reference_guard {
class Places;
}

namespace orb::model_json {

constexpr size_t kDeepest = 512;

// Judges `text`, the content of the file `path`; `place` names the file in
// messages.  Throws Refused.
void judge(std::string_view text, std::string_view path, std::string_view place,
           reference_guard::Places& places);

}  // namespace orb::model_json
