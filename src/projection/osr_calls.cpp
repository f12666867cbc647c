// Calls into GDAL's spatial reference bindings, one wrapper per kind of call.
#include "projection/osr_calls.h"

#include "projection/reference/proj_lookups.h"
#include "projection/reference/reference_guard.h"

#include <proj.h>

#include <cmath>
#include <string>

namespace orb::osr_calls {

void use_exceptions(PyObject* osr) { call_method(osr, ORB_STR("UseExceptions"), {}); }

namespace {

Ref read_reference(PyObject* osr, PyObject* value, PyObject* name) {
    Ref srs = call_method(osr, ORB_STR("SpatialReference"), {});
    if (PyLong_CheckExact(value)) {
        // An EPSG code is read from GDAL's own database.
        call_method(srs, ORB_STR("ImportFromEPSG"), {value});
    } else if (!PyUnicode_Check(value)) {
        // Neither int nor text: the bindings refuse it.
        call_method(srs, ORB_STR("SetFromUserInput"), {value});
    } else {
        // GDAL reads only what the guard has read, in the form it writes,
        // with the reader GDAL itself would use for it.
        const reference_guard::Prepared prepared = reference_guard::prepare(value, name);
        PyObject* reader = nullptr;
        switch (prepared.importer) {
            case reference_guard::Importer::UserInput: reader = ORB_STR("SetFromUserInput"); break;
            case reference_guard::Importer::Wkt: reader = ORB_STR("ImportFromWkt"); break;
            case reference_guard::Importer::Proj4: reader = ORB_STR("ImportFromProj4"); break;
            case reference_guard::Importer::Xml: reader = ORB_STR("ImportFromXML"); break;
        }
        call_method(srs, reader, {prepared.text.get()});
        reference_guard::check_made(srs, name);
    }
    Ref traditional = getattr(osr, ORB_STR("OAMS_TRADITIONAL_GIS_ORDER"));
    call_method(srs, ORB_STR("SetAxisMappingStrategy"), {traditional});
    return srs;
}

}  // namespace

Ref reference(PyObject* osr, PyObject* value, PyObject* name) {
    // The files PROJ looks up meanwhile are charged to this reference, and
    // a refusal of one raises for it.
    const proj_lookups::Reading reading(name);
    return proj_lookups::refused_or(name, [&] { return read_reference(osr, value, name); });
}

Ref esri_wkt(PyObject* srs) {
    // MorphToESRI rewrites in place, so it works on a clone: the reference
    // itself keeps its own form for the transformation.
    Ref copy = call_method(srs, ORB_STR("Clone"), {});
    call_method(copy, ORB_STR("MorphToESRI"), {});
    return call_method(copy, ORB_STR("ExportToWkt"), {});
}

bool is_same(PyObject* srs, PyObject* other) {
    Ref same = proj_lookups::refused_or(nullptr, [&] { return call_method(srs, ORB_STR("IsSame"), {other}); });
    int t = PyObject_IsTrue(same);
    if (t < 0) throw PyError{};
    return t != 0;
}

Ref transformation(PyObject* osr, PyObject* source, PyObject* target) {
    Ref make = getattr(osr, ORB_STR("CoordinateTransformation"));
    return proj_lookups::refused_or(nullptr, [&] { return call(make, {source, target}); });
}

namespace {

// Whether `value` is a float holding infinity: GDAL's mark (HUGE_VAL) of a
// vertex it could not transform.
bool infinite(PyObject* value) {
    return PyFloat_CheckExact(value) && std::isinf(PyFloat_AS_DOUBLE(value));
}

// PROJ's words for the failure GDAL reports with `code`, as GDAL writes
// them when it raises (ogrct.cpp: proj_context_errno_string, or the code).
std::string failure_words(long code) {
    const char* words = code ? proj_context_errno_string(nullptr, static_cast<int>(code)) : nullptr;
    return words ? words : "Reprojection failed, err = " + std::to_string(code);
}

// Raises RuntimeError, the type of GDAL's own exceptions, for a vertex
// GDAL returned as infinities without raising.  GDAL raises for the first
// 19 failures of a transformation and then falls silent, and the
// transformation it makes later for the same pair starts from the count its
// cache kept; its error code still tells why, so the same values go once
// more through TransformPointWithErrorCode (no time: HUGE_VAL, infinity).
// That call raises GDAL's own error where GDAL still gives one.
[[noreturn]] void raise_failed(PyObject* transformer, PyObject* const* values, size_t n) {
    Ref method = Ref::steal_or_null(PyObject_GetAttr(transformer, ORB_STR("TransformPointWithErrorCode")));
    long code = 0;
    if (!method) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
        PyErr_Clear();
    } else {
        Ref zero = number(0.0), no_time = number(HUGE_VAL);
        Ref result = call(method, {values[0], values[1], n > 2 ? values[2] : zero.get(),
                                   n > 3 ? values[3] : no_time.get()});
        if (PyTuple_CheckExact(result.get()) && PyTuple_GET_SIZE(result.get()) == 5) {
            code = PyLong_AsLong(PyTuple_GET_ITEM(result.get(), 4));
            if (code == -1) check_error();
        }
    }
    raise(PyExc_RuntimeError, failure_words(code).c_str());
}

}  // namespace

Ref transform_point(PyObject* transformer, PyObject* const* values, size_t n) {
    // The values go as separate arguments, not as one list: the installed
    // bindings refuse every list (their double[3] and double[4] overloads
    // never match, "Wrong number or type of arguments"), while the scalar
    // overloads take the same x, y, z, t and return the same tuple.
    constexpr size_t kMaxValues = 4;
    PyObject* stack[1 + kMaxValues];
    stack[0] = transformer;
    for (size_t i = 0; i < n && i < kMaxValues; ++i) stack[1 + i] = values[i];
    const size_t count = n < kMaxValues ? n : kMaxValues;
    Ref moved = Ref::steal(PyObject_VectorcallMethod(ORB_STR("TransformPoint"), stack, 1 + count,
                                                     nullptr));
    if (PyTuple_CheckExact(moved.get()) && PyTuple_GET_SIZE(moved.get()) >= 2 &&
        (infinite(PyTuple_GET_ITEM(moved.get(), 0)) || infinite(PyTuple_GET_ITEM(moved.get(), 1))))
        raise_failed(transformer, values, count);
    return moved;
}

}  // namespace orb::osr_calls
