// Style sets and the finishing steps of a book from the command line:
// style show / style make, doc toc, doc protect.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli.h"
#include "common/file_util.h"
#include "common/program_folder.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/pagination.h"
#include "word/book_style.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

namespace bb::cli {
namespace {

using word::GetProp;
using word::GetPropAt;
using word::TQmVariant;

// The page size comes from the body's final section properties. Word stores w:w and w:h in
// twentieths of a point, about 56.7 per millimetre, so 11906 × 16838 prints "210 x 297 mm".
std::string describeStyleSet(const std::string& path) {
    auto pkg = wp::Package::openFile(path);
    std::string out;
    auto sect = pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body").child("w:sectPr");
    auto sz = sect.child("w:pgSz");
    char page[64];
    std::snprintf(page, sizeof page, "%.0f x %.0f mm", sz.attribute("w:w").as_double() / 56.7,
                  sz.attribute("w:h").as_double() / 56.7);
    out += page;
    // The numbering part is found through the main document's relationship. With no relationship,
    // or with a relationship to a missing part, the headings are reported as not numbered.
    std::string numbering = pkg.relatedPart(pkg.mainDocumentPart(), wp::rel::kNumbering);
    if (numbering.empty() || !pkg.hasPart(numbering)) return out + ", headings not numbered";
    out += ", headings";
    int n = 0;
    // Only the first abstract numbering is read, and at most six levels: n reaches 6 after the
    // sixth level, so the seventh breaks. The first text is preceded by a space, the rest by " /
    // ", for example ", headings %1 / %1.%2".
    for (auto lvl : pkg.xml(numbering).document_element().child("w:abstractNum").children("w:lvl")) {
        if (n++ == 6) break;
        out += std::string(n == 1 ? " " : " / ") + lvl.child("w:lvlText").attribute("w:val").value();
    }
    return out;
}

int runStyleShow(const Args& in) {
    Args args = in;
    expectCount(args, 1, 1);
    // withSeparator makes the folder end in a separator, so each name can be appended directly and
    // the later substr can drop exactly one character.
    const std::string folder = withSeparator(args[0]);
    for (const std::string& name : word::styleFolderFiles()) {
        std::string path = folder + name;
        if (!fileExists(path)) {
            std::printf("%-18s missing\n", name.c_str());
            continue;
        }
        // An unreadable style set is reported on its own line, and the loop goes on with the next
        // file.
        try {
            std::printf("%-18s %s\n", name.c_str(), describeStyleSet(path).c_str());
        } catch (const std::exception& e) {
            std::printf("%-18s unreadable: %s\n", name.c_str(), e.what());
        }
    }
    // The switches of "BookStyle.ini" when DIR is a program folder's style folder.
    std::string trimmedFolder = folder.substr(0, folder.size() - 1);
    if (trimmedFolder.size() >= 5 && trimmedFolder.substr(trimmedFolder.size() - 5) == "style") {
        std::string saved = programFolder();
        // TBookStyle reads its settings relative to the program folder. The style folder's parent
        // is therefore made the program folder for InitStyle, and the previous one is put back
        // right after.
        setProgramFolder(folderOf(trimmedFolder));
        word::TBookStyle s;
        s.InitStyle();
        setProgramFolder(saved);
        // The values are printed whether or not BookStyle.ini exists; when it is missing, the
        // message marks them as defaults.
        std::printf("BookStyle.ini      %s: toc %d, header %d, footer %d, page numbers %d (position %d, alignment %d), "
                    "numbering after toc %d, body style %d, table style %d\n",
                    fileExists(folder + word::kBookStyleIni) ? "present" : "missing (defaults)", s.tocOn, s.headerOn,
                    s.footerOn, s.pageNumbersOn, s.pageNumberPosition, s.pageNumberAlignment, s.numberingAfterToc,
                    s.BodyStyleId(), s.TableStyleId());
    }
    return 0;
}

int runStyleMake(const Args& in) {
    Args args = in;
    bool force = takeFlag(args, "--force");
    expectCount(args, 1, 1);
    // writeStyleSets answers the names it wrote. An empty list without --force means every file
    // was already there.
    auto written = word::writeStyleSets(withSeparator(args[0]), force);
    for (const auto& name : written) std::printf("wrote %s\n", name.c_str());
    if (written.empty()) std::printf("all style files exist (use --force to write them again)\n");
    return 0;
}

int runStyleChapterPage(const Args& in) {
    Args args = in;
    // One argument only shows the switch; a second, on or off, sets it first.
    expectCount(args, 1, 2);
    const std::string& path = args[0];
    if (!fileExists(path)) throw CliError(path + ": no such file");
    if (args.size() == 2) {
        if (args[1] != "on" && args[1] != "off") throw UsageError("the switch is on or off");
        try {
            word::setChapterStartsNewPage(path, args[1] == "on");
        } catch (const std::exception& e) {
            throw CliError(path + ": " + e.what());
        }
    }
    // The state is read from the file again, so what is printed is what the file holds after any
    // change.
    std::printf("%s: 章标题另起一页 %s\n", path.c_str(), word::chapterStartsNewPage(path) ? "on" : "off");
    return 0;
}

void openActive(const std::string& path, container::DocumentContainer& c) {
    word::TOleWordCommand cmd;
    if (!fileExists(path)) throw CliError(path + ": no such file");
    // OpenDocumentFile answers 0 on success. The existence check comes first so that a missing
    // path gets its own message.
    if (cmd.OpenDocumentFile(path, c) != 0) throw CliError(path + ": cannot be opened");
    // The primary verb activates the document in the container before any command works on it.
    c.DoVerb(container::kVerbPrimary);
}

void save(container::DocumentContainer& c, const std::string& out) {
    // SaveDocumentAs answers false when the document could not be written to OUT.
    if (!word::TOleWordCommand().SaveDocumentAs(c, out)) throw CliError(out + ": cannot be saved");
}

int runDocToc(const Args& in) {
    Args args = in;
    // Options are taken out of args before expectCount, so only FILE and OUT are left to count;
    // the order of the options on the command line does not matter.
    std::string title = takeOption(args, "--title", word::kDefaultTocTitle);
    std::string align = takeOption(args, "--align", "1");
    bool top = takeFlag(args, "--top");
    bool noNumbers = takeFlag(args, "--no-numbers");
    std::string header = takeOption(args, "--header");
    std::string footer = takeOption(args, "--footer");
    expectCount(args, 2, 2);
    container::DocumentContainer c;
    openActive(args[0], c);
    word::TOleWordCommand cmd;
    TQmVariant doc(c.OleObject());
    // The finishing steps of generation: headers and footers, the table of
    // contents, a section after it whose page numbers start at 1.
    TQmVariant sections = GetProp(doc, "Sections");
    // Word's Sections collection counts from 1, and every section gets the same header and footer
    // text.
    for (int i = 1; i <= GetProp(sections, "Count").toInt(); ++i) {
        cmd.SetHeaderText(GetPropAt(sections, "Item", i), header, word::TBookStyle::HeaderStyleId());
        cmd.SetFooterText(GetPropAt(sections, "Item", i), footer, word::TBookStyle::FooterStyleId());
    }
    cmd.InsertToc(c, title);
    if (!noNumbers) {
        cmd.InsertBreakAfterToc(c, 2);
        // The section break after the table of contents adds a section, so Count is read again
        // rather than reused.
        int count = GetProp(sections, "Count").toInt();
        int a = std::atoi(align.c_str());
        // 2 stays 2 and 0 stays 0; any other number becomes 1. std::atoi gives 0 for non-numeric
        // text, so "--align 5" centres and "--align x" aligns left.
        a = a == 2 ? 2 : a != 0 ? 1 : 0;
        const char* which = top ? "Headers" : "Footers";
        // With two or more sections, numbering starts at the second, leaving the table-of-contents
        // section unnumbered. With a single section, that section is numbered.
        for (int i = count >= 2 ? 2 : 1; i <= count; ++i) {
            TQmVariant s = GetPropAt(sections, "Item", i);
            // Only section 2 unlinks its header and footer from the previous section and restarts
            // numbering; later sections stay linked and continue the count. With one section,
            // first is false, so nothing is unlinked or restarted.
            bool first = i == 2;
            word::SetProp(GetPropAt(GetProp(s, "Footers"), "Item", 1), "LinkToPrevious", !first);
            word::SetProp(GetPropAt(GetProp(s, "Headers"), "Item", 1), "LinkToPrevious", !first);
            TQmVariant pn = GetProp(GetPropAt(GetProp(s, which), "Item", 1), "PageNumbers");
            word::SetProp(pn, "RestartNumberingAtSection", first);
            // One page-number field is added to the first header or footer of each numbered
            // section, aligned by a.
            word::Exec(pn, "Add", wp::Variant(std::int32_t(a)));
        }
    }
    save(c, args[1]);
    // The counts are read from the open document after saving, so they describe what was written
    // to OUT.
    std::printf("%d table(s) of contents, %d section(s)\n",
                GetProp(GetProp(doc, "TablesOfContents"), "Count").toInt(), GetProp(sections, "Count").toInt());
    return 0;
}

int runDocProtect(const Args& in) {
    Args args = in;
    std::string type = takeOption(args, "--type", "3");
    std::string password = takeOption(args, "--password");
    std::string editable = takeOption(args, "--editable");
    expectCount(args, 2, 2);
    int t = std::atoi(type.c_str());
    // std::atoi gives 0 for non-numeric text, so a word such as "--type ro" is refused here as
    // well.
    if (t != 2 && t != 3) throw UsageError("--type must be 2 (form fields) or 3 (read only)");
    container::DocumentContainer c;
    openActive(args[0], c);
    word::TOleWordCommand cmd;
    if (!editable.empty()) {
        auto colon = editable.find(':');
        if (colon == std::string::npos) throw UsageError("--editable wants START:END");
        // "10:25" gives start 10 and end 25; a non-numeric part becomes 0 through std::atoi.
        cmd.AddEditableRange(c, std::atoi(editable.substr(0, colon).c_str()), std::atoi(editable.substr(colon + 1).c_str()));
    }
    // The editable range is added before protection is switched on, so it is part of what Protect
    // applies.
    cmd.Protect(c, t, password);
    save(c, args[1]);
    // The protection type is read back from the document rather than echoed from --type.
    std::printf("protection type %d%s\n", cmd.GetProtectionType(c), password.empty() ? "" : ", with a password");
    return 0;
}

// The pagination estimate beside the page count Word stored at its last save
// (docProps/app.xml), when there is one.
int runDocPages(const Args& in) {
    Args args = in;
    // At least one file is needed, and every argument is taken as a file.
    expectCount(args, 1, 100000);
    int compared = 0, exact = 0, withinOne = 0;
    double relative = 0;
    for (const std::string& path : args) {
        try {
            auto pkg = wp::Package::openFile(path);
            wp::Pagination pages(pkg);
            int stored = 0;
            // A missing app.xml leaves stored at 0. A Pages value of 0 or less counts as no stored
            // count, and such a file prints "-" and stays out of the statistics.
            if (pkg.hasPart("docProps/app.xml"))
                stored = pkg.xml("docProps/app.xml").document_element().child("Pages").text().as_int();
            if (stored > 0) {
                ++compared;
                // An estimate of 12 against a stored 10 gives diff 2: neither exact nor within one
                // page, adding 0.2 to the relative sum.
                int diff = std::abs(pages.pageCount() - stored);
                exact += diff == 0;
                withinOne += diff <= 1;
                relative += static_cast<double>(diff) / stored;
                std::printf("%s\t%d\t%d\n", path.c_str(), pages.pageCount(), stored);
            } else {
                std::printf("%s\t%d\t-\n", path.c_str(), pages.pageCount());
            }
        } catch (const std::exception& e) {
            // A failing file is reported and skipped, so it neither stops the run nor enters the
            // comparison.
            std::printf("%s\terror: %s\n", path.c_str(), e.what());
        }
    }
    if (compared > 0)
        std::printf("compared %d: %d exact, %d within one page, mean relative error %.1f%%\n", compared, exact,
                    withinOne, 100.0 * relative / compared);
    return 0;
}

CliRegistrar docPages{{"doc pages", "estimate the page count of documents",
                       "bidbook-cli doc pages FILE...\n"
                       "  Prints for each FILE the engine's page estimate and the page count Word stored\n"
                       "  (docProps/app.xml, '-' when absent), then how close the estimates came.",
                       runDocPages, false}};
CliRegistrar styleShow{{"style show", "describe the style sets of a style folder",
                        "bidbook-cli style show DIR\n"
                        "  For each style set and start document in DIR: page size and heading numbering;\n"
                        "  for a program folder's style folder also the switches of BookStyle.ini.",
                        runStyleShow, false}};
CliRegistrar styleMake{{"style make", "write the four style sets and the start documents",
                        "bidbook-cli style make DIR [--force]\n"
                        "  Writes style1.dot … style4.dot, startdot.dot and startdot2007.docx into DIR.\n"
                        "  Existing files are kept unless --force.",
                        runStyleMake, false}};
CliRegistrar styleChapterPage{{"style chapter-page", "show or set whether chapters start a new page",
                               "bidbook-cli style chapter-page STYLESET [on|off]\n"
                               "  \"章标题另起一页\" of a style set's template (style1.dot …): Heading 1 starts a\n"
                               "  new page. Without on or off the switch is only shown.",
                               runStyleChapterPage, false}};
CliRegistrar docToc{{"doc toc", "add headers, footers, a table of contents and page numbers",
                     "bidbook-cli doc toc FILE OUT [--title T] [--header TEXT] [--footer TEXT]\n"
                     "                    [--align 0|1|2] [--top] [--no-numbers]\n"
                     "  As generation finishes a book: header and footer texts on every section, a table\n"
                     "  of contents at the start under the title (default \"目      录\"), a next-page\n"
                     "  section break after it and page numbers from 1 in the sections after it (footer,\n"
                     "  or header with --top; aligned left 0, centre 1, right 2).",
                     runDocToc, false}};
CliRegistrar docProtect{{"doc protect", "protect a document as Word does",
                         "bidbook-cli doc protect FILE OUT [--type 2|3] [--password P] [--editable START:END]\n"
                         "  Type 3 makes the document read only (with --editable, except that range, for\n"
                         "  everyone); type 2 allows form fields only. The password is stored hashed the way\n"
                         "  Word 2013 and later do.",
                         runDocProtect, false}};

} // namespace
} // namespace bb::cli
