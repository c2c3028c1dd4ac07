/*
 * Loads, saves and applies the book style. InitStyle fills the template and backup lists and the
 * defaults, then overrides them from BookStyle.ini. The two keep switches have no fields of their
 * own: bodyStyle and tableStyle hold 0 when kept and a built-in style id otherwise.
 * BackupTemplates and RestoreTemplates work as a pair over matching indexes of templates and
 * backups. ApplyBodyAndTableStyles sends the chosen ids to Word through TOleWordCommand.
 */
#include "word/book_style.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "common/file_util.h"
#include "common/ini.h"
#include "common/program_folder.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

namespace bb::word {

namespace {

const char* kKeyToc = "blmulu";
const char* kKeyHeader = "blYemei";
const char* kKeyFooter = "blYejiao";
const char* kKeyPageNumbers = "blPagenumber";
const char* kKeyPosition = "PagenumberptCol";
const char* kKeyAlignment = "PagenumberptRow";
const char* kKeyAfterToc = "blYemaStartofmuluend";
const char* kKeyKeepBody = "blZwKeepStyle";
const char* kKeyKeepTable = "blTableKeepStyle";

// A decimal integer with optional sign and surrounding blanks; anything else
// is no number.
std::optional<int> toInt(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // A leading '+' is dropped because from_chars accepts only '-'. Example: " +12 " gives 12,
    // while "12a", "--1" and a text of blanks only give nothing.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

} // namespace

void TBookStyle::InitStyle() {
    templates = {"style1.dot", "style2.dot", "style3.dot", "style4.dot"};
    backups = {"bakstyle1.dot", "bakstyle2.dot", "bakstyle3.dot", "bakstyle4.dot"};
    currentTemplate = templates[0];
    tocTitle = kDefaultTocTitle;
    // Body and table styles start out forced rather than kept; LoadSettings may switch either to
    // kept, which sets its id to 0.
    bodyStyle = kStyleBodyText;
    tableStyle = kStyleTableText;
    headerOn = false;
    footerOn = false;
    pageNumbersOn = true;
    pageNumberPosition = 0;
    pageNumberAlignment = 1;
    numberingAfterToc = true;
    LoadSettings();
}

std::string TBookStyle::StyleFolder() const { return programFolder() + names::kStyleFolder; }

std::string TBookStyle::IniPath() const { return StyleFolder() + kBookStyleIni; }

void TBookStyle::LoadSettings() {
    if (!fileExists(IniPath())) return;
    IniFile ini = IniFile::load(IniPath());
    // Each key is parsed on its own, so one bad key is skipped without affecting the others.
    auto read = [&](const char* key) { return toInt(ini.value(kBookStyleSection, key)); };
    if (auto v = read(kKeyToc)) tocOn = *v != 0;
    if (auto v = read(kKeyHeader)) headerOn = *v != 0;
    if (auto v = read(kKeyFooter)) footerOn = *v != 0;
    if (auto v = read(kKeyPageNumbers)) pageNumbersOn = *v != 0;
    if (auto v = read(kKeyPosition)) pageNumberPosition = *v;
    if (auto v = read(kKeyAlignment)) pageNumberAlignment = *v;
    if (auto v = read(kKeyAfterToc)) numberingAfterToc = *v != 0;
    // The stored values are keep flags: a nonzero value sets the id to 0, and 0 sets the built-in
    // body or table id.
    if (auto v = read(kKeyKeepBody)) SetKeepBodyStyle(*v != 0);
    if (auto v = read(kKeyKeepTable)) SetKeepTableStyle(*v != 0);
}

void TBookStyle::SaveSettings() const {
    makeFolders(StyleFolder());
    // The nine keys are set on what load returns for the current file, not on an empty file.
    IniFile ini = IniFile::load(IniPath());
    auto write = [&](const char* key, int v) { ini.set(kBookStyleSection, key, std::to_string(v)); };
    write(kKeyToc, tocOn ? 1 : 0);
    write(kKeyHeader, headerOn ? 1 : 0);
    write(kKeyFooter, footerOn ? 1 : 0);
    write(kKeyPageNumbers, pageNumbersOn ? 1 : 0);
    write(kKeyPosition, pageNumberPosition);
    write(kKeyAlignment, pageNumberAlignment);
    write(kKeyAfterToc, numberingAfterToc ? 1 : 0);
    write(kKeyKeepBody, KeepBodyStyle() ? 1 : 0);
    write(kKeyKeepTable, KeepTableStyle() ? 1 : 0);
    ini.save(IniPath());
}

std::string TBookStyle::CurrentTemplatePath() const { return StyleFolder() + currentTemplate; }

std::string TBookStyle::TemplatePath(int i) const {
    // With no templates the path is the style folder itself. An index past the end of a list
    // shorter than four also falls back to the first template.
    if (templates.empty()) return StyleFolder();
    if (i < 0 || i > 3 || static_cast<std::size_t>(i) >= templates.size()) i = 0;
    return StyleFolder() + templates[static_cast<std::size_t>(i)];
}

void TBookStyle::SelectTemplate(int i) {
    if (i < 0 || i > 3 || static_cast<std::size_t>(i) >= templates.size()) return;
    currentTemplate = templates[static_cast<std::size_t>(i)];
}

void TBookStyle::BackupTemplates() const {
    const std::string folder = StyleFolder();
    for (std::size_t i = 0; i < templates.size() && i < backups.size(); ++i) {
        // The old backup is removed before copying, so a backup from an earlier run is never kept
        // in place of this one.
        removeFile(folder + backups[i]);
        copyFileReplacing(folder + templates[i], folder + backups[i]);
    }
}

void TBookStyle::RestoreTemplates() const {
    const std::string folder = StyleFolder();
    for (std::size_t i = 0; i < templates.size() && i < backups.size(); ++i) {
        const std::string tpl = folder + templates[i];
        const std::string bak = folder + backups[i];
        if (!fileExists(bak)) {
            // No backup: the template was missing when the dialog opened.
            removeFile(tpl);
            continue;
        }
        // The template is replaced in one step and the backup goes only once
        // its bytes are in place, so a failed copy never loses both.
        auto bytes = readFile(bak);
        // An unreadable backup or a failed write leaves both the template and its backup as they
        // are, so a later restore can try again.
        if (!bytes) continue;
        try {
            writeFileAtomic(tpl, *bytes);
        } catch (const std::exception&) {
            continue;
        }
        removeFile(bak);
    }
}

std::string TBookStyle::StartDocumentPath() const {
    const std::string folder = StyleFolder();
    std::string path = folder + "startdot.dot";
    if (!fileExists(path)) path = folder + "style1.dot";
    // When wordVersion() is above 11, the .docx start document replaces startdot.dot; in either
    // case style1.dot is used when the chosen file is missing.
    if (wordVersion() > 11) {
        path = folder + "startdot2007.docx";
        if (!fileExists(path)) path = folder + "style1.dot";
    }
    return path;
}

void TBookStyle::ApplyBodyAndTableStyles(const TQmVariant& range) const {
    TOleWordCommand cmd;
    // The per-paragraph path is taken only when the body is forced, tables keep their style and
    // the range holds at least one table. Otherwise the whole range is reset and the table styles
    // are set with tableStyle.
    if (bodyStyle != 0 && tableStyle == 0 && GetProp(GetProp(range, "Tables"), "Count").toInt() > 0) {
        // Tables keep their styles: only paragraphs outside them are reset.
        TQmVariant paragraphs = GetProp(range, "Paragraphs");
        const int count = GetProp(paragraphs, "Count").toInt();
        // Word's collections are indexed from 1, so the loop runs from 1 to Count inclusive.
        for (int i = 1; i <= count; ++i) {
            TQmVariant p = GetProp(GetPropAt(paragraphs, "Item", i), "Range");
            if (!GetPropAt(p, "Information", 12).toBool()) cmd.ResetRangeStyle(p, bodyStyle);
        }
        return;
    }
    cmd.ResetRangeStyle(range, bodyStyle);
    cmd.SetTableStyles(range, tableStyle);
}

} // namespace bb::word
