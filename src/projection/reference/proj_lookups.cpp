// What one of the module's calls into GDAL expects PROJ to look up by name, and the refusal its finder made.
#include "projection/reference/proj_lookups.h"

#include "projection/reference/proj_finder.h"
#include "projection/reference/reference_refusal.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace orb::proj_lookups {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

// A recorded name: the parameter its text is of (an index into
// Call::parameters) and the index of its init sections (or kNoInit).
constexpr uint32_t kNoInit = UINT32_MAX;
struct Entry {
    uint32_t parameter = 0;
    uint32_t init = kNoInit;
};

// The thread's call: what it recorded, and the finder's first refusal.
struct Call {
    int depth = 0;
    std::string reading;
    std::vector<std::string> parameters{""};
    std::unordered_map<std::string, Entry> names;
    std::vector<std::vector<std::string>> sections;
    std::unordered_set<std::string> init_values;
    bool refused = false;
    std::string refused_name, sentence;

    void clear() {
        reading.clear();
        parameters.assign(1, "");
        // Swapped with empty ones, so that a large call's memory goes too.
        std::unordered_map<std::string, Entry>().swap(names);
        std::vector<std::vector<std::string>>().swap(sections);
        std::unordered_set<std::string>().swap(init_values);
        refused = false;
        refused_name.clear();
        sentence.clear();
    }

    uint32_t parameter_index(std::string_view parameter) {
        for (uint32_t k = 0; k < parameters.size(); ++k)
            if (parameters[k] == parameter) return k;
        parameters.emplace_back(parameter);
        return static_cast<uint32_t>(parameters.size() - 1);
    }

    // The entry of `name`, made with the parameter when new (a name keeps
    // the first parameter that named it).
    Entry& entry(std::string_view name, std::string_view parameter) {
        auto [it, made] = names.try_emplace(std::string(name));
        if (made) it->second.parameter = parameter_index(parameter);
        return it->second;
    }

    // Makes `e` an init file's entry.
    std::vector<std::string>& init_sections(Entry& e) {
        if (e.init == kNoInit) {
            e.init = static_cast<uint32_t>(sections.size());
            sections.emplace_back();
        }
        return sections[e.init];
    }

    void add_section(Entry& e, const std::string& section) {
        std::vector<std::string>& s = init_sections(e);
        for (const std::string& known : s)
            if (known == section) return;
        s.push_back(section);
    }

    void count(std::string_view value, std::string_view place) {
        if (init_values.size() >= kInitValues && !init_values.count(std::string(value)))
            refuse(why::kTooManyInits, value, place);
        init_values.emplace(value);
    }
};

thread_local Call call;

Ref call_object(PyObject* type, PyObject* argument) {
    return Ref::steal(PyObject_CallOneArg(type, argument));
}

// The names under which PROJ may look `name` up: itself and the others its
// database gives it.
template <class Each>
void each_name(std::string_view name, Each each) {
    each(name);
    if (const std::vector<std::string>* others = proj_finder::alternatives(name))
        for (const std::string& other : *others) each(other);
}

}  // namespace

Watch::Watch(bool refresh) {
    // Read before the call counts as begun, so that a failure leaves none.
    if (refresh && call.depth == 0) proj_finder::refresh_folders();
    if (call.depth++ == 0) call.clear();
}

Watch::~Watch() {
    if (--call.depth == 0) call.clear();
}

Reading::Reading(PyObject* parameter) : before_(call.reading) { call.reading = utf8(parameter); }

Reading::~Reading() { call.reading = std::move(before_); }

bool watching() { return call.depth > 0; }

void record(std::string_view name, std::string_view parameter) {
    each_name(name, [&](std::string_view n) { call.entry(n, parameter); });
}

void record_init(std::string_view name, const std::string* section, std::string_view value,
                 std::string_view place, std::string_view parameter) {
    call.count(value, place);
    each_name(name, [&](std::string_view n) {
        Entry& e = call.entry(n, parameter);
        if (section) call.add_section(e, *section);
        else call.init_sections(e);
    });
}

bool count_init(std::string_view value, std::string_view place) {
    if (call.init_values.count(std::string(value))) return false;
    call.count(value, place);
    return true;
}

Recorded recorded(std::string_view name) {
    Recorded r;
    const auto it = call.names.find(std::string(name));
    if (it == call.names.end()) return r;
    r.parameter = call.parameters[it->second.parameter];
    r.init = it->second.init != kNoInit;
    if (r.init) r.sections = call.sections[it->second.init];
    return r;
}

std::string reading() { return call.reading; }

void note_refusal(std::string_view name, std::string sentence) {
    if (call.refused) return;
    call.refused = true;
    call.refused_name.assign(name);
    call.sentence = std::move(sentence);
}

void raise_refusal(PyObject* parameter, bool failed) {
    if (!call.refused) return;
    // An interruption (KeyboardInterrupt, SystemExit) goes on as it is.
    if (failed && !PyErr_ExceptionMatches(PyExc_Exception)) {
        call.refused = false;
        return;
    }
    const Recorded r = recorded(call.refused_name);
    const std::string sentence = std::move(call.sentence);
    call.refused = false;
    call.refused_name.clear();
    // GDAL's own exception (for a grid PROJ then did not find, say) becomes
    // the context of the refusal that explains it.
    Ref gdal = Ref::steal_or_null(failed ? PyErr_GetRaisedException() : nullptr);
    Ref message;
    if (!r.parameter.empty())
        message = Ref::steal(PyUnicode_FromFormat("Invalid [%s] parameter. %s", r.parameter.c_str(),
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
