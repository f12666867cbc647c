// The reference guard's one error: a refusal that names its culprit.
//
// Every reader of a reference text throws `Refused` with a sentence saying
// what it refuses and why; the entry of the guard (reference_guard.cpp)
// prefixes it with "Invalid [name] parameter." and raises the base
// Exception.  The sentences are kept together here.
#pragma once

#include <string>
#include <string_view>

namespace orb::reference_guard {

struct Refused {
    std::string sentence;
};

// The culprit as it stands in a message, between single quotes: printable
// characters as they are, control characters and blanks other than ' ' as
// escapes (\t, \n, \x00, \u2028); one that shows as more than
// kCulpritShown characters is cut to its first and last kCulpritShown / 2
// with "..." between (where a text starts, and the file name of a path).
// `utf8` is UTF-8; bytes that are no UTF-8 are shown as \xNN.
constexpr size_t kCulpritShown = 40;
std::string shown(std::string_view utf8);

// The longest sentence, so that with "Invalid [targetProjection]
// parameter. " a message stays under 300 characters, a line or two.
constexpr size_t kSentenceLongest = 260;

// Throws Refused with `format`, whose one "%s" is replaced by the culprit as
// shown, and whose "%p", if any, by `place` (a name of this code, such as
// "PARAMETERFILE", or a parameter of the text, "+nadgrids"), cut the same
// way but without quotes.
[[noreturn]] void refuse(const char* format, std::string_view culprit, std::string_view place = {});

// The sentences.
namespace why {
// Reading the text itself.
inline constexpr const char* kUrl =
    "GDAL would read %s over a network; references are read only from the text and local files.";
inline constexpr const char* kNetworkFileSystem =
    "%s is a path of one of GDAL's network file systems; references are read only from the "
    "text and local files.";
inline constexpr const char* kVirtualFile =
    "%s is a GDAL virtual file name; a reference file is read only by its own path.";
inline constexpr const char* kDictionary =
    "%s is a GDAL dictionary reference (DICT:file,code), which is not read.";
inline constexpr const char* kUnreadWkt =
    "%s starts WKT of a kind GDAL does not read; GDAL would take the text for a file name.";
inline constexpr const char* kChangedReading =
    "%s would be read otherwise once written plainly, so it is not read.";
// Files.
inline constexpr const char* kNotRegular =
    "%s (%p) is not a regular file but a directory, device, pipe or socket, which could block "
    "its reader.";
inline constexpr const char* kSystemFile =
    "%s (%p) lies on one of the kernel's own file systems (/proc, /sys), whose files may block "
    "their reader.";
inline constexpr const char* kTooLarge =
    "%s (%p) is larger than the 99,998 bytes GDAL reads of a reference file.";
inline constexpr const char* kInitTooLarge =
    "%s (%p) is larger than the 1 MiB that is read of an init file.";
inline constexpr const char* kTooManyInits =
    "The init value %s (%p) is one too many: at most 64 init files and sections are read for "
    "one call.";
inline constexpr const char* kModelJson =
    "%s (%p) starts as JSON, which PROJ reads as a model or triangulation, but is not valid "
    "JSON or nests deeper than 512 levels.";
// The finder's sentence when it could not judge a file (out of memory).
inline constexpr const char* kUnjudged =
    "A file PROJ looked up by name could not be judged, so it was not opened.";
// WKT.
inline constexpr const char* kWktSyntax = "The WKT is malformed at %s: %p.";
inline constexpr const char* kWktKeyword = "%s is not a WKT keyword that GDAL or PROJ reads.";
inline constexpr const char* kWktValue =
    "The WKT value %s is neither a quoted text nor a number or word.";
inline constexpr const char* kWktDeep = "The WKT nests deeper than PROJ reads, at %s.";
inline constexpr const char* kWktTail =
    "The text after the WKT, %s, which PROJ passes over, would change how GDAL and PROJ read "
    "the WKT before it, so it is not read.";
// The prefix of a refusal of what GDAL's own node reader makes of WKT that
// holds CENTER_LONG (left out of the longest sentences), and the sentence
// for a text that reader changes.
inline constexpr const char* kReadAgain = "GDAL rereads WKT holding CENTER_LONG: ";
inline constexpr const char* kReadAgainOtherwise =
    "GDAL rereads WKT holding CENTER_LONG with a reader of its own, which reads %s otherwise.";
// PROJJSON.
inline constexpr const char* kJsonSyntax = "The PROJJSON is not valid JSON: %s.";
inline constexpr const char* kJsonNumber =
    "The PROJJSON number %s is not finite or too large for a double, which PROJ's JSON reader "
    "refuses.";
inline constexpr const char* kJsonText = "The PROJJSON string %s is not valid UTF-8 text.";
// GML.
inline constexpr const char* kXmlNotUtf8 =
    "%s (%p) is not UTF-8; as Latin-1, its XML makes GDAL's parser answer in bytes that "
    "are no UTF-8 (a character split in a tag or a message, a reference to no character), "
    "which GDAL's bindings cannot pass.";
inline constexpr const char* kXmlTree =
    "The XML parser (gdal.ParseXMLString) returned a tree of more nodes than GML of %p "
    "characters can make: one that holds itself, or the same part over and over, which is not "
    "walked.";
inline constexpr const char* kXmlQuote =
    "The GML value %s holds a '\"', which GDAL writes unescaped into the WKT it makes of GML.";
// PROJ text.
inline constexpr const char* kProjValue =
    "The PROJ value %s (%p) is empty, ends in ',' or '=', or holds a blank, ';', '#', a control "
    "character or a leading quote, which PROJ reads otherwise when it writes it again.";
inline constexpr const char* kProjName =
    "The PROJ parameter %s holds a quote or a control character.";
inline constexpr const char* kProjParameterName =
    "%s is not a plain parameter name (ASCII letters, digits, '_') for the PROJ text of a "
    "method.";
inline constexpr const char* kRemarkDot =
    "The PROJ text %s of a remark would end early at '. ' once written plainly.";
// Names and places.
inline constexpr const char* kNotPlainFile =
    "%s (%p) is not a plain file name: no blank, ';', '#', quote, '+', '=' or control character.";
inline constexpr const char* kClimbingName =
    "%s (%p) climbs out of the folders PROJ looks it up in with '..', and out of the path of "
    "the endpoint PROJ would ask for it.";
inline constexpr const char* kFileUrl =
    "%s (%p) is a URL, which PROJ would fetch from the host it names.";
inline constexpr const char* kIdentifier =
    "The identifier part %s is not a plain name (ASCII letters, digits, '_', '-', '.'); GDAL "
    "would read it as a reference of its own.";
inline constexpr const char* kIdentifierFile =
    "The identifier %s names no authority of PROJ's database; GDAL would open it as a file "
    "name when it transforms.";
inline constexpr const char* kIdentifierFileThere =
    "The identifier %s names no authority of PROJ's database, and a file of that name is in "
    "the working directory, which GDAL would open when it transforms.";
}  // namespace why

}  // namespace orb::reference_guard
