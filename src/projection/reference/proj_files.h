// Judges a file PROJ is about to open, from a descriptor opened without blocking, with the C library alone.
//
// The file finder (proj_finder.h) runs inside PROJ, called from GDAL on any
// thread, where the interpreter may not be reached; the guard judges the
// files PROJ opens by a path of their own (an absolute path, "./", "../",
// "~/") the same way, so both share this code.  A path is looked up with
// stat first, so that a device, a FIFO or a socket is refused without being
// opened; then opened with O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
// which returns at once whatever the name has become meanwhile; then the
// descriptor's own type (fstat: a regular file) and file system (fstatfs:
// none of the kernel's own, such as /proc and /sys) are judged.  What PROJ
// would read of the file as text is read from that descriptor and judged:
// any file that, after a byte order mark and JSON blanks, opens with '{'
// may be a deformation model or a triangulation, whose JSON PROJ reads
// whole (model_json.h); a file PROJ is to read as an init file has the
// sections PROJ is to read of it judged as PROJ text (reference_places.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orb::reference_guard {
class Places;
}

namespace orb::proj_files {

// The most PROJ reads of a JSON file (its deformation model and
// triangulation readers refuse a larger one unread), and the most that is
// read of an init file (a larger one is refused).
constexpr size_t kLargestJson = 10 << 20;
constexpr size_t kLargestInit = 1 << 20;

enum class Found {
    None,       // nothing PROJ could open by that path: absent, out of reach
    Directory,  // a directory, which PROJ opens and fails to read
    File,       // a regular file, judged
};

// Judges the file at `path` as PROJ would open and read it.  `sections`, when
// not null, are the sections PROJ is to read of it as an init file (none:
// PROJ only asks whether it is there); with `json`, a file that opens as
// JSON is judged as a model file; `place` names the file in messages;
// `places` judges what the file's text names.  Throws Refused for a file
// that is not a regular one or lies on a kernel file system, an init file
// larger than kLargestInit, and what the text refuses.
Found judge(const std::string& path, std::string_view place, const std::vector<std::string>* sections,
            bool json, reference_guard::Places& places);

// Whether a file system type (statfs's f_type) is one of the kernel's own,
// whose files are its state (/proc, /sys and the like).
bool on_kernel_file_system(unsigned long type);

// The path PROJ opens for a name it does not look up in its folders
// (bypasses_finder): the name itself, or under $HOME for "~/..." and "~"
// (PROJ puts $HOME and a '/' before the whole name, tilde and all); false
// when $HOME is not set, where PROJ opens nothing.
bool opened_path(std::string_view name, std::string& path);

// Whether PROJ opens the file `name` without asking a finder: "~/" and "~",
// a name starting with '/', "./", "../", ".", "..", "X:/" or "X:", the empty
// name (pj_open_lib_internal's tests, a C string's end counting as a
// separator), and "http://" or "https://", which PROJ fetches.
bool bypasses_finder(std::string_view name);

}  // namespace orb::proj_files
