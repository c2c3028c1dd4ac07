// What the range objects need of styles and formatting, in one place: style
// values as the automation calls pass them (built-in identifier, name or
// style object), and the Font and ParagraphFormat objects of a range.
#pragma once

#include "platform/wordproc/automation.h"
#include "platform/wordproc/document.h"

#include <memory>
#include <string>

namespace bb::wp {

// The style of a paragraph as Range.Style reads it (its name).
Variant styleOfParagraph(DocumentModel& doc, pugi::xml_node para);
// Range.Style = value: a built-in identifier (the style is added when the
// document lacks it), a style name (English built-in or local name) or a
// Style object. Identifiers 0 and above raise, as in Word.
void applyStyle(DocumentModel& doc, const LiveRange& r, const Variant& value);
// Removes direct character formatting of the range's runs and direct
// paragraph formatting of its paragraphs (styles stay).
void clearFormatting(DocumentModel& doc, const LiveRange& r);

Variant fontOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r);
void assignFont(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r, const Variant& font);
Variant paragraphFormatOfRange(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r);
void assignParagraphFormat(const std::shared_ptr<DocumentModel>& doc, const std::shared_ptr<LiveRange>& r,
                           const Variant& format);

// Document.Styles.
Variant stylesOf(const std::shared_ptr<DocumentModel>& doc);
// Application.OrganizerCopy for styles: the definition of the style named
// `name` (English or local) replaces or joins the target's.
void copyStyleByName(Package& from, Package& to, const std::string& name);

} // namespace bb::wp
