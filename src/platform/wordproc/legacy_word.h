// The conversion of binary Word 97-2003 documents (.doc) into .docx bytes.
// The engine reads only WordprocessingML; a program that runs the document
// view server installs a converter through it, and from then on every place
// that opens a Word file (opening, InsertFile, import, comparison) takes .doc
// files too. Without one they are refused with a clear message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bb::wp {

// Returns the .docx bytes of a .doc; throws std::exception saying why not.
using LegacyWordConverter = std::function<std::string(std::string_view docBytes, const std::string& name)>;

// Installs (or, with an empty function, removes) the converter. Call it at
// start-up, before documents are opened.
void setLegacyWordConverter(LegacyWordConverter converter);
const LegacyWordConverter& legacyWordConverter();

// True for the first bytes of an OLE compound file (D0 CF 11 E0).
bool isCompoundFile(std::string_view bytes);

} // namespace bb::wp
