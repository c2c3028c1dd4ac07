// An estimate of where the pages of a document break, until a layout engine
// comes with the desktop program: explicit page and section breaks, page
// size and margins, font sizes, line spacing, paragraph spacing, indents,
// tables and inline pictures. Characters of East Asian scripts take the width
// of the font size, others about half of it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "platform/wordproc/package.h"

namespace bb::wp {

class Pagination {
public:
    // Lays out the body of the package's main document part.
    explicit Pagination(Package& package);

    int pageCount() const { return pages_; }
    // 1-based physical page on which a body paragraph (or one in a table)
    // starts; 0 for a node that is not laid out.
    int physicalPage(pugi::xml_node para) const;
    // The number a PAGE field shows on that page: restarts of the sections'
    // page numbering taken into account.
    int displayedPage(pugi::xml_node para) const;

private:
    struct Where {
        int page = 0;
        int shown = 0;
    };
    std::unordered_map<const void*, Where> where_;
    int pages_ = 1;
};

} // namespace bb::wp
