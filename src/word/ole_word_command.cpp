/*
 * Drives the word processor's automation interface through an embedded document container:
 * opening, closing and showing the object, zoom and command bars, saving, reading words and
 * paragraphs, applying styles, template and style dialogs, tables of contents, headers and
 * footers, protection, the document map and macro bookmarks. Most methods first reach the document
 * through quietRun and docOf, then read, set or call its members by name. The container's state
 * (empty, running or active in place) decides whether a method acts at all. Edits to content lift
 * protection first. Macro bookmarks get names built from the macro name, a marker and the span,
 * and ApplyMacroValues later cuts the name at that marker to find the value to put in.
 */
#include "word/ole_word_command.h"

#include <cmath>
#include <cstdlib>

#include "common/file_util.h"
#include "common/ini.h"
#include "common/text.h"
#include "common/ui_port.h"
#include "platform/wordproc/protection.h"
#include "platform/wordproc/word_constants.h"

namespace bb::word {

namespace {

using container::kStateActive;
using container::kStateEmpty;
using container::kStateRunning;
using container::kVerbPrimary;

// The document object the container holds; empty when there is none.
TQmVariant docOf(Container& c) {
    // Any exception while fetching the object becomes an empty variant instead of escaping to the
    // caller.
    try {
        return TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

// Container calls made quietly: a failure leaves the state as it is.
void quietRun(Container& c) {
    // Runs the server so its document can be reached; a failure is swallowed and the caller
    // carries on with the container's current state.
    try {
        c.Run();
    } catch (const std::exception&) {
    }
}

// Only the in-place active state counts; a running but inactive object gives false, so methods
// gated on this do nothing until the object is shown in place.
bool activeInPlace(Container& c) { return c.State() == kStateActive; }

} // namespace

// ---------------------------------------------------------------- container and document

int TOleWordCommand::OpenDocumentFile(const std::string& path, Container& container) {
    // Returns 0 on success and -1 when the file is missing (the container is not touched) or when
    // both load attempts fail.
    if (!fileExists(path)) return -1;
    // The first attempt closes and destroys any object already held before loading; the retry
    // skips that teardown and loads straight away, which covers the case where the teardown itself
    // threw.
    auto attempt = [&](bool first) {
        try {
            if (first && container.State() != kStateEmpty) {
                container.Close();
                container.DestroyObject();
            }
            container.CreateObjectFromFile(path, false);
            container.Run();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    // Either attempt succeeding returns 0; only when both fail is the warning shown and -1
    // returned.
    if (attempt(true) || attempt(false)) return 0;
    ui().message("未安装word软件或word软件有问题!", kCaptionWarning, MessageIcon::Warning);
    return -1;
}

// An empty container returns at once, so a second call does nothing; otherwise Close comes before
// DestroyObject.
void TOleWordCommand::CloseObject(Container& container) {
    if (container.State() == kStateEmpty) return;
    container.Close();
    container.DestroyObject();
}

void TOleWordCommand::ActivateObject(Container& container) {
    if (container.State() != kStateEmpty) container.DoVerb(kVerbPrimary);
}

void TOleWordCommand::ShowInPlace(Container& container, bool disableBars, int zoom) {
    // Does nothing on an empty container or one already active in place, so zoom and command bars
    // are set only when the object is first shown.
    if (container.State() == kStateEmpty || activeInPlace(container)) return;
    container.SetVisible(true);
    container.DoVerb(kVerbPrimary);
    SetZoom(container, zoom);
    if (disableBars) DisableCommandBars(container);
    else EnableCommandBars(container);
}

// A percent of 0 selects best page fit; any other value, e.g. 120, is set as the zoom percentage
// unchanged.
void TOleWordCommand::SetZoom(Container& container, int percent) {
    quietRun(container);
    TQmVariant window = GetPropRaising(docOf(container), "ActiveWindow");
    TQmVariant z = GetPropRaising(GetPropRaising(window, "View"), "Zoom");
    if (percent != 0) SetProp(z, "Percentage", percent);
    else SetProp(z, "PageFit", wp::wd::kPageFitBestFit);
}

void TOleWordCommand::EnableCommandBars(Container& container) {
    if (container.State() == kStateEmpty) return;
    quietRun(container);
    TQmVariant bars = GetProp(docOf(container), "CommandBars");
    int count = GetProp(bars, "Count").toInt();
    // Command bar items are numbered from 1, so the loop runs 1 to Count inclusive; a Count of 0
    // changes nothing.
    for (int i = 1; i <= count; ++i) SetProp(GetPropAt(bars, "Item", i), "Enabled", true);
}

void TOleWordCommand::DisableCommandBars(Container& container) {
    quietRun(container);
    TQmVariant bars = GetProp(docOf(container), "CommandBars");
    int count = GetProp(bars, "Count").toInt();
    // Each item's Enabled flag is read first and only bars still enabled are switched off.
    for (int i = 1; i <= count; ++i)
        if (GetProp(GetPropAt(bars, "Item", i), "Enabled").toBool()) SetProp(GetPropAt(bars, "Item", i), "Enabled", false);
}

bool TOleWordCommand::IsModified(Container& container) {
    quietRun(container);
    TQmVariant saved = GetProp(docOf(container), "Saved");
    // When Saved cannot be read, the default true is used, so an unreachable document reports as
    // not modified.
    return !saved.toBool(true);
}

bool TOleWordCommand::SaveDocumentAs(Container& container, const std::string& path) {
    // A container not yet running is started first. SaveAs is tried twice with the path and a
    // second argument of 0; the first success returns true, two failures return false with no
    // message.
    if (container.State() != kStateRunning) quietRun(container);
    TQmVariant doc = docOf(container);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ExecRaising(doc, "SaveAs", {wp::Variant(path), wp::Variant(std::int32_t(0))});
            return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

int TOleWordCommand::GetWordVersion(const TQmVariant& app) {
    std::string text = GetProp(app, "Version").toText();
    // Reads the leading number of the Version text and drops the fraction: "16.0" gives 16; text
    // with no leading number gives 0.
    return static_cast<int>(std::trunc(std::strtod(text.c_str(), nullptr)));
}

// ---------------------------------------------------------------- content

void TOleWordCommand::ClearDocument(Container& container) {
    if (!activeInPlace(container)) return;
    TQmVariant doc = docOf(container);
    // An unprotected document (ProtectionType -1) is emptied directly. A protected one is
    // unprotected with type -10 (any type) and an empty password, emptied, and then given
    // form-field protection whatever type it had before.
    if (GetProp(doc, "ProtectionType").toInt(-1) == -1) {
        Exec(GetProp(doc, "Content"), "Delete");
    } else {
        Unprotect(container, -10, "");
        Exec(GetProp(doc, "Content"), "Delete");
        ProtectFormFields(container);
    }
}

bool TOleWordCommand::InsertFileIntoDocument(Container& container, const std::string& path) {
    // False only when the file is missing. The object is shown and run, and any protection is
    // lifted before the file is inserted into the content range; protection is not put back
    // afterwards.
    if (!fileExists(path)) return false;
    container.SetVisible(true);
    quietRun(container);
    Unprotect(container, -10, "");
    ExecRaising(GetProp(docOf(container), "Content"), "InsertFile", {wp::Variant(path)});
    return true;
}

void TOleWordCommand::InsertPageBreakBefore(const TQmVariant& range) {
    // Collapses the range to its start and inserts the page break there, so the break comes before
    // the range's text.
    SetProp(range, "End", GetProp(range, "Start").value());
    Exec(range, "InsertBreak", wp::Variant(wp::wd::kPageBreak));
}

void TOleWordCommand::GoToDocumentStart(Container& container) {
    quietRun(container);
    TQmVariant sel = GetProp(GetProp(docOf(container), "Application"), "Selection");
    // Moves the application's selection to the first line of the document.
    Exec(sel, "GoTo", wp::wd::kGoToLine, wp::wd::kGoToFirst);
}

std::string TOleWordCommand::FirstWords(const TQmVariant& range, int n) {
    TQmVariant words = GetPropRaising(range, "Words");
    int count = GetPropRaising(words, "Count").toInt();
    // Words keep the spaces after them, so joining them and trimming the ends
    // gives the text as written ("Project scope"), and Chinese words as they run.
    std::string text;
    try {
        // At most n words are joined, starting from word 1; with n 0 or less the loop never runs
        // and the result is empty.
        for (int i = 1; i <= count && i <= n; ++i)
            text += GetPropRaising(GetPropRaising(words, "Item", {wp::Variant(i)}), "Text").toText();
    } catch (const std::exception&) {
        // If any word cannot be read, the fixed placeholder text is returned instead of the words
        // joined so far.
        return "文档内容...";
    }
    // Trimming removes spaces, tabs, line ends, vertical tabs, form feeds and bell characters from
    // both ends.
    return std::string(trimAny(text, " \t\r\n\v\f\a"));
}

std::string TOleWordCommand::OpeningWords(Container& container, int n) {
    // An empty container returns a fixed text instead of reading anything; otherwise the first n
    // words of paragraph 1 are returned.
    if (container.State() == kStateEmpty) return "ole is Empty!";
    quietRun(container);
    TQmVariant paragraphs = GetPropRaising(docOf(container), "Paragraphs");
    TQmVariant r = GetPropRaising(GetPropRaising(paragraphs, "Item", {wp::Variant(std::int32_t(1))}), "Range");
    return FirstWords(r, n);
}

int TOleWordCommand::GetParagraphs(Container& container, TQmVariant& paragraphs) {
    quietRun(container);
    // The collection comes back through the out parameter with its count as the result, so callers
    // loop from 1 to the count with GetParagraphLevel.
    paragraphs = GetProp(docOf(container), "Paragraphs");
    return GetProp(paragraphs, "Count").toInt();
}

int TOleWordCommand::GetParagraphLevel(const TQmVariant& paragraphs, int i, TQmVariant& range) {
    // Fills range with paragraph i's range and returns that paragraph's outline level.
    TQmVariant p = GetPropAt(paragraphs, "Item", i);
    range = GetProp(p, "Range");
    return GetProp(p, "OutlineLevel").toInt();
}

// ---------------------------------------------------------------- styles

void TOleWordCommand::SetRangeStyle(const TQmVariant& range, int styleId) {
    // Only negative ids are applied; zero or a positive id leaves the range as it was. The same
    // gate guards every style method below.
    if (styleId < 0) SetProp(range, "Style", styleId);
}

void TOleWordCommand::ResetRangeStyle(const TQmVariant& range, int styleId) {
    if (styleId >= 0) return;
    // Direct formatting is cleared through the application's selection spread over the range, then
    // the selection is collapsed to the range's end before the style is set, so the style lands on
    // text with no leftover direct formatting.
    wp::Variant s = GetProp(range, "Start").value();
    wp::Variant e = GetProp(range, "End").value();
    TQmVariant sel = GetPropRaising(GetPropRaising(GetPropRaising(range, "Document"), "Application"), "Selection");
    SetProp(sel, "Start", s);
    SetProp(sel, "End", e);
    Exec(sel, "ClearFormatting");
    SetProp(sel, "Start", e);
    SetProp(sel, "End", e);
    SetProp(range, "Style", styleId);
}

void TOleWordCommand::SetTableStyles(const TQmVariant& range, int styleId) {
    if (styleId >= 0) return;
    TQmVariant tables = GetProp(range, "Tables");
    int count = GetProp(tables, "Count").toInt();
    // Each table inside the range gets the same clear-then-style treatment, counting tables from
    // 1.
    for (int i = 1; i <= count; ++i) ResetRangeStyle(GetProp(GetPropAt(tables, "Item", i), "Range"), styleId);
}

void TOleWordCommand::SetAllTableStyles(Container& container, int styleId) {
    if (styleId >= 0) return;
    quietRun(container);
    TQmVariant doc = docOf(container);
    int count = GetProp(GetProp(doc, "Tables"), "Count").toInt();
    // Unlike SetTableStyles, this only sets the style on every table of the document, without
    // clearing direct formatting first.
    for (int i = 1; i <= count; ++i)
        SetProp(GetProp(GetPropAt(GetProp(doc, "Tables"), "Item", i), "Range"), "Style", styleId);
}

void TOleWordCommand::CopyFont(const TQmVariant& source, const TQmVariant& target) {
    enum Kind { Bool, Text, Real };
    static const std::pair<const char*, Kind> properties[28] = {
        {"Italic", Bool},         {"Bold", Bool},           {"NameFarEast", Text},
        {"NameAscii", Text},      {"NameOther", Text},      {"Name", Text},
        {"Size", Real},           {"Underline", Real},      {"UnderlineColor", Real},
        {"StrikeThrough", Real},  {"DoubleStrikeThrough", Real}, {"Outline", Real},
        {"Emboss", Real},         {"Shadow", Real},         {"Hidden", Real},
        {"SmallCaps", Real},      {"AllCaps", Real},        {"Color", Real},
        {"Engrave", Real},        {"Superscript", Real},    {"Subscript", Real},
        {"Spacing", Real},        {"Scaling", Real},        {"Position", Real},
        {"Kerning", Real},        {"Animation", Real},      {"DisableCharacterSpaceGrid", Bool},
        {"EmphasisMark", Real}};
    // values is indexed in step with properties. All 28 source values are read and converted by
    // kind (bool, text or real) before any is written to the target, in the same order.
    wp::Variant values[28];
    for (int i = 0; i < 28; ++i) {
        TQmVariant v = GetProp(source, properties[i].first);
        switch (properties[i].second) {
        case Bool: values[i] = v.toBool(); break;
        case Text: values[i] = v.toText(); break;
        case Real: values[i] = v.toReal(); break;
        }
    }
    for (int i = 0; i < 28; ++i) SetProp(target, properties[i].first, values[i]);
}

// ---------------------------------------------------------------- template dialogs

void TOleWordCommand::showTemplateDialog(Container& container, const std::string& path, int dialog) {
    // Loads the template into the container, activates it, shows the chosen application dialog
    // with command bars off, and saves back to the same path, so the choices made in the dialog
    // end up in the template file.
    container.CreateObjectFromFile(path, false);
    container.DoVerb(kVerbPrimary);
    TQmVariant dialogs = GetProp(GetProp(docOf(container), "Application"), "Dialogs");
    DisableCommandBars(container);
    Exec(GetPropAt(dialogs, "Item", dialog), "Show");
    SaveDocumentAs(container, path);
}

void TOleWordCommand::ShowPageSetupDialog(Container& container, const std::string& path) {
    showTemplateDialog(container, path, kDialogPageSetup);
}

void TOleWordCommand::ShowPageNumberDialog(Container& container, const std::string& path) {
    showTemplateDialog(container, path, kDialogPageNumbers);
}

// carry: 0 nothing (numbering), 1 paragraph format, 2 font.
void TOleWordCommand::showStyleDialog(Container& container, const std::string& path, int styleId, int dialog,
                                      int carry) {
    // The style is put on the selection so the dialog opens with its settings. After the dialog,
    // carry 1 copies the selection's whole paragraph format into the style and carry 2 copies its
    // font property by property through CopyFont.
    container.CreateObjectFromFile(path, false);
    DisableCommandBars(container);
    container.DoVerb(kVerbPrimary);
    TQmVariant doc = docOf(container);
    TQmVariant app = GetProp(doc, "Application");
    TQmVariant sel = GetProp(app, "Selection");
    TQmVariant style = GetPropAt(GetProp(doc, "Styles"), "Item", styleId);
    SetProp(sel, "Style", style.value());
    TQmVariant d = GetPropAt(GetProp(app, "Dialogs"), "Item", dialog);
    DisableCommandBars(container);
    Exec(d, "Show");
    if (carry == 1) SetProp(style, "ParagraphFormat", GetProp(sel, "ParagraphFormat").value());
    if (carry == 2) CopyFont(GetProp(sel, "Font"), GetProp(style, "Font"));
    std::string name = GetProp(style, "NameLocal").toText();
    // The style is then copied by its local name from the open document into the file at path,
    // with the document's full name as the source.
    Exec(app, "OrganizerCopy", GetProp(doc, "FullName"), path, name, 0);
}

void TOleWordCommand::ShowNumberingDialog(Container& container, const std::string& path, int styleId) {
    showStyleDialog(container, path, styleId, kDialogBulletsAndNumbering, 0);
}

void TOleWordCommand::ShowParagraphDialog(Container& container, const std::string& path, int styleId) {
    showStyleDialog(container, path, styleId, kDialogParagraph, 1);
}

void TOleWordCommand::ShowFontDialog(Container& container, const std::string& path, int styleId) {
    showStyleDialog(container, path, styleId, kDialogFont, 2);
}

// ---------------------------------------------------------------- TOC, headers, footers

void TOleWordCommand::InsertToc(Container& container, const std::string& title) {
    // Every call is quiet: one that fails leaves the others to run.
    try {
        // The content range is collapsed to position 0 so the table of contents is added at the
        // very start. Its first-line indent is set to 0, the title is written at position 0 with a
        // paragraph mark after it, and style item -63 is applied to that range.
        quietRun(container);
        TQmVariant doc = docOf(container);
        TQmVariant r = GetProp(doc, "Content");
        SetProp(r, "Start", std::int32_t(0));
        SetProp(r, "End", std::int32_t(0));
        TQmVariant toc = Exec(GetProp(doc, "TablesOfContents"), "Add", r.value());
        r = GetProp(toc, "Range");
        SetProp(GetProp(r, "ParagraphFormat"), "FirstLineIndent", std::int32_t(0));
        SetProp(r, "Start", std::int32_t(0));
        SetProp(r, "End", std::int32_t(0));
        SetProp(r, "Text", title);
        Exec(r, "InsertParagraphAfter");
        SetProp(r, "Style", GetPropAt(GetProp(doc, "Styles"), "Item", -63).value());
    } catch (const std::exception&) {
    }
}

bool TOleWordCommand::InsertBreakAfterToc(Container& container, int breakType) {
    quietRun(container);
    TQmVariant tocs = GetProp(docOf(container), "TablesOfContents");
    int n = GetProp(tocs, "Count").toInt();
    if (n <= 0) return false;
    // Works on the last table of contents (item Count) and inserts the break one position before
    // its range end, e.g. an end of 120 puts the break at 119, then refreshes that table's page
    // numbers. False when there is none.
    TQmVariant toc = GetPropAt(tocs, "Item", n);
    TQmVariant r = GetProp(toc, "Range");
    int end = GetProp(r, "End").toInt();
    SetProp(r, "Start", end - 1);
    SetProp(r, "End", end - 1);
    Exec(r, "InsertBreak", wp::Variant(std::int32_t(breakType)));
    Exec(toc, "UpdatePageNumbers");
    return true;
}

void TOleWordCommand::setHeaderFooterText(const TQmVariant& section, const char* which, const std::string& text,
                                          int styleId) {
    // Writes text into item 1 of the section's headers or footers, styles it only for a negative
    // id, and links it to the previous section's.
    TQmVariant h = GetPropAt(GetProp(section, which), "Item", 1);
    TQmVariant r = GetProp(h, "Range");
    SetProp(r, "Text", text);
    SetRangeStyle(r, styleId);
    SetProp(h, "LinkToPrevious", true);
}

void TOleWordCommand::SetHeaderText(const TQmVariant& section, const std::string& text, int styleId) {
    setHeaderFooterText(section, "Headers", text, styleId);
}

void TOleWordCommand::SetFooterText(const TQmVariant& section, const std::string& text, int styleId) {
    setHeaderFooterText(section, "Footers", text, styleId);
}

// ---------------------------------------------------------------- protection

int TOleWordCommand::GetProtectionType(Container& container) {
    // An object not active in place reads as -1, the same value a readable but unprotected
    // document gives.
    if (!activeInPlace(container)) return -1;
    return GetPropRaising(docOf(container), "ProtectionType").toInt(-1);
}

bool TOleWordCommand::IsFormProtected(Container& container) { return GetProtectionType(container) == 2; }

void TOleWordCommand::Protect(Container& container, int type, const std::string& password) {
    if (!activeInPlace(container)) return;
    TQmVariant doc = docOf(container);
    // Any existing protection is removed first without a password, then the requested type is
    // applied with the given password.
    if (GetPropRaising(doc, "ProtectionType").toInt(-1) != -1) ExecRaising(doc, "Unprotect");
    ExecRaising(doc, "Protect", {wp::Variant(std::int32_t(type)), wp::Variant(false), wp::Variant(password)});
}

// Type 2 is the form protection that IsFormProtected tests for; the password is empty.
void TOleWordCommand::ProtectFormFields(Container& container) { Protect(container, 2, ""); }

void TOleWordCommand::Unprotect(Container& container, int type, const std::string& password) {
    if (container.State() == kStateEmpty) return;
    TQmVariant doc = docOf(container);
    int pt = GetProp(doc, "ProtectionType").toInt(-1);
    // Type -10 matches any protection; any other type unprotects only when it equals the current
    // one, e.g. type 2 on a type-3 document does nothing. An unprotected document (-1) is left
    // alone.
    if (pt != -1 && (type == -10 || type == pt)) Exec(doc, "Unprotect", wp::Variant(password));
}

void TOleWordCommand::AddEditableRange(Container& container, int start, int end) {
    try {
        if (!activeInPlace(container)) return;
        TQmVariant doc = docOf(container);
        TQmVariant content = GetPropRaising(doc, "Content");
        int s = GetPropRaising(content, "Start").toInt();
        int e = GetPropRaising(content, "End").toInt();
        // The span is clamped to the content range, e.g. 5..900 over content 0..400 becomes
        // 5..400. It is given an editor for everyone and the document is then protected with type
        // 3; any failure is swallowed.
        start = std::max(start, s);
        end = std::min(end, e);
        TQmVariant r = ExecRaising(doc, "Range", {wp::Variant(std::int32_t(start)), wp::Variant(std::int32_t(end))});
        ExecRaising(GetPropRaising(r, "Editors"), "Add", {wp::Variant(std::int32_t(wp::kEditorEveryone))});
        Protect(container, 3, "");
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- document map

void TOleWordCommand::ShowDocumentMap(Container& container) {
    try {
        quietRun(container);
        TQmVariant w = GetPropRaising(docOf(container), "ActiveWindow");
        // Turns the map on only when it is off; failures are swallowed.
        if (!GetPropRaising(w, "DocumentMap").toBool()) SetPropRaising(w, "DocumentMap", true);
    } catch (const std::exception&) {
    }
}

void TOleWordCommand::HideDocumentMap(Container& container) {
    try {
        quietRun(container);
        TQmVariant w = GetPropRaising(docOf(container), "ActiveWindow");
        // Turns the map off only when it is on; failures are swallowed.
        if (GetPropRaising(w, "DocumentMap").toBool()) SetPropRaising(w, "DocumentMap", false);
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- macro bookmarks

void TOleWordCommand::AddMacroBookmark(Container& container, int start, int end, const std::string& macroName) {
    try {
        if (!activeInPlace(container)) return;
        // The name is the macro name, the marker, then start and end joined by an underscore, e.g.
        // span 10..25 ends the name in "10_25". The bookmark is added under that name first, then
        // given its span.
        std::string name = macroName + kMacroBookmarkMarker + std::to_string(start) + "_" + std::to_string(end);
        TQmVariant b = ExecRaising(GetPropRaising(docOf(container), "Bookmarks"), "Add", {wp::Variant(name)});
        SetPropRaising(b, "Start", std::int32_t(start));
        SetPropRaising(b, "End", std::int32_t(end));
    } catch (const std::exception&) {
    }
}

// Returns -2 when not active in place, 0 after deleting the first bookmark whose span contains
// position (both ends included), and -1 when none does or reading fails; only one bookmark is
// deleted even if several contain it.
int TOleWordCommand::DeleteBookmarkAt(Container& container, int position) {
    if (!activeInPlace(container)) return -2;
    try {
        TQmVariant marks = GetPropRaising(docOf(container), "Bookmarks");
        int count = GetPropRaising(marks, "Count").toInt();
        for (int i = 1; i <= count; ++i) {
            TQmVariant b = GetPropRaising(marks, "Item", {wp::Variant(std::int32_t(i))});
            if (GetPropRaising(b, "Start").toInt() <= position && position <= GetPropRaising(b, "End").toInt()) {
                ExecRaising(b, "Delete");
                return 0;
            }
        }
    } catch (const std::exception&) {
    }
    return -1;
}

void TOleWordCommand::ApplyMacroValues(const TQmVariantList& bookmarks, const std::string& iniPath) {
    IniFile ini = IniFile::load(iniPath);
    for (const TQmVariant& b : bookmarks) {
        std::string n = GetProp(b, "Name").toText();
        auto p = n.find(kMacroBookmarkMarker);
        // Names without the marker are skipped; the part before the first marker is the key in the
        // macro section of the ini file.
        if (p == std::string::npos) continue;
        std::string value = ini.get(kMacroSection, n.substr(0, p), "");
        // An empty or missing value leaves the bookmark's text as it was.
        if (!value.empty()) SetProp(GetProp(b, "Range"), "Text", value);
    }
}

} // namespace bb::word
