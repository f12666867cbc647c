// Calls into GDAL's spatial reference bindings, one wrapper per kind of call.
#include "projection/osr_calls.h"

#include "projection/reference/proj_lookups.h"
#include "projection/reference/reference_guard.h"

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
    // PROJ may open a grid at the first point that needs it.
    return proj_lookups::refused_or(nullptr, [&] {
        return Ref::steal(PyObject_VectorcallMethod(ORB_STR("TransformPoint"), stack, 1 + count, nullptr));
    });
}

}  // namespace orb::osr_calls
