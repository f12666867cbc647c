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

using reference_guard::Refused;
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
            if (n < 0) {
                failed_ = true;
                return false;
            }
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

    // Whether a read failed.
    bool failed() const { return failed_; }

    std::string content;

private:
    int fd_;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

bool on_kernel_file_system(unsigned long type) {
    for (unsigned long magic : kKernelFileSystems)
        if (type == magic) return true;
    return false;
}

void Memo::clear() {
    // Swapped with an empty one, so that a large call's memory goes too.
    if (!files_.empty()) std::unordered_map<Key, Judged, KeyHash>().swap(files_);
}

size_t Memo::KeyHash::operator()(const Key& k) const noexcept {
    size_t h = std::hash<uint64_t>()(k.inode);
    for (const uint64_t part : {k.device, k.size, static_cast<uint64_t>(k.seconds),
                                static_cast<uint64_t>(k.nanoseconds)})
        h = h * 1000003u ^ std::hash<uint64_t>()(part);
    return h;
}

namespace {

Memo::Key key_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_ctim.tv_sec),
            static_cast<int64_t>(st.st_ctim.tv_nsec)};
}

}  // namespace

Found judge(const std::string& path, std::string_view place, const std::vector<std::string>* sections,
            bool json, reference_guard::Places& places, Memo* memo) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Found::None;
    if (S_ISDIR(st.st_mode)) return Found::Directory;
    if (!S_ISREG(st.st_mode)) refuse(why::kNotRegular, path, place);
    const bool init = sections && !sections->empty();
    // A file the call judged already, unchanged since, for all that is
    // asked of it now: its judgement stands, refusal and all.
    auto judged_before = [&](const Memo::Judged& j) {
        if (j.refused) {
            if (j.path == path && j.place == place) throw Refused{j.sentence};
            return false;
        }
        if (json && !j.json) return false;
        if (init)
            for (const std::string& section : *sections)
                if (!j.sections.count(section)) return false;
        return true;
    };
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) == 0 && kernel(fs)) refuse(why::kSystemFile, path, place);

    const Descriptor fd(open_at_once(path));
    if (fd.get() < 0) return Found::None;
    // What was opened is judged, whatever the name led to at the look-up.
    if (::fstat(fd.get(), &st) != 0) return Found::None;
    if (S_ISDIR(st.st_mode)) return Found::Directory;
    if (!S_ISREG(st.st_mode)) refuse(why::kNotRegular, path, place);
    if (::fstatfs(fd.get(), &fs) == 0 && kernel(fs)) refuse(why::kSystemFile, path, place);

    // What the call judged of this very file: only the rest is judged now.
    // A refusal made for another path or place is made again, unkept.
    Memo::Judged* judged = nullptr;
    if (memo) {
        Memo::Judged& j = memo->files_[key_of(st)];
        if (judged_before(j)) return Found::File;
        if (!j.refused) judged = &j;
    }
    if (init && static_cast<unsigned long long>(st.st_size) > kLargestInit)
        refuse(why::kInitTooLarge, path, place);
    std::vector<std::string> unjudged;
    const std::vector<std::string>* wanted = sections;
    if (judged && init) {
        for (const std::string& section : *sections)
            if (!judged->sections.count(section)) unjudged.push_back(section);
        wanted = &unjudged;
    }
    const bool as_json = json && !(judged && judged->json);
    const bool as_init = init && !wanted->empty();
    Reading reading(fd.get());
    try {
        // PROJ's JSON readers take the size first and refuse a file larger
        // than they read; one that grows past it meanwhile is refused by them.
        if (as_json && static_cast<unsigned long long>(st.st_size) <= kLargestJson && reading.opens_as_json()) {
            if (!reading.reach(kLargestJson)) return Found::None;
            if (reading.content.size() <= kLargestJson) model_json::judge(reading.content, path, place, places);
        }
        if (as_init) {
            if (!reading.reach(kLargestInit)) return Found::None;
            if (reading.content.size() > kLargestInit) refuse(why::kInitTooLarge, path, place);
            places.init_sections(reading.content, *wanted);
        }
    } catch (const Refused& refused) {
        if (judged) {
            judged->refused = true;
            judged->sentence = refused.sentence;
            judged->path = path;
            judged->place = place;
        }
        throw;
    }
    if (judged) {
        // A read that failed tells nothing of the file: it is judged again.
        if (as_json && !reading.failed()) judged->json = true;
        if (as_init) judged->sections.insert(wanted->begin(), wanted->end());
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
