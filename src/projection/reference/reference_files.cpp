// Reads the reference files a text names.
#include "projection/reference/reference_files.h"

#include "frame/ref.h"
#include "projection/reference/proj_files.h"
#include "projection/reference/reference_refusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>


namespace orb::reference_files {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

bool kernel_file_system(const struct statfs& fs) {
    return proj_files::on_kernel_file_system(static_cast<unsigned long>(fs.f_type));
}

// The interpreter's os module as the module table holds it now, and the few
// of its functions the checks call.
class Os {
public:
    Os() : os_(Ref::steal(PyImport_ImportModule("os"))) {}

    // os.stat(path): false when it raises OSError (no such file, no access).
    bool stat(std::string_view path, unsigned long& mode) const {
        Ref st = call_or_null(getattr(os_, ORB_STR("stat")), {bytes(path)});
        if (!st) return false;
        mode = unsigned_of(getattr(st, ORB_STR("st_mode")));
        return true;
    }

    // os.lstat(path) raises FileNotFoundError: the name is no entry at all,
    // not even a dangling link.
    bool absent(std::string_view path) const {
        Ref st = Ref::steal_or_null(PyObject_CallOneArg(getattr(os_, ORB_STR("lstat")).get(), bytes(path).get()));
        if (st) return false;
        if (!PyErr_ExceptionMatches(PyExc_OSError)) throw PyError{};
        const bool missing = PyErr_ExceptionMatches(PyExc_FileNotFoundError);
        PyErr_Clear();
        return missing;
    }

    // os.open(path, flags), or -1 when it raises OSError.
    long open(std::string_view path, int flags) const {
        Ref fd = call_or_null(getattr(os_, ORB_STR("open")), {bytes(path), integer(flags)});
        if (!fd) return -1;
        const long n = PyLong_AsLong(fd);
        check_error();
        return n;
    }

    // os.fstat(fd): st_mode and st_size.
    void fstat(long fd, unsigned long& mode, unsigned long long& size) const {
        Ref st = orb::call(getattr(os_, ORB_STR("fstat")), {integer(fd).get()});
        mode = unsigned_of(getattr(st, ORB_STR("st_mode")));
        Ref n = getattr(st, ORB_STR("st_size"));
        size = PyLong_AsUnsignedLongLong(n);
        check_error();
    }

    // os.read(fd, n), or null when it raises OSError.
    Ref read(long fd, size_t n) const {
        return call_or_null(getattr(os_, ORB_STR("read")),
                            {integer(fd), integer(static_cast<long long>(n))});
    }

    // os.close(fd), whatever is pending; the pending exception stays.
    void close(long fd) const noexcept {
        PyObject *type, *value, *trace;
        PyErr_Fetch(&type, &value, &trace);
        Ref held_type = Ref::steal_or_null(type), held_value = Ref::steal_or_null(value),
            held_trace = Ref::steal_or_null(trace);
        {
            const Ref closer = Ref::steal_or_null(PyObject_GetAttrString(os_.get(), "close"));
            const Ref number = Ref::steal_or_null(PyLong_FromLong(fd));
            if (closer && number) Ref::steal_or_null(PyObject_CallOneArg(closer.get(), number.get()));
            PyErr_Clear();
        }
        PyErr_Restore(held_type.release(), held_value.release(), held_trace.release());
    }

private:
    // f(*args), or null when it raises OSError, which is cleared.
    static Ref call_or_null(const Ref& f, std::initializer_list<Ref> refs) {
        PyObject* args[2];
        size_t n = 0;
        for (const Ref& r : refs) args[n++] = r.get();
        Ref r = Ref::steal_or_null(PyObject_Vectorcall(f.get(), args, n, nullptr));
        if (!r) {
            if (!PyErr_ExceptionMatches(PyExc_OSError)) throw PyError{};
            PyErr_Clear();
        }
        return r;
    }
    static unsigned long unsigned_of(const Ref& n) {
        const unsigned long v = PyLong_AsUnsignedLong(n);
        check_error();
        return v;
    }
    static Ref bytes(std::string_view s) {
        return Ref::steal(PyBytes_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
    }

    Ref os_;
};

// statfs or fstatfs, with the interpreter's lock let go meanwhile; false
// when the call fails.
bool file_system_of(const std::string& path, struct statfs& fs) {
    int r;
    Py_BEGIN_ALLOW_THREADS
    r = statfs(path.c_str(), &fs);
    Py_END_ALLOW_THREADS
    return r == 0;
}
bool file_system_of(int fd, struct statfs& fs) {
    int r;
    Py_BEGIN_ALLOW_THREADS
    r = fstatfs(fd, &fs);
    Py_END_ALLOW_THREADS
    return r == 0;
}

// The descriptor of an open file, closed through os.close when it goes.
struct Descriptor {
    const Os& os;
    long fd;
    ~Descriptor() { os.close(fd); }
};

// Reads the regular file `path` into `content` from a descriptor, as
// read_reference says; `largest` is the most read (the sentence for a larger
// file is `too_large`), `place` names the file in messages.
bool read_file(std::string_view path, size_t largest, const char* too_large, std::string_view place,
               std::string& content) {
    const Os os;
    unsigned long mode = 0;
    if (!os.stat(path, mode)) return false;
    if (!S_ISREG(mode)) refuse(why::kNotRegular, path, place);
    const std::string name(path);
    struct statfs fs;
    if (file_system_of(name, fs) && kernel_file_system(fs)) refuse(why::kSystemFile, path, place);

    const long fd = os.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const Descriptor held{os, fd};
    unsigned long long size = 0;
    os.fstat(fd, mode, size);
    // What was opened is judged, whatever the name led to at the look-up.
    if (!S_ISREG(mode)) refuse(why::kNotRegular, path, place);
    if (file_system_of(static_cast<int>(fd), fs) && kernel_file_system(fs)) refuse(why::kSystemFile, path, place);
    if (size > largest) refuse(too_large, path, place);

    content.clear();
    for (;;) {
        Ref chunk = os.read(fd, largest + 1 - content.size());
        if (!chunk) return false;  // an error reading: GDAL and PROJ read nothing either
        if (!PyBytes_Check(chunk.get())) raise(PyExc_TypeError, "os.read returned no bytes");
        const Py_ssize_t n = PyBytes_GET_SIZE(chunk.get());
        if (n == 0) break;
        content.append(PyBytes_AS_STRING(chunk.get()), static_cast<size_t>(n));
        // The file grew since fstat.
        if (content.size() > largest) refuse(too_large, path, place);
    }
    return true;
}

}  // namespace

bool read_reference(std::string_view path, std::string& content) {
    return read_file(path, kLargest, why::kTooLarge, "the reference file", content);
}

bool names_nothing(std::string_view name) { return Os().absent(name); }

}  // namespace orb::reference_files
