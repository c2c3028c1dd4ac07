// The package's core properties (docProps/core.xml): what Word shows as the
// document's title in its properties and what readers put in a window title.
#pragma once

#include <string>

#include "platform/wordproc/package.h"

namespace bb::wp {

// dc:title of the core properties; "" when the package has none.
std::string documentTitle(Package& package);
// Sets dc:title, making the core properties part when the package has none.
void setDocumentTitle(Package& package, const std::string& title);

} // namespace bb::wp
