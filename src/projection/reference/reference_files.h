// Reads the reference files a text names.
//
// The reference file GDAL would read is read by the guard itself.  (The
// grid, init and model files PROJ opens are judged by proj_files.h.)
//
// A reference file is judged on the descriptor the guard reads it from:
// os.stat of the name first, so that a device, a FIFO or a socket is refused
// without being opened at all; then os.open with O_RDONLY | O_NONBLOCK |
// O_NOCTTY | O_CLOEXEC, which returns at once whatever the name has become
// meanwhile; then the descriptor's own type (os.fstat: a regular file) and
// file system (fstatfs: none of the kernel's own, such as /proc and /sys)
// and size; then os.read.  So no swap of names between the look-up and the
// reading can make the read block, and GDAL is handed what was read, never
// the name.  Files are looked up through the interpreter's os module as it
// stands when a check runs (a host's own os is obeyed); the file system
// type, which os does not tell, comes from the C library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orb::reference_files {

// The most GDAL reads of a reference file: a buffer of 100,000 bytes less
// its NUL, and it refuses a file that fills it (99,999 bytes or more).
constexpr size_t kLargest = 99998;

// Reads the reference file `path` (the bytes GDAL hands the kernel) into
// `content`; false when no file of that name can be opened (it does not
// exist, cannot be reached or read), where GDAL fails too.  Refuses a file
// that is not a regular one, one on the kernel's own file systems, and one
// larger than kLargest bytes, unread.
bool read_reference(std::string_view path, std::string& content);

// True when `name` (relative to the working directory unless absolute)
// names no entry at all: os.lstat raises FileNotFoundError.
bool names_nothing(std::string_view name);

}  // namespace orb::reference_files
