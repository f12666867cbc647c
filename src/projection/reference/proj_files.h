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

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// What one call has judged of the files it read, by what identifies a file
// while it stays the same (device, inode, size and change time; a file
// written or renamed over takes a new change time or inode): a file PROJ
// looks up again is read again only for sections not judged yet, and a
// refusal of its content is made again as it was made the first time.
class Memo {
public:
    void clear();

    struct Key {
        uint64_t device, inode, size;
        int64_t seconds, nanoseconds;
        bool operator==(const Key& o) const {
            return device == o.device && inode == o.inode && size == o.size && seconds == o.seconds &&
                   nanoseconds == o.nanoseconds;
        }
    };

private:
    friend Found judge(const std::string&, std::string_view, const std::vector<std::string>*, bool,
                       reference_guard::Places&, Memo*);

    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct Judged {
        bool json = false;                          // judged as JSON, or found not to open as JSON
        std::unordered_set<std::string> sections;   // init sections judged
        // The refusal of its content, and the path and place it was made for.
        bool refused = false;
        std::string sentence, path, place;
    };
    std::unordered_map<Key, Judged, KeyHash> files_;
};

// Judges the file at `path` as PROJ would open and read it.  `sections`, when
// not null, are the sections PROJ is to read of it as an init file (none:
// PROJ only asks whether it is there); with `json`, a file that opens as
// JSON is judged as a model file; `place` names the file in messages;
// `places` judges what the file's text names; `memo`, when not null, keeps
// what was judged for the rest of the call.  Throws Refused for a file that
// is not a regular one or lies on a kernel file system, an init file larger
// than kLargestInit, and what the text refuses.
Found judge(const std::string& path, std::string_view place, const std::vector<std::string>* sections,
            bool json, reference_guard::Places& places, Memo* memo = nullptr);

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
