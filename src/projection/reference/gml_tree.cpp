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

// Whether the pending exception is the bindings' failure to decode what
// GDAL's parser answered: a UnicodeDecodeError for its error message, or,
// when the bindings return a tree with a value they could not decode, the
// SystemError the interpreter raises for a result with an exception set,
// caused by that UnicodeDecodeError, or by such a SystemError of the call
// inside the gdal module's own wrapper, as it happens to be checked.
bool undecodable_answer() {
    constexpr int kCauses = 4;
    if (PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return true;
    if (!PyErr_ExceptionMatches(PyExc_SystemError)) return false;
    Ref raised = Ref::steal(PyErr_GetRaisedException());
    bool undecodable = false;
    Ref cause = Ref::steal_or_null(PyException_GetCause(raised.get()));
    for (int k = 0; k < kCauses && cause; ++k) {
        undecodable = PyErr_GivenExceptionMatches(cause.get(), PyExc_UnicodeDecodeError);
        if (undecodable || !PyErr_GivenExceptionMatches(cause.get(), PyExc_SystemError)) break;
        cause = Ref::steal_or_null(PyException_GetCause(cause.get()));
    }
    PyErr_SetRaisedException(raised.release());
    return undecodable;
}

// Whether GDAL's last error message is UTF-8: the message its GML reader
// raises when the parser fails or warns and the reader then fails.  The
// bindings hand it back with its other bytes as lone surrogates.
bool utf8_message(PyObject* gdal) {
    Ref message = call_method(gdal, ORB_STR("GetLastErrorMsg"), {});
    if (!PyUnicode_Check(message.get())) return false;
    if (PyUnicode_AsUTF8AndSize(message.get(), nullptr)) return true;
    if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw PyError{};
    PyErr_Clear();
    return false;
}

}  // namespace

void check(PyObject* gml, std::string_view latin1_file) {
    Ref gdal = Ref::steal(PyImport_ImportModule("osgeo.gdal"));
    const bool latin1 = !latin1_file.empty();
    // So that the message read after the parse is the parser's own.
    if (latin1) call_method(gdal.get(), ORB_STR("ErrorReset"), {});
    Ref tree = Ref::steal_or_null(PyObject_CallMethodOneArg(gdal.get(), ORB_STR("ParseXMLString"), gml));
    if (!tree) {
        if (latin1 && undecodable_answer()) {
            PyErr_Clear();
            refuse(why::kXmlNotUtf8, latin1_file, "the reference file");
        }
        // The parser's refusal, raised when GDAL's exceptions are on.
        if (!PyErr_ExceptionMatches(PyExc_RuntimeError)) throw PyError{};
        PyErr_Clear();
    }
    if (latin1 && !utf8_message(gdal)) refuse(why::kXmlNotUtf8, latin1_file, "the reference file");
    if (tree && tree.get() != Py_None) judge_values(tree, PyUnicode_GET_LENGTH(gml));
}

}  // namespace orb::gml_tree
