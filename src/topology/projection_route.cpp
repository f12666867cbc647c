// The module global Projection as Topology's measuring methods use it.
#include "topology/projection_route.h"

#include "frame/method.h"
#include "frame/original.h"
#include "projection/projection_methods.h"
#include "projection/webmercator.h"
#include "projection/zones.h"


namespace orb::topology {

namespace pr = orb::projection;
namespace pm = orb::pymath;

namespace {

// The methods measuring relies on, by name; `zone` because the own
// centralMeridian calls cls.zone.
constexpr const char* kMethods[] = {"centralMeridian", "zone", "gaussKruger", "albers",
                                    "webMercator"};

}  // namespace

// Answers own() only when the global Projection is still the module's own and each of the five
// methods in kMethods is its original; otherwise own_ stays false.
ProjectionRoute ProjectionRoute::current() {
    ProjectionRoute r;
    r.own_ = global_is_original(ORB_STR("Projection"));
    if (!r.own_) return r;
    Ref cls = global(ORB_STR("Projection"));
    // Built once, on the first call, in the order of kMethods.
    static PyObject* const names[] = {ORB_STR(kMethods[0]), ORB_STR(kMethods[1]),
                                      ORB_STR(kMethods[2]), ORB_STR(kMethods[3]),
                                      ORB_STR(kMethods[4])};
    for (PyObject* name : names) {
        // One replaced method is enough to send all measuring through the real calls, since the
        // own centralMeridian reaches cls.zone.
        if (!original_method(cls, name)) {
            r.own_ = false;
            break;
        }
    }
    return r;
}

// Both the global and the method are looked up at each call, so a Projection replaced after
// current() is still the one called.
Ref ProjectionRoute::central_meridian(PyObject* longitude) {
    Ref m = getattr(global(ORB_STR("Projection")), ORB_STR("centralMeridian"));
    return call(m, {}, {{"longitude", longitude}});
}

Ref ProjectionRoute::gauss_kruger(PyObject* cm, PyObject* longitude, PyObject* latitude,
                                  PyObject* crs) {
    Ref m = getattr(global(ORB_STR("Projection")), ORB_STR("gaussKruger"));
    return call(m, {},
                {{"centralMeridian", cm}, {"longitude", longitude}, {"latitude", latitude},
                 {"crs", crs}});
}

Ref ProjectionRoute::albers(PyObject* longitude, PyObject* latitude, PyObject* cm,
                            PyObject* origin, PyObject* parallel1, PyObject* parallel2,
                            PyObject* crs) {
    Ref m = getattr(global(ORB_STR("Projection")), ORB_STR("albers"));
    return call(m, {},
                {{"longitude", longitude},
                 {"latitude", latitude},
                 {"centralMeridian", cm},
                 {"originLatitude", origin},
                 {"parallel1", parallel1},
                 {"parallel2", parallel2},
                 {"crs", crs}});
}

Ref ProjectionRoute::web_mercator(PyObject* longitude, PyObject* latitude) {
    Ref m = getattr(global(ORB_STR("Projection")), ORB_STR("webMercator"));
    return call(m, {}, {{"longitude", longitude}, {"latitude", latitude}});
}

Ref ProjectionRoute::datum() { return getattr(global(ORB_STR("Projection")), ORB_STR("datum")); }

// PySequence_Contains gives -1 on error, which is raised as PyError; 1 means the code is present,
// 0 that it is not.
bool ProjectionRoute::has_code(PyObject* crs) {
    const int r = PySequence_Contains(datum(), crs);
    if (r < 0) throw PyError{};
    return r == 1;
}

// --- fast helpers --------------------------------------------------------------

bool plain_record_field(PyObject* datum, PyObject* key, PyObject* name, double& out) {
    // Any datum that is not an exact dict answers false, so the caller takes the real call.
    if (!PyDict_CheckExact(datum)) return false;
    // Held: reading the attribute may run the record's code, which may
    // take the record out of the table.
    Ref record = Ref::borrow(PyDict_GetItemWithError(datum, key));
    // A null record means a missing key (false) unless an error was set, which check_error handles
    // first.
    if (!record) {
        check_error();
        return false;
    }
    // A failing attribute read is cleared and answered false; the real call then meets the same
    // failure and raises it itself.
    Ref v = Ref::steal_or_null(PyObject_GetAttr(record, name));
    if (!v) {
        PyErr_Clear();
        return false;
    }
    // An int or a float subclass is refused too: only an exact float is read without the
    // interpreter.
    if (!PyFloat_CheckExact(v.get())) return false;
    out = PyFloat_AS_DOUBLE(v.get());
    return true;
}

bool fast_central_meridian(double longitude, double& cm) noexcept {
    // A longitude out of range answers false, so the own method raises its own range error.
    if (!pr::in_longitude_range(longitude)) return false;
    cm = pr::central_meridian6(longitude);
    return true;
}

GkPlane fast_gk_plane(PyObject* datum, PyObject* crs, double cm) {
    GkPlane p;
    // An unknown code gives no series, and ok stays false.
    p.series = pr::gk_series(pr::code_of(crs));
    if (!p.series || !plain_record_field(datum, crs, ORB_STR("a"), p.a)) return p;
    // cm is tested here because the zone number is derived from it.
    if (!pr::in_longitude_range(cm)) return p;
    pm::MathStatus st;
    p.zone = pr::gk_zone_number(cm, st);
    p.cm = cm;
    // The plane is usable only when deriving the zone number raised no arithmetic failure.
    p.ok = st.ok();
    return p;
}

bool fast_gk(const GkPlane& p, double longitude, double latitude, double& x,
             double& y) noexcept {
    // Each point is range-tested again, since a plane fixes only the meridian and code.
    if (!p.ok || !pr::in_longitude_range(longitude) || !pr::in_latitude_range(latitude)) return false;
    pm::MathStatus st;
    const pr::GkForward r = pr::gk_forward(*p.series, p.a, p.zone, p.cm, longitude, latitude, st);
    // x and y are written even when the answer is false; the caller must not use them then.
    x = r.easting;
    y = r.northing;
    return st.ok();
}

AlbersPlane fast_albers_plane(PyObject* datum, PyObject* crs, double cm, double origin,
                              double parallel1, double parallel2) {
    AlbersPlane p;
    double a = 0.0;
    if (!plain_record_field(datum, crs, ORB_STR("a"), a)) return p;
    if (!pr::in_longitude_range(cm) || !pr::in_latitude_range(origin) || !pr::in_latitude_range(parallel1) ||
        !pr::in_latitude_range(parallel2))
        return p;
    pm::MathStatus st;
    // The origin is set up only when the cone succeeded, and ok reports a failure of either step.
    p.cone = pr::albers_cone(a, cm, origin, parallel1, parallel2, st);
    if (st.ok()) p.origin = pr::albers_origin(p.cone, origin, st);
    p.ok = st.ok();
    return p;
}

bool fast_albers(const AlbersPlane& p, double longitude, double latitude, double& x,
                 double& y) noexcept {
    // Same rules as fast_gk: false on a point out of range or a failing core, with x and y written
    // either way.
    if (!p.ok || !pr::in_longitude_range(longitude) || !pr::in_latitude_range(latitude)) return false;
    pm::MathStatus st;
    const pr::PlanePoint r = pr::albers_forward(p.cone, longitude, latitude, st);
    x = r.x;
    y = r.y;
    return st.ok();
}

bool fast_albers_by_differences(const AlbersPlane& p, double longitude, double latitude,
                                double& x, double& y) noexcept {
    if (!p.ok || !pr::in_longitude_range(longitude) || !pr::in_latitude_range(latitude)) return false;
    pm::MathStatus st;
    // Uses the origin kept in the plane as well as the cone, unlike fast_albers.
    const pr::PlanePoint r =
        pr::albers_forward_by_differences(p.cone, p.origin, longitude, latitude, st);
    x = r.x;
    y = r.y;
    return st.ok();
}

MercatorPlane fast_mercator_plane(PyObject* datum) {
    MercatorPlane p;
    // Reads the radius from code 1984's record; ok is false when that record or field is not of
    // the plain kind.
    p.ok = plain_record_field(datum, pr::key_1984(), ORB_STR("a"), p.a);
    return p;
}

bool fast_mercator(const MercatorPlane& p, double longitude, double latitude, double& x,
                   double& y) noexcept {
    // False on a point out of range or a failing core, with x and y written either way.
    if (!p.ok || !pr::in_longitude_range(longitude) || !pr::in_latitude_range(latitude)) return false;
    pm::MathStatus st;
    const pr::PlanePoint r = pr::web_mercator_forward(p.a, longitude, latitude, st);
    x = r.x;
    y = r.y;
    return st.ok();
}

}  // namespace orb::topology
