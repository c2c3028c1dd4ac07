// What the range objects need of styles and formatting, in one place: style
// values as the automation calls pass them (built-in identifier, name or
// style object), and the Font and ParagraphFormat objects of a range, over
// the style model (styles.h) and the formatting objects (formatting.h).
#pragma once

#include "platform/wordproc/automation.h"
#include "platform/wordproc/document.h"

#include <memory>
#include <string>

namespace bb::wp {

// The style of a paragraph as Range.Style reads it: a Style object.
Variant styleOfParagraph(const std::shared_ptr<DocumentModel>& doc, pugi::xml_node para);
// Range.Style = value: a built-in identifier (the style is added when the
// document lacks it), a style name (English built-in or local name) or a
// Style object. Identifiers 0 and above raise, as in Word.
void applyStyle(DocumentModel& doc, const LiveRange& r, const Variant& value);
// Removes direct character formatting of the range's runs and direct
// paragraph formatting of its paragraphs (styles stay).
void clearFormatting(DocumentModel& doc, const LiveRange& r);

// Range.Font / Range.ParagraphFormat over the runs and paragraphs of the
// range; assigning copies every property of the given object.
Variant fontOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r);
void assignFont(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r, const Variant& font);
Variant paragraphFormatOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r);
void assignParagraphFormat(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r,
                           const Variant& format);

// Document.Styles.
Variant stylesOf(const std::shared_ptr<DocumentModel>& doc);

} // namespace bb::wp
