// Character and paragraph formatting as Word's Font and ParagraphFormat
// objects name it, mapped onto w:rPr and w:pPr. Reads follow a chain of
// property nodes (most specific first: a run, its character style and the
// styles it is based on, ..., the document defaults); writes go to one node
// and keep the element order the schema asks for.
#pragma once

#include "platform/wordproc/automation.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace bb::wp {

// Word's wdUndefined: what a property of a range answers when its parts differ.
inline constexpr std::int32_t kUndefined = 9999999;
// wdColorAutomatic.
inline constexpr std::int32_t kColorAutomatic = -16777216;

// The 28 properties CopyFont reads and writes, in its order.
const std::vector<std::string>& copyFontProperties();
// The paragraph properties ParagraphFormat answers (and assignment copies).
const std::vector<std::string>& paragraphFormatProperties();

bool isFontProperty(std::string_view name);       // without regard to case
bool isParagraphProperty(std::string_view name);

// Reads a property through the chain; the value of the first node that sets
// it, else Word's default. Raises AutomationError for an unknown property.
Variant readFontProperty(const std::vector<pugi::xml_node>& chain, std::string_view name);
Variant readParagraphProperty(const std::vector<pugi::xml_node>& chain, std::string_view name);
// Writes a property on a w:rPr / w:pPr. Raises AutomationError for an unknown
// property or a value of the wrong kind. wdUndefined and an empty text leave
// the property as it is (CopyFont copies what a mixed range answers).
void writeFontProperty(pugi::xml_node rPr, std::string_view name, const Variant& value);
void writeParagraphProperty(pugi::xml_node pPr, std::string_view name, const Variant& value);

// The w:rPr / w:pPr of an owner (w:r, w:p, w:style, w:pPr for the paragraph
// mark, w:rPrDefault, w:pPrDefault), created in schema order when missing.
pugi::xml_node ensureRunProperties(pugi::xml_node owner);
pugi::xml_node ensureParagraphProperties(pugi::xml_node owner);
// A child of a w:rPr, w:pPr or w:style, found or created at its schema place.
pugi::xml_node propertyChild(pugi::xml_node container, const char* name);

// What a Font or ParagraphFormat object stands on: one or more targets (the
// runs of a range, or one style), each with its read chain and the node that
// takes writes.
class FormatTarget {
public:
    virtual ~FormatTarget() = default;
    // One chain per part of the target; a property whose parts differ reads
    // as wdUndefined (texts as "").
    virtual std::vector<std::vector<pugi::xml_node>> readChains() = 0;
    // The nodes to write (w:rPr for a font, w:pPr for a paragraph format),
    // created as needed.
    virtual std::vector<pugi::xml_node> writeNodes() = 0;
    // Called after every write (a document marks itself changed).
    virtual void changed() {}
};

// Font and ParagraphFormat automation objects over a target. Assigning one to
// a property of the other kind's owner is done by copyFormat.
ObjectPtr makeFontObject(std::shared_ptr<FormatTarget> target);
ObjectPtr makeParagraphFormatObject(std::shared_ptr<FormatTarget> target);
// Reads every property of `from` (a Font or ParagraphFormat object) and
// writes it to `to`, in the order of the property list (CopyFont's order for
// fonts).
void copyFormat(Object& from, Object& to);

} // namespace bb::wp
