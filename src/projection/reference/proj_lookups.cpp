// What one of the module's calls into GDAL expects PROJ to look up by name, and the refusal its finder made.
#include "projection/reference/proj_lookups.h"

#include "projection/reference/proj_files.h"
#include "projection/reference/proj_finder.h"
#include "projection/reference/reference_refusal.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace orb::proj_lookups {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

// A recorded init file: the parameter whose text named it (an index into
// Call::parameters) and the sections PROJ is to read of it.
struct Entry {
    uint32_t parameter = 0;
    std::vector<std::string> sections;
};

// A recorded grid or model file, by the hash of its name with the index of
// its parameter in the two lowest bits: only a refusal's message asks after
// it, so that the many names of a long list of grids cost 8 bytes each.
constexpr uint64_t kParameterBits = 3;
uint64_t name_hash(std::string_view name) { return std::hash<std::string_view>()(name) & ~kParameterBits; }

// The thread's call: what it recorded, and the finder's first refusal.
struct Call {
    std::string reading;
    std::vector<std::string> parameters{""};
    std::unordered_map<std::string, Entry> inits;
    std::vector<uint64_t> names;
    std::unordered_set<std::string> init_values;
    proj_files::Memo files;
    std::string refused_name, sentence;

    // Forgets the call.
    void clear() {
        reading.clear();
        if (parameters.size() > 1) parameters.resize(1);
        // Swapped with empty ones, so that a large call's memory goes too.
        if (!inits.empty()) std::unordered_map<std::string, Entry>().swap(inits);
        if (!names.empty()) std::vector<uint64_t>().swap(names);
        if (!init_values.empty()) std::unordered_set<std::string>().swap(init_values);
        files.clear();
        refused_name.clear();
        sentence.clear();
    }

    // The index of `parameter` (three at most: none, source, target).
    uint32_t parameter_index(std::string_view parameter) {
        for (uint32_t k = 0; k < parameters.size(); ++k)
            if (parameters[k] == parameter) return k;
        if (parameters.size() > kParameterBits) return 0;
        parameters.emplace_back(parameter);
        return static_cast<uint32_t>(parameters.size() - 1);
    }

    // The entry of the init file `name`, made with the parameter when new (a
    // name keeps the first parameter that named it).
    Entry& init_entry(std::string_view name, std::string_view parameter) {
        auto [it, made] = inits.try_emplace(std::string(name));
        if (made) it->second.parameter = parameter_index(parameter);
        return it->second;
    }

    void add_section(Entry& e, const std::string& section) {
        for (const std::string& known : e.sections)
            if (known == section) return;
        e.sections.push_back(section);
    }

    void count(std::string_view value, std::string_view place) {
        if (init_values.size() >= kInitValues && !init_values.count(std::string(value)))
            refuse(why::kTooManyInits, value, place);
        init_values.emplace(value);
    }
};

thread_local Call call;

// What every watched call asks, kept apart in a plain thread-local, which
// needs no construction: the depth of Watches, whether the finder has
// refused a file, and whether `call` holds anything to forget.  Most calls
// (project(), references that name no file) touch nothing else.
struct Hot {
    int depth;
    bool refused;
    bool used;
};
thread_local Hot hot;

// `call`, about to hold something.
Call& used_call() {
    hot.used = true;
    return call;
}

void forget() {
    if (!hot.used) return;
    call.clear();
    hot.used = false;
    hot.refused = false;
}

// The parameter the name is charged to, "" for none: a search of all the
// call recorded, made once for a refusal.
std::string charged_parameter(std::string_view name) {
    const auto it = call.inits.find(std::string(name));
    if (it != call.inits.end()) return call.parameters[it->second.parameter];
    const uint64_t hash = name_hash(name);
    for (const uint64_t n : call.names)
        if ((n & ~kParameterBits) == hash) return call.parameters[n & kParameterBits];
    return std::string();
}

Ref call_object(PyObject* type, PyObject* argument) {
    return Ref::steal(PyObject_CallOneArg(type, argument));
}

// The names under which PROJ may look `name` up: itself and the others its
// database gives it.
template <class Each>
void each_name(std::string_view name, Each each) {
    each(name);
    for (const std::string& other : proj_finder::alternatives(name)) each(other);
}

}  // namespace

// (Each function takes the thread's call once: every access to a
// thread-local object of a shared library is a call.)

Watch::Watch(bool refresh) {
    // Read before the call counts as begun, so that a failure leaves none.
    if (refresh && hot.depth == 0) proj_finder::refresh_folders();
    if (hot.depth++ == 0) forget();
}

Watch::~Watch() {
    if (--hot.depth == 0) forget();
}

Reading::Reading(PyObject* parameter) {
    Call& c = used_call();
    before_ = c.reading;
    c.reading = utf8(parameter);
}

Reading::~Reading() { call.reading = std::move(before_); }

bool watching() { return hot.depth > 0; }

void record(std::string_view name, std::string_view parameter) {
    Call& c = used_call();
    const uint64_t index = c.parameter_index(parameter);
    each_name(name, [&](std::string_view n) { c.names.push_back(name_hash(n) | index); });
}

void record_init(std::string_view name, const std::string* section, std::string_view value,
                 std::string_view place, std::string_view parameter) {
    Call& c = used_call();
    c.count(value, place);
    each_name(name, [&](std::string_view n) {
        Entry& e = c.init_entry(n, parameter);
        if (section) c.add_section(e, *section);
    });
}

bool count_init(std::string_view value, std::string_view place) {
    Call& c = used_call();
    if (c.init_values.count(std::string(value))) return false;
    c.count(value, place);
    return true;
}

Recorded recorded_init(std::string_view name) {
    Recorded r;
    const auto it = call.inits.find(std::string(name));
    if (it == call.inits.end()) return r;
    r.parameter = call.parameters[it->second.parameter];
    r.init = true;
    r.sections = it->second.sections;
    return r;
}

proj_files::Memo& judged_files() { return used_call().files; }

std::string reading() { return call.reading; }

void note_refusal(std::string_view name, std::string sentence) {
    if (hot.refused) return;
    hot.refused = true;
    Call& c = used_call();
    c.refused_name.assign(name);
    c.sentence = std::move(sentence);
}

void raise_refusal(PyObject* parameter, bool failed) {
    if (!hot.refused) return;
    Call& c = call;
    // An interruption (KeyboardInterrupt, SystemExit) goes on as it is.
    if (failed && !PyErr_ExceptionMatches(PyExc_Exception)) {
        hot.refused = false;
        return;
    }
    const std::string charged = charged_parameter(c.refused_name);
    const std::string sentence = std::move(c.sentence);
    hot.refused = false;
    c.refused_name.clear();
    // GDAL's own exception (for a grid PROJ then did not find, say) becomes
    // the context of the refusal that explains it.
    Ref gdal = Ref::steal_or_null(failed ? PyErr_GetRaisedException() : nullptr);
    Ref message;
    if (!charged.empty())
        message = Ref::steal(PyUnicode_FromFormat("Invalid [%s] parameter. %s", charged.c_str(),
                                                  sentence.c_str()));
    else if (parameter)
        message = Ref::steal(PyUnicode_FromFormat("Invalid [%U] parameter. %s", parameter, sentence.c_str()));
    else
        message = Ref::steal(PyUnicode_FromFormat("Transformation refused. %s", sentence.c_str()));
    Ref refusal = call_object(PyExc_Exception, message);
    if (gdal) PyException_SetContext(refusal.get(), gdal.release());
    PyErr_SetRaisedException(refusal.release());
    throw PyError{};
}

}  // namespace orb::proj_lookups
