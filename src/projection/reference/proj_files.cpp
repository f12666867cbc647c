// Judges a file PROJ is about to open, from a descriptor opened without blocking, with the C library alone.
#include "projection/reference/proj_files.h"

#include "projection/reference/model_json.h"
#include "projection/reference/reference_places.h"
#include "projection/reference/reference_refusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace orb::proj_files {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

// The kernel's own file systems, by the f_type statfs gives: their files
// are the kernel's state, not data, and may block their reader whatever
// their type says (/proc/kmsg reads as a regular file and blocks once the
// kernel log is drained).  What blocks elsewhere, under /dev too, is a
// device, a FIFO or a socket, refused by its type.
constexpr unsigned long kKernelFileSystems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x6165676C,  // pstore
    0xde5e81e4,  // efivarfs
    0x65735543,  // fusectl
    0x42494e4d,  // binfmt_misc
    0xf97cff8c,  // selinuxfs
    0x43415d53,  // smackfs
    0x6e736673,  // nsfs
};

// What is read at a time, and the UTF-8 byte order mark PROJ's JSON reader
// passes over.
constexpr size_t kChunk = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool kernel(const struct statfs& fs) { return on_kernel_file_system(static_cast<unsigned long>(fs.f_type)); }

// The descriptor of an open file, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

int open_at_once(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The bytes of an open file, read as far as a judgement needs them.
class Reading {
public:
    explicit Reading(int fd) : fd_(fd) {}

    // Reads on until `content` holds more than `size` bytes or the file
    // ends; false when a read fails (PROJ then reads nothing either).
    bool reach(size_t size) {
        while (!ended_ && content.size() <= size) {
            const size_t had = content.size();
            const size_t want = std::min(kChunk, size + 1 - had);
            content.resize(had + want);
            const ssize_t n = ::read(fd_, &content[had], want);
            const int error = errno;
            content.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
            if (n < 0 && error == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) ended_ = true;
        }
        return true;
    }

    // Whether the file opens as JSON would, after a byte order mark and
    // JSON blanks, with '{', reading no further than kLargestJson bytes.
    bool opens_as_json() {
        size_t at = 0;
        for (;;) {
            if (!reach(std::max(at, kByteOrderMark.size()))) return false;
            if (at == 0 && content.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
                at = kByteOrderMark.size();
            while (at < content.size() && (content[at] == ' ' || content[at] == '\t' ||
                                           content[at] == '\n' || content[at] == '\r'))
                ++at;
            if (at < content.size()) return content[at] == '{';
            if (ended_ || at > kLargestJson) return false;
            if (!reach(at + kChunk)) return false;
        }
    }

    std::string content;

private:
    int fd_;
    bool ended_ = false;
};

}  // namespace

bool on_kernel_file_system(unsigned long type) {
    for (unsigned long magic : kKernelFileSystems)
        if (type == magic) return true;
    return false;
}

Found judge(const std::string& path, std::string_view place, const std::vector<std::string>* sections,
            bool json, reference_guard::Places& places) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Found::None;
    if (S_ISDIR(st.st_mode)) return Found::Directory;
    if (!S_ISREG(st.st_mode)) refuse(why::kNotRegular, path, place);
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) == 0 && kernel(fs)) refuse(why::kSystemFile, path, place);

    const Descriptor fd(open_at_once(path));
    if (fd.get() < 0) return Found::None;
    // What was opened is judged, whatever the name led to at the look-up.
    if (::fstat(fd.get(), &st) != 0) return Found::None;
    if (S_ISDIR(st.st_mode)) return Found::Directory;
    if (!S_ISREG(st.st_mode)) refuse(why::kNotRegular, path, place);
    if (::fstatfs(fd.get(), &fs) == 0 && kernel(fs)) refuse(why::kSystemFile, path, place);

    const bool init = sections && !sections->empty();
    if (init && static_cast<unsigned long long>(st.st_size) > kLargestInit)
        refuse(why::kInitTooLarge, path, place);
    Reading reading(fd.get());
    // PROJ's JSON readers take the size first and refuse a file larger
    // than they read; one that grows past it meanwhile is refused by them.
    if (json && static_cast<unsigned long long>(st.st_size) <= kLargestJson && reading.opens_as_json()) {
        if (!reading.reach(kLargestJson)) return Found::None;
        if (reading.content.size() <= kLargestJson) model_json::judge(reading.content, path, place, places);
    }
    if (init) {
        if (!reading.reach(kLargestInit)) return Found::None;
        if (reading.content.size() > kLargestInit) refuse(why::kInitTooLarge, path, place);
        places.init_sections(reading.content, *sections);
    }
    return Found::File;
}

bool opened_path(std::string_view name, std::string& path) {
    if (!name.empty() && name[0] == '~' && (name.size() == 1 || name[1] == '/')) {
        const char* home = std::getenv("HOME");
        if (!home) return false;
        path = std::string(home) + "/";
        path += name;
        return true;
    }
    path.assign(name);
    return true;
}

bool bypasses_finder(std::string_view name) {
    // A C string's terminator counts as a separator in PROJ's tests.
    auto at = [&](size_t i) { return i < name.size() ? name[i] : '\0'; };
    auto separator = [&](size_t i) { return at(i) == '/' || at(i) == '\0'; };
    if (at(0) == '~' && separator(1)) return true;
    if (separator(0)) return true;
    if (at(0) == '.' && separator(1)) return true;
    if (at(0) == '.' && at(1) == '.' && separator(2)) return true;
    if (at(1) == ':' && separator(2)) return true;
    return name.compare(0, 7, "http://") == 0 || name.compare(0, 8, "https://") == 0;
}

}  // namespace orb::proj_files
