// Reads PROJJSON with the interpreter's json and writes it again.
#include "projection/reference/projjson_tree.h"

#include "projection/reference/reference_refusal.h"

#include <cmath>
#include <string>
#include <string_view>

namespace orb::projjson_tree {
namespace {

using reference_guard::Places;
using reference_guard::refuse;
namespace why = reference_guard::why;

// The keys PROJ 9.1's reader (JSONParser of io.cpp) reads, at any level:
// it looks each up by its name in the object it builds from, so it passes
// over any other key (a title, usages' is_deprecated, "$schema", the
// anchor_epoch and axis ranges of later schemas).
constexpr std::string_view kKeys[] = {
    "abbreviation", "accuracy", "anchor", "area", "authority", "authority_citation", "axis",
    "base_crs", "bbox", "calendar", "code", "components", "conversion", "conversion_factor",
    "coordinate_system", "datum", "datum_ensemble", "deformation_model", "deformation_models",
    "direction", "east_longitude", "ellipsoid", "end", "frame_reference_epoch", "geoid_model",
    "geoid_models", "id", "ids", "interpolation_crs", "inverse_flattening", "longitude",
    "maximum", "members", "meridian", "method", "minimum", "name", "north_latitude", "parameters",
    "prime_meridian", "radius", "remarks", "scope", "semi_major_axis", "semi_minor_axis",
    "source_crs", "south_latitude", "start", "steps", "subtype", "target_crs", "temporal_extent",
    "time_origin", "transformation", "type", "unit", "uri", "usages", "value", "version",
    "vertical_extent", "west_longitude",
};

bool known(std::string_view key) {
    for (std::string_view k : kKeys)
        if (k == key) return true;
    return false;
}

// The UTF-8 of a str; refuses one that has none (a lone surrogate, which
// PROJ's JSON reader refuses too).
std::string text_of(PyObject* s) {
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(s, &n);
    if (p) return std::string(p, static_cast<size_t>(n));
    PyErr_Clear();
    Ref shown = Ref::steal(PyUnicode_AsEncodedString(s, "utf-8", "backslashreplace"));
    refuse(why::kJsonText, std::string_view(PyBytes_AS_STRING(shown.get()),
                                            static_cast<size_t>(PyBytes_GET_SIZE(shown.get()))));
}

Ref str(const std::string& s) {
    return Ref::steal(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
}

// d[key] when d is a dict and holds it, else null.
Ref member(PyObject* d, const char* key) {
    if (!PyDict_Check(d)) return Ref();
    PyObject* v = PyDict_GetItemString(d, key);
    return Ref::borrow(v);
}

// f(item) for each item of a list, each held while f runs (f may change
// the list).
template <class F>
void each(PyObject* list, F f) {
    Ref items = Ref::steal(PyList_GetSlice(list, 0, PyList_GET_SIZE(list)));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items.get()); ++i) f(PyList_GET_ITEM(items.get(), i));
}

// Runs f() one level deeper in the interpreter's recursion count, so that
// a value nested deeper than its limit (or one that holds itself, from a
// host's json) raises RecursionError.
template <class F>
void deeper(F f) {
    if (Py_EnterRecursiveCall(" while reading PROJJSON")) throw PyError{};
    try {
        f();
    } catch (...) {
        Py_LeaveRecursiveCall();
        throw;
    }
    Py_LeaveRecursiveCall();
}

// A value left out of the text written must be one PROJ's JSON reader
// would read as well, so that leaving it out cannot make a text PROJ
// refuses one that it reads: json takes, and PROJ refuses, the numbers NaN
// and Infinity, numbers too large for a double, and strings holding a lone
// surrogate (an escape such as "\udc00").
void readable(PyObject* v) {
    if (PyUnicode_Check(v)) {
        text_of(v);
    } else if (PyFloat_Check(v)) {
        if (!std::isfinite(PyFloat_AS_DOUBLE(v))) refuse(why::kJsonNumber, repr_of(v));
    } else if (PyLong_Check(v)) {
        // PROJ's reader takes an integer too large for 64 bits as a double.
        PyLong_AsDouble(v);
        if (PyErr_Occurred()) {
            if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw PyError{};
            PyErr_Clear();
            refuse(why::kJsonNumber, repr_of(v));
        }
    } else if (PyDict_Check(v)) {
        deeper([v] {
            Ref pairs = Ref::steal(PyDict_Items(v));
            for (Py_ssize_t i = 0; i < PyList_GET_SIZE(pairs.get()); ++i) {
                PyObject* pair = PyList_GET_ITEM(pairs.get(), i);
                readable(PyTuple_GET_ITEM(pair, 0));
                readable(PyTuple_GET_ITEM(pair, 1));
            }
        });
    } else if (PyList_Check(v)) {
        deeper([v] { each(v, readable); });
    }
}

class Walk {
public:
    explicit Walk(Places& places) : places_(places) {}

    void value(PyObject* v) {
        if (PyDict_Check(v)) deeper([this, v] { members(v); });
        else if (PyList_Check(v)) deeper([this, v] { each(v, [this](PyObject* item) { value(item); }); });
    }

private:
    void members(PyObject* d) {
        Ref pairs = Ref::steal(PyDict_Items(d));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(pairs.get()); ++i) {
            PyObject* pair = PyList_GET_ITEM(pairs.get(), i);
            PyObject* key = PyTuple_GET_ITEM(pair, 0);
            Ref item = Ref::borrow(PyTuple_GET_ITEM(pair, 1));
            // A key PROJ does not read is left out of the text written.
            const std::string k = PyUnicode_Check(key) ? text_of(key) : std::string();
            if (!known(k)) {
                readable(item);
                if (PyDict_DelItem(d, key) < 0) throw PyError{};
                continue;
            }
            if (k == "id") {
                identifier(item);
            } else if (k == "ids" && PyList_Check(item.get())) {
                each(item, [this](PyObject* id) { identifier(id); });
            } else if (k == "remarks" && PyUnicode_Check(item.get())) {
                std::string remark = text_of(item);
                const std::string before = remark;
                places_.remark(remark);
                if (remark != before) put(d, key, str(remark));
            } else if (k == "method" && PyDict_Check(item.get())) {
                method(d, item);
            } else if (k == "parameters" && PyList_Check(item.get())) {
                each(item, [this](PyObject* parameter) {
                    Ref v = member(parameter, "value");
                    if (v && PyUnicode_Check(v.get())) places_.grid_list(text_of(v), "a parameter value");
                });
            } else if (k == "geoid_model") {
                geoid_model(item);
            } else if (k == "geoid_models" && PyList_Check(item.get())) {
                each(item, [this](PyObject* model) { geoid_model(model); });
            }
            value(item);
        }
    }

    // {"authority": ..., "code": ..., "version": ...}: the texts of it.
    void identifier(PyObject* id) {
        for (const char* part : {"authority", "code", "version"}) {
            Ref v = member(id, part);
            if (v && PyUnicode_Check(v.get())) places_.identifier(text_of(v));
        }
    }

    // The method `m` of the operation `op`.
    void method(PyObject* op, PyObject* m) {
        Ref name = member(m, "name");
        if (!name || !PyUnicode_Check(name.get())) return;
        std::string text = text_of(name);
        const std::string before = text;
        if (!places_.method_name(text)) return;
        if (text != before) put(m, ORB_STR("name"), str(text));
        Ref parameters = member(op, "parameters");
        if (!parameters || !PyList_Check(parameters.get())) return;
        each(parameters, [this](PyObject* parameter) {
            Ref n = member(parameter, "name");
            if (n && PyUnicode_Check(n.get())) places_.proj_parameter(text_of(n));
        });
    }

    void geoid_model(PyObject* model) {
        Ref name = member(model, "name");
        if (name && PyUnicode_Check(name.get())) places_.geoid_model(text_of(name));
    }

    Places& places_;
};

}  // namespace

Ref rewrite(PyObject* text, Places& places) {
    Ref json = global(ORB_STR("json"));
    Ref value = Ref::steal_or_null(
        PyObject_CallMethodOneArg(json.get(), ORB_STR("loads"), text));
    if (!value) {
        // What json refuses (a ValueError, or a RecursionError for a text
        // nested deeper than it reads) PROJ's reader refuses too.
        if (!PyErr_ExceptionMatches(PyExc_ValueError) && !PyErr_ExceptionMatches(PyExc_RecursionError))
            throw PyError{};
        PyObject *type, *error, *trace;
        PyErr_Fetch(&type, &error, &trace);
        Ref held_type = Ref::steal_or_null(type), held_error = Ref::steal_or_null(error),
            held_trace = Ref::steal_or_null(trace);
        refuse(why::kJsonSyntax, error ? str_of(error) : std::string());
    }
    Walk(places).value(value);
    return call_method(json, ORB_STR("dumps"), {value.get()});
}

}  // namespace orb::projjson_tree
