// The file finder the module sets on PROJ's default context: every file PROJ looks up by name is judged where PROJ finds it.
#include "projection/reference/proj_finder.h"

#include "frame/ref.h"
#include "projection/reference/proj_files.h"
#include "projection/reference/proj_lookups.h"
#include "projection/reference/reference_places.h"
#include "projection/reference/reference_refusal.h"

#include <proj.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace orb::proj_finder {
namespace {

using reference_guard::Refused;

// The folders PROJ looks in for a bare name, in its order, and whether it
// tries the name in the working directory last.
struct Folders {
    std::vector<std::string> paths;
    bool working_directory = false;
};

// Swapped whole by refresh_folders, read by the finder on any thread.
std::shared_ptr<const Folders> g_folders;

std::shared_ptr<const Folders> folders() { return std::atomic_load(&g_folders); }

// A database PROJ reads the other names of grids from: its path and what
// identifies its file (all zero when there is none), so that a database
// written meanwhile is read again.
struct Database {
    std::string path;
    bool auxiliary = false;
    bool present = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, modified_ns = 0, changed = 0, changed_ns = 0;

    bool operator==(const Database& o) const {
        return path == o.path && auxiliary == o.auxiliary && present == o.present && device == o.device &&
               inode == o.inode && size == o.size && modified == o.modified && modified_ns == o.modified_ns &&
               changed == o.changed && changed_ns == o.changed_ns;
    }
};
using Databases = std::vector<Database>;

// The databases PROJ reads now, read again with the folders
// (refresh_folders), with the interpreter.
std::shared_ptr<const Databases> g_databases;
// The databases whose other names could not be read, until they change.
std::shared_ptr<const Databases> g_unreadable;

// The other names of grids, both ways, read from the databases `from`;
// swapped whole when they change, read by the finder on any thread.
using Alternatives = std::unordered_map<std::string, std::vector<std::string>>;
struct Table {
    std::shared_ptr<const Databases> from;
    Alternatives names;
};
std::shared_ptr<const Table> g_table;

// A name PROJ's settings are read from: PROJ's own folders alone answer it.
constexpr std::string_view kSettings = "proj.ini";

// The paths of a list PROJ separates with ':', as GDAL reports them (empty
// ones left out).
std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> out;
    size_t first = 0;
    for (;;) {
        const size_t colon = list.find(':', first);
        const std::string_view part = list.substr(first, colon == std::string_view::npos ? colon : colon - first);
        if (!part.empty()) out.emplace_back(part);
        if (colon == std::string_view::npos) return out;
        first = colon + 1;
    }
}

// A path of PROJ_DATA as PROJ opens it: one pair of quotes around it goes.
std::string unquoted(const std::string& path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
    return path;
}

// PROJ_DATA, or PROJ_LIB when PROJ_DATA is not set, as PROJ reads them
// (FileManager::getProjDataEnvVar): set when not empty.
bool data_variable_set() {
    const char* value = std::getenv("PROJ_DATA");
    if (!value) value = std::getenv("PROJ_LIB");
    return value && *value;
}

// PROJ's own folders as proj_info reports them (its user-writable folder,
// then PROJ_DATA, or else its data folders), as GDAL reports them too when
// the host set no search paths of its own; and as PROJ opens them.
std::vector<std::string> reported_own_folders() {
    const PJ_INFO info = proj_info();
    return info.searchpath ? split(info.searchpath) : std::vector<std::string>();
}

Folders own_folders(const std::vector<std::string>& reported) {
    Folders f;
    for (const std::string& path : reported) f.paths.push_back(unquoted(path));
    f.working_directory = !data_variable_set();
    return f;
}

// GDAL's search paths: what osr.GetPROJSearchPaths of the module global osr
// returns; null when that osr has no such function (a host's own).
Ref gdal_search_paths() {
    Ref get = Ref::steal_or_null(PyObject_GetAttrString(global(ORB_STR("osr")).get(), "GetPROJSearchPaths"));
    if (!get) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
        PyErr_Clear();
        return Ref();
    }
    return call(get, {});
}

// The texts of a list of texts; false when it is none.
bool texts_of(PyObject* list, std::vector<std::string>& out) {
    if (!PyList_CheckExact(list)) return false;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(list, i));
        if (!PyUnicode_Check(item.get())) return false;
        out.push_back(utf8(item));
    }
    return true;
}

// The paths PROJ tries for `name`, in its order.
std::vector<std::string> candidates(std::string_view name, const Folders& f) {
    std::vector<std::string> out;
    for (const std::string& folder : f.paths) out.push_back(folder + "/" + std::string(name));
    if (f.working_directory && name != kSettings) out.emplace_back(name);
    return out;
}

// The path PROJ is to open for `name`: the first file PROJ's own search
// would open, judged; "" (which opens nothing) when there is none or it is
// refused.
std::string search(std::string_view name) {
    const std::shared_ptr<const Folders> f = folders();
    if (!f) return std::string();
    const proj_lookups::Recorded recorded = proj_lookups::recorded_init(name);
    const std::string parameter = recorded.parameter.empty() ? proj_lookups::reading() : recorded.parameter;
    reference_guard::Places places(parameter, false);
    const std::string place = "PROJ's look-up of " + std::string(name);
    proj_files::Memo& judged = proj_lookups::judged_files();
    for (const std::string& path : candidates(name, *f)) {
        switch (proj_files::judge(path, place, recorded.init ? &recorded.sections : nullptr, true, places,
                                  &judged)) {
            case proj_files::Found::None: continue;
            case proj_files::Found::Directory: return std::string();
            case proj_files::Found::File: return path;
        }
    }
    return std::string();
}

// The finder: PROJ's look-up of `name` on the context `ctx`.
const char* find(PJ_CONTEXT*, const char* name, void*) noexcept {
    if (!proj_lookups::watching() || !name) return nullptr;
    // PROJ opens the path before it asks the finder again on this thread.
    thread_local std::string found;
    try {
        found = search(name);
    } catch (const Refused& refused) {
        found.clear();
        try {
            proj_lookups::note_refusal(name, refused.sentence);
        } catch (...) {
        }
    } catch (...) {
        // Out of memory, most likely: nothing is opened, and the note is
        // kept if it can be.
        found.clear();
        try {
            proj_lookups::note_refusal(name, reference_guard::why::kUnjudged);
        } catch (...) {
        }
    }
    return found.c_str();
}

}  // namespace

void install() {
    std::atomic_store(&g_folders, std::make_shared<const Folders>(own_folders(reported_own_folders())));
    proj_context_set_file_finder(nullptr, find, nullptr);
}

namespace {

void refresh_search_paths() {
    // What GDAL reported the last time, kept for the life of the process:
    // the same report leaves the folders as they are (the common case, read
    // at every instance, at the cost of one comparison).
    static Ref* const last_report = new Ref();
    Ref report = gdal_search_paths();
    if (report && *last_report) {
        const int same = PyObject_RichCompareBool(report.get(), last_report->get(), Py_EQ);
        if (same < 0) throw PyError{};
        if (same) return;
    }
    std::vector<std::string> gdal;
    const bool reported = report && texts_of(report.get(), gdal) && !gdal.empty();
    const std::vector<std::string> own = reported_own_folders();
    auto fresh = std::make_shared<Folders>();
    if (reported && gdal != own) {
        // The host's search paths, which PROJ searches alone, as they are.
        fresh->paths = std::move(gdal);
    } else {
        *fresh = own_folders(own);
    }
    std::atomic_store(&g_folders, std::shared_ptr<const Folders>(std::move(fresh)));
    *last_report = std::move(report);
}

Database database(std::string path, bool auxiliary) {
    Database d;
    d.path = std::move(path);
    d.auxiliary = auxiliary;
    struct stat st;
    if (::stat(d.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return d;
    d.present = true;
    d.device = static_cast<uint64_t>(st.st_dev);
    d.inode = static_cast<uint64_t>(st.st_ino);
    d.size = static_cast<uint64_t>(st.st_size);
    d.modified = st.st_mtim.tv_sec;
    d.modified_ns = st.st_mtim.tv_nsec;
    d.changed = st.st_ctim.tv_sec;
    d.changed_ns = st.st_ctim.tv_nsec;
    return d;
}

// The database PROJ's default context opens, found once.
const std::string& default_database() {
    static const std::string* const path = [] {
        auto* p = new std::string();
        if (PJ_CONTEXT* ctx = proj_context_create()) {
            if (const char* found = proj_context_get_database_path(ctx)) *p = found;
            proj_context_destroy(ctx);
        }
        return p;
    }();
    return *path;
}

// GDAL's auxiliary databases: what osr.GetPROJAuxDbPaths of the module
// global osr returns (None when the host set none); none when that osr has
// no such function.
std::vector<std::string> gdal_auxiliary_databases() {
    std::vector<std::string> paths;
    Ref get = Ref::steal_or_null(PyObject_GetAttrString(global(ORB_STR("osr")).get(), "GetPROJAuxDbPaths"));
    if (!get) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
        PyErr_Clear();
        return paths;
    }
    Ref report = call(get, {});
    if (!texts_of(report.get(), paths)) paths.clear();
    return paths;
}

// The databases PROJ reads now, in its order: its main database (proj.db,
// where PROJ's search finds it in the folders; load_alternatives adds the
// one PROJ's default context opens, when it differs), then the auxiliary ones: the host's,
// set through osr.SetPROJAuxDbPaths, which GDAL hands to PROJ, or, when
// there are none, those of PROJ_AUX_DB (separated by ':'), which PROJ reads
// when it opens its database (DatabaseContext::create).  PROJ attaches them
// all and reads grid_alternatives through a view of all of them.
Databases databases_now(const Folders& f) {
    Databases out;
    auto add = [&](std::string path, bool auxiliary) {
        if (path.empty()) return;
        for (const Database& known : out)
            if (known.path == path) return;
        out.push_back(database(std::move(path), auxiliary));
    };
    for (const std::string& path : candidates("proj.db", f)) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            add(path, false);
            break;
        }
    }
    std::vector<std::string> auxiliary = gdal_auxiliary_databases();
    if (auxiliary.empty()) {
        const char* variable = std::getenv("PROJ_AUX_DB");
        if (variable) auxiliary = split(variable);
    }
    for (std::string& path : auxiliary) add(std::move(path), true);
    return out;
}

void refresh_databases() {
    const std::shared_ptr<const Folders> f = folders();
    if (!f) return;
    Databases now = databases_now(*f);
    const std::shared_ptr<const Databases> known = std::atomic_load(&g_databases);
    if (known && *known == now) return;
    std::atomic_store(&g_databases, std::shared_ptr<const Databases>(std::make_shared<Databases>(std::move(now))));
}

}  // namespace

void refresh_folders() {
    refresh_search_paths();
    refresh_databases();
}

namespace {

// The rows of grid_alternatives of the database `db`, into `table`, both
// ways.  An auxiliary database without that table adds none, as PROJ's
// view of all its databases leaves it out.
void read_alternatives(const Database& db, Alternatives& table) {
    if (!db.present) return;
    Ref pathlib = Ref::steal(PyImport_ImportModule("pathlib"));
    Ref sqlite3 = Ref::steal(PyImport_ImportModule("sqlite3"));
    Ref file = call_method(call(getattr(pathlib, "Path"), {text(db.path).get()}), ORB_STR("absolute"), {});
    Ref uri = Ref::steal(PyUnicode_Concat(call_method(file, ORB_STR("as_uri"), {}), ORB_STR("?mode=ro")));
    Ref connection = call(getattr(sqlite3, "connect"), {uri.get()}, {{"uri", Py_True}});
    Ref rows;
    try {
        bool has_table = true;
        if (db.auxiliary) {
            Ref found = call_method(
                call_method(connection, ORB_STR("execute"),
                            {ORB_STR("SELECT 1 FROM sqlite_master WHERE name = 'grid_alternatives'")}),
                ORB_STR("fetchall"), {});
            has_table = PyList_CheckExact(found.get()) && PyList_GET_SIZE(found.get()) > 0;
        }
        if (has_table) {
            Ref cursor = call_method(connection, ORB_STR("execute"),
                                     {ORB_STR("SELECT proj_grid_name, old_proj_grid_name FROM grid_alternatives")});
            rows = call_method(cursor, ORB_STR("fetchall"), {});
        }
    } catch (const PyError&) {
        PyObject* pending = PyErr_GetRaisedException();
        Ref::steal_or_null(PyObject_CallMethod(connection.get(), "close", nullptr));
        PyErr_Clear();
        PyErr_SetRaisedException(pending);
        throw;
    }
    call_method(connection, ORB_STR("close"), {});
    if (!rows || !PyList_CheckExact(rows.get())) return;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(rows.get()); ++i) {
        Ref row = Ref::borrow(PyList_GET_ITEM(rows.get(), i));
        if (!PyTuple_CheckExact(row.get()) || PyTuple_GET_SIZE(row.get()) != 2) continue;
        PyObject* grid = PyTuple_GET_ITEM(row.get(), 0);
        PyObject* old = PyTuple_GET_ITEM(row.get(), 1);
        if (!PyUnicode_Check(grid) || !PyUnicode_Check(old)) continue;
        const std::string g = utf8(grid), o = utf8(old);
        if (g.empty() || o.empty() || g == o) continue;
        table[g].push_back(o);
        table[o].push_back(g);
    }
}

}  // namespace

void load_alternatives(bool required) {
    std::shared_ptr<const Databases> wanted = std::atomic_load(&g_databases);
    if (!wanted) {
        refresh_databases();
        wanted = std::atomic_load(&g_databases);
        if (!wanted) return;
    }
    const std::shared_ptr<const Table> kept = std::atomic_load(&g_table);
    if (kept && kept->from == wanted) return;
    // Databases that could not be read are tried again for an init file
    // alone, which needs them, and once they change.
    if (!required && g_unreadable == wanted) return;
    auto table = std::make_shared<Table>();
    table->from = wanted;
    try {
        // The database of PROJ's default context, found once (PROJ makes
        // a context to find it), is read too when the folders' is another.
        const std::string& fallback = default_database();
        bool known = fallback.empty();
        for (const Database& db : *wanted) known = known || db.path == fallback;
        if (!known) read_alternatives(database(fallback, false), table->names);
        for (const Database& db : *wanted) read_alternatives(db, table->names);
    } catch (const PyError&) {
        // Without the table a name is known by itself alone, which is enough
        // for a grid: the finder judges whatever file PROJ finds under either
        // name by its type.  An init file is not: PROJ retries it under its
        // other name and would read as PROJ text a file the finder took for
        // a grid, so the caller raises the database's failure.  The table
        // read before, if any, stays.
        g_unreadable = wanted;
        if (required) throw;
        PyErr_Clear();
        return;
    }
    // sqlite3 lets the interpreter's lock go while it reads, so two threads
    // may both have read the tables: the last one kept serves, and a table
    // of databases that changed meanwhile is read again at the next call.
    std::atomic_store(&g_table, std::shared_ptr<const Table>(std::move(table)));
}

std::vector<std::string> alternatives(std::string_view name) {
    const std::shared_ptr<const Table> table = std::atomic_load(&g_table);
    if (!table) return {};
    const auto it = table->names.find(std::string(name));
    return it == table->names.end() ? std::vector<std::string>() : it->second;
}

}  // namespace orb::proj_finder
