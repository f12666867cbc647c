// Registry of the shortcuts past the wrappers of shapely's functions.
#include "frame/shortcut.h"

namespace orb {
namespace {
// Each constructor pushes its object on the head, so the list runs in reverse construction order.
Shortcut* declared = nullptr;       // intrusive list, filled during static initialisation
PyTypeObject* geometry_type = nullptr;  // lib.Geometry, kept for the life of the process
PyObject* shape_function = nullptr;     // geometry.shape, kept likewise
}

Shortcut::Shortcut(const char* name) : name_(name), next_(declared) { declared = this; }

// Each step skips shortcuts that are already filled. A repeated call after a failed load keeps the
// first recording and adds only what was missing.
void Shortcut::record_all(PyObject* module) {
    for (Shortcut* s = declared; s; s = s->next_)
        if (!s->key_) s->key_ = Ref::steal(PyUnicode_InternFromString(s->name_)).release();
    // Any failure to find geometry.shape is cleared and leaves shape_function null, so
    // shapely_shape then answers false.
    if (!shape_function) {
        Ref geometry = Ref::steal_or_null(PyObject_GetAttrString(module, "geometry"));
        Ref shape = geometry ? Ref::steal_or_null(PyObject_GetAttrString(geometry, "shape")) : Ref();
        if (shape) shape_function = shape.release();
        PyErr_Clear();
    }
    Ref lib = Ref::steal_or_null(PyObject_GetAttrString(module, "lib"));
    // Without lib or its Geometry type, no wrapper or target is recorded, and resolve returns
    // whatever function is current.
    if (!lib) {
        PyErr_Clear();
        return;
    }
    Ref type = Ref::steal_or_null(PyObject_GetAttrString(lib, "Geometry"));
    if (!type || !PyType_Check(type.get())) {
        PyErr_Clear();
        return;
    }
    if (!geometry_type) geometry_type = reinterpret_cast<PyTypeObject*>(type.release());
    for (Shortcut* s = declared; s; s = s->next_) {
        if (s->target_) continue;
        Ref wrapper = Ref::steal_or_null(PyObject_GetAttr(module, s->key_));
        Ref target = Ref::steal_or_null(PyObject_GetAttr(lib, s->key_));
        if (!wrapper || !target) {
            PyErr_Clear();
            continue;
        }
        // Both references are kept for the life of the process.
        s->wrapper_ = wrapper.release();
        s->target_ = target.release();
    }
}

bool shapely_shape(PyObject* current) noexcept { return shape_function && current == shape_function; }

bool plain_geometry(PyObject* o) noexcept {
    return o == Py_None || (geometry_type && PyObject_TypeCheck(o, geometry_type));
}

}  // namespace orb
