// The file finder the module sets on PROJ's default context: every file PROJ looks up by name is judged where PROJ finds it.
//
// PROJ asks an application's file finder for the path of every resource it
// opens by a bare name (a grid, an init file, a model file, proj.db,
// proj.ini) before it searches its folders itself, and opens the path the
// finder returns (pj_open_lib_internal of its filemanager.cpp); a name that
// starts with '/', "./", "../" or "~/" and a URL it opens without asking.
// A finder set on PROJ's default context is copied into every context made
// later (proj_context_create copies the default context), among them the
// one GDAL makes for each thread on its first use.  So the module sets its
// finder when it loads, and the finder sees every name PROJ is about to
// open on those contexts, whatever led PROJ to it: a text, PROJ's database
// (a grid of an operation it considers, the other name of a grid), an init
// or model file, at the reading of a reference or at a transformation.
//
// Outside the module's own calls (no proj_lookups::Watch on the thread) the
// finder answers nothing and PROJ searches as it always does.  During them
// it searches as PROJ would, in the same folders in the same order (GDAL's
// search paths when the host set some; else PROJ's user-writable folder,
// then PROJ_DATA (or PROJ_LIB), or else PROJ's own data folders and at last
// the working directory), and judges the first file it finds
// (proj_files::judge): a device, FIFO, socket, directory or file of the
// kernel's own file systems is never opened, and what PROJ would read of it
// as text is judged first.  What the call judged of a file is kept for the
// rest of the call (proj_files::Memo), so that a file PROJ looks up again
// costs a stat while it stays the same.  It hands PROJ the path of that file, or an
// empty path, which opens nothing: PROJ then tries the name's other name
// and, with its networking on, the endpoint the host configured.  A
// refusal is kept for the Python layer (proj_lookups::raise_refusal).  The
// finder calls nothing of the interpreter and lets no exception out.
//
// PROJ retries a name it does not find under the other name its databases
// give (FileManager::open_resource_file, grid_alternatives of proj.db and
// of every auxiliary database it attached): the finder reads those tables
// from the same files (load_alternatives), so that a name recorded as an
// init file is known under its other names too.
//
// What it cannot see: a context made before the module was loaded (GDAL's
// context of a thread that used GDAL's spatial references before the
// import) keeps PROJ's own search; a finder the host sets on the default
// context after the import replaces this one for contexts made later; a name swapped for another file between
// the finder's judgement and PROJ's open of the same path is opened by
// PROJ; a path of its own PROJ opens without asking (the guard judges it
// when the text is read, and a file that appears there later is PROJ's);
// an init section PROJ keeps for the process once read, by whomever, is
// not opened again; files PROJ fetches from the host's endpoint are the
// host's.  The folders are read again when an instance is made
// (refresh_folders), not at each project().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orb::proj_finder {

// Sets the finder on PROJ's default context, with PROJ's own folders.
void install();

// Reads again, with the interpreter, the folders PROJ looks in: GDAL's
// search paths (osr.GetPROJSearchPaths, of the module global osr) when they
// are not PROJ's own, else PROJ's own (proj_info); and which databases PROJ
// reads: proj.db, and the auxiliary databases the host set
// (osr.GetPROJAuxDbPaths) or else those of PROJ_AUX_DB.
void refresh_folders();

// Reads, with the interpreter, the other names PROJ's databases give grids
// (their grid_alternatives tables, both ways), once for each state of the
// databases refresh_folders found.  When a database cannot be read, the
// table read before stays and, when `required` (for an init file), the
// interpreter's exception is raised.
void load_alternatives(bool required);

// The other names of `name` read by load_alternatives (none when none or
// not read).
std::vector<std::string> alternatives(std::string_view name);

}  // namespace orb::proj_finder
