// What one of the module's calls into GDAL expects PROJ to look up by name, and the refusal its finder made.
//
// While a Watch lives on a thread (ProjectionHelper's __init__ and project()
// each hold one), PROJ's look-ups of files by name on that thread go to the
// module's finder (proj_finder.h), which judges the file PROJ would open.
// What the finder cannot tell from a file is what PROJ is about to read it
// as: the guard, and the finder itself when it judges an init file, record
// here each bare name a text gives PROJ (reference_places.h), with the
// parameter whose text named it and, for an init file, the sections PROJ is
// to read of it.  A name is recorded under each name PROJ's database gives
// it as well (grid_alternatives, both ways), since PROJ retries a name it
// does not find under its other name.  The finder reads the sections of an
// init file it finds as the guard reads PROJ text; it judges every file it
// finds that opens as JSON as a model file; every other file as a grid, by
// its type.  The finder's first refusal is kept, and the Python layer
// raises it after the GDAL call during which it was made (raise_refusal).
//
// All of this is the thread's own: GDAL calls PROJ on the calling thread,
// with a PROJ context of that thread's.  The outermost Watch forgets what
// was recorded when it ends.
#pragma once

#include "frame/ref.h"

#include <string>
#include <string_view>
#include <vector>

namespace orb::proj_files {
class Memo;
}

namespace orb::proj_lookups {

// The most distinct init values ("file:section") PROJ is let read during
// one call; past it the text is refused (PROJ's own init files name each
// other without end, and each is read whole).
constexpr size_t kInitValues = 64;

// The thread's module call into GDAL, from its construction to its end.
// With `refresh`, the folders PROJ looks in are read again first
// (proj_finder::refresh_folders).
class Watch {
public:
    explicit Watch(bool refresh);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// The reading of one reference, whose parameter (sourceProjection or
// targetProjection, an interned text) the names recorded meanwhile are
// charged to.
class Reading {
public:
    explicit Reading(PyObject* parameter);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    std::string before_;
};

// Whether a Watch lives on this thread.
bool watching();

// Records the bare name `name`, charged to `parameter` ("" for the reference
// being read, if any), which PROJ opens as a grid or a model file.
void record(std::string_view name, std::string_view parameter);
// Records the init file `name` and the section PROJ is to read of it (none
// for a file PROJ only asks after); refuses the kInitValues+1-th distinct
// init value of the call.  `value` is the whole init value, `place` names it
// in messages.
void record_init(std::string_view name, const std::string* section, std::string_view value,
                 std::string_view place, std::string_view parameter);
// Counts an init value PROJ opens by a path of its own; false when the call
// has counted it already (its section was judged then).  Refuses as
// record_init does.
bool count_init(std::string_view value, std::string_view place);

// What was recorded of `name` as an init file: whether PROJ may read it as
// one, the sections it is to read, and the parameter it is charged to ("" for
// none).  Takes a constant time, as the finder asks it at every look-up.
struct Recorded {
    std::string parameter;
    bool init = false;
    std::vector<std::string> sections;
};
Recorded recorded_init(std::string_view name);

// What the call has judged of the files the finder found, so that a file
// PROJ looks up again during the call is judged once.
proj_files::Memo& judged_files();

// The parameter of the reference being read ("" between readings).
std::string reading();

// Keeps the finder's refusal of the file PROJ looked up as `name`, with its
// sentence, unless one is kept already.
void note_refusal(std::string_view name, std::string sentence);

// After a GDAL call made under a Watch: raises the refusal the finder made
// meanwhile, as the base Exception.  Its message names the parameter whose
// text named the file, or else `parameter` (the reference being read, null
// for the transformation), or else the transformation.  When the GDAL call
// itself raised (`failed`), that exception becomes the context of this one;
// without a refusal it stays as it is.
void raise_refusal(PyObject* parameter, bool failed);

// Runs `call` (a GDAL call) and raises the refusal the finder made meanwhile
// in place of its result or exception.
template <class Call>
auto refused_or(PyObject* parameter, Call call) -> decltype(call()) {
    try {
        auto result = call();
        raise_refusal(parameter, false);
        return result;
    } catch (const PyError&) {
        raise_refusal(parameter, true);
        throw;
    }
}

}  // namespace orb::proj_lookups
