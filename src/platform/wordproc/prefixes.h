#pragma once
// Reading parts whose producer chose other namespace prefixes.
//
// The engine names elements and attributes by their qualified names ("w:p",
// "r:id"), as Word writes them. XML lets a producer bind the same namespaces to
// any prefix, or make one the default namespace; such a part is rewritten
// once, when it is parsed, to the prefixes the engine uses, so it opens,
// round-trips and inserts like any other.

#include <pugixml.hpp>

#include <string_view>

namespace bb::wp {

// Whether the part's text binds a namespace the engine names to another
// prefix (or as the default namespace), or one of the engine's prefixes to
// another namespace. A scan of the declarations only.
bool bindsPrefixesOtherwise(std::string_view xmlBytes);

// Renames elements, attributes, declarations and the prefix lists of markup
// compatibility (mc:Ignorable and the like) to the engine's prefixes; a
// foreign namespace bound to one of them moves to a free prefix.
void useEnginePrefixes(pugi::xml_document& doc);

} // namespace bb::wp
