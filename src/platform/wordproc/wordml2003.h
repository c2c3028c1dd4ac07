// Word 2003 XML ("XML Document", the form Word writes for SaveAs with file
// format 11): one w:wordDocument file that Word and LibreOffice's "MS Word
// 2003 XML" filter open. Made from the package the engine keeps; the package
// itself is not changed (XML parts are parsed into it on first use).
//
// What 2003 cannot express is dropped or simplified: tracked changes appear
// accepted, floating pictures become inline pictures of their size, charts
// and SmartArt without a VML fallback and the hashed protection password are
// left out, content controls keep their content only.
#pragma once

#include "platform/wordproc/package.h"

#include <string>

namespace bb::wp {

// The document as Word 2003 XML (UTF-8). Raises PackageError for a package
// without a main document or with damaged XML.
std::string wordMl2003(Package& pkg);
// Writes wordMl2003(pkg) atomically; raises PackageError naming the file.
void saveWordMl2003File(Package& pkg, const std::string& path);

} // namespace bb::wp
