// Reads the GML of a reference file with GDAL's own XML parser.
#include "projection/reference/gml_tree.h"

#include "projection/reference/reference_refusal.h"

#include <vector>

namespace orb::gml_tree {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

// Every value of the tree ParseXMLString returns: [type, value, child...],
// nested as deep as GDAL's parser reads (10,000 levels), walked without
// recursion.
void judge_values(PyObject* root) {
    std::vector<Ref> pending{Ref::borrow(root)};
    while (!pending.empty()) {
        Ref node = pending.back();
        pending.pop_back();
        if (!PyList_Check(node.get()) || PyList_GET_SIZE(node.get()) < 2) continue;
        PyObject* value = PyList_GET_ITEM(node.get(), 1);
        const bool quote = PyUnicode_Check(value) &&
                           PyUnicode_FindChar(value, '"', 0, PyUnicode_GET_LENGTH(value), 1) >= 0;
        if (quote) refuse(why::kXmlQuote, str_of(value));
        for (Py_ssize_t i = PyList_GET_SIZE(node.get()) - 1; i >= 2; --i)
            pending.push_back(Ref::borrow(PyList_GET_ITEM(node.get(), i)));
    }
}

}  // namespace

void check(PyObject* gml) {
    Ref gdal = Ref::steal(PyImport_ImportModule("osgeo.gdal"));
    Ref tree = Ref::steal_or_null(PyObject_CallMethodOneArg(gdal.get(), ORB_STR("ParseXMLString"), gml));
    if (!tree) {
        // The parser's refusal, raised when GDAL's exceptions are on.
        if (!PyErr_ExceptionMatches(PyExc_RuntimeError)) throw PyError{};
        PyErr_Clear();
    }
    if (tree && tree.get() != Py_None) judge_values(tree);
}

}  // namespace orb::gml_tree
