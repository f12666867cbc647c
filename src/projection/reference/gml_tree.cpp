// Reads the GML of a reference file with GDAL's own XML parser.
#include "projection/reference/gml_tree.h"

#include "projection/reference/reference_refusal.h"

#include <string>
#include <vector>

namespace orb::gml_tree {
namespace {

using reference_guard::refuse;
namespace why = reference_guard::why;

// Every value of the tree ParseXMLString returns: [type, value, child...],
// nested as deep as GDAL's parser reads (10,000 levels), walked without
// recursion.  Each node of that tree but a root the bindings add above
// several top-level nodes comes from a token of at least one character of
// the text, so a tree of more nodes than that is none GDAL's parser made: a
// host's parser that returns a list holding itself, or one list many times
// over.  Such a tree is refused as soon as the walk has met that many
// nodes, so that the walk ends in time and memory in proportion to the
// text; it lets signals (Ctrl-C) through as it goes.
void judge_values(PyObject* root, Py_ssize_t characters) {
    constexpr Py_ssize_t kSignalEvery = 1 << 12;
    const Py_ssize_t most = characters + 1;
    std::vector<Ref> pending{Ref::borrow(root)};
    Py_ssize_t met = 1, walked = 0;
    while (!pending.empty()) {
        Ref node = pending.back();
        pending.pop_back();
        if (!PyList_Check(node.get()) || PyList_GET_SIZE(node.get()) < 2) continue;
        if (++walked % kSignalEvery == 0 && PyErr_CheckSignals() < 0) throw PyError{};
        PyObject* value = PyList_GET_ITEM(node.get(), 1);
        const bool quote = PyUnicode_Check(value) &&
                           PyUnicode_FindChar(value, '"', 0, PyUnicode_GET_LENGTH(value), 1) >= 0;
        if (quote) refuse(why::kXmlQuote, str_of(value));
        const Py_ssize_t children = PyList_GET_SIZE(node.get()) - 2;
        if (children > most - met) refuse(why::kXmlTree, {}, std::to_string(characters));
        met += children;
        for (Py_ssize_t i = children + 1; i >= 2; --i)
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
    if (tree && tree.get() != Py_None) judge_values(tree, PyUnicode_GET_LENGTH(gml));
}

}  // namespace orb::gml_tree
