// Book generation from the command line: generate BOOK OUT.
#include "cli.h"

#include "common/file_util.h"
#include "platform/container/document_container.h"
#include "shell/core/outline.h"
#include "store/word_document_dbc.h"
#include "tools/batch_replace.h"
#include "word/book_style.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"

#include <iostream>

namespace bb::cli {
namespace {

using word::TQmVariant;

int intOption(Args& args, const std::string& option, int min, int max, int fallback) {
    std::string v = takeOption(args, option);
    if (v.empty()) return fallback;
    try {
        std::size_t used = 0;
        int n = std::stoi(v, &used);
        if (used == v.size() && n >= min && n <= max) return n;
    } catch (const std::exception&) {
    }
    throw UsageError(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max));
}

// Switch pairs: --x sets, --no-x clears, neither keeps the stored setting.
void switchPair(Args& args, const std::string& on, const std::string& off, bool& value) {
    bool a = takeFlag(args, on), b = takeFlag(args, off);
    if (a && b) throw UsageError(on + " and " + off + " exclude each other");
    if (a) value = true;
    if (b) value = false;
}

bool hasOption(const Args& args, const std::string& option) {
    for (const auto& a : args)
        if (a == option) return true;
    return false;
}

// The book view's save: a name ending exactly in ".XML" gives Word XML, any
// other a Word document (a .docx package).
void saveBook(container::DocumentContainer& c, const std::string& path) {
    TQmVariant doc(c.OleObject());
    const bool xml = path.size() >= 4 && path.compare(path.size() - 4, 4, ".XML") == 0;
    if (xml) {
        word::SetProp(doc, "XMLSaveDataOnly", false);
        word::SetProp(doc, "XMLUseXSLTWhenSaving", false);
        word::SetProp(doc, "XMLSaveThroughXSLT", "");
        word::SetProp(doc, "XMLHideNamespaces", false);
        word::SetProp(doc, "XMLShowAdvancedErrors", false);
        TQmVariant refs = word::GetProp(doc, "XMLSchemaReferences");
        word::SetProp(refs, "AutomaticValidation", true);
        word::SetProp(refs, "IgnoreMixedContent", false);
        word::SetProp(refs, "AllowSaveAsXMLWithoutValidation", true);
        word::SetProp(refs, "ShowPlaceholderText", false);
        word::ExecRaising(doc, "SaveAs", {wp::Variant(path), wp::Variant(std::int32_t(11)), false, "", false, "", false,
                                          false, false, false, false});
    } else if (!word::TOleWordCommand().SaveDocumentAs(c, path)) {
        throw CliError("cannot save the book as " + path);
    }
    word::SetProp(doc, "Saved", true);
}

int runGenerate(const Args& argsIn) {
    Args args = argsIn;
    word::TBookStyle style;
    style.InitStyle();
    const int set = intOption(args, "--style", 1, 4, 0);
    if (set) style.SelectTemplate(set - 1);
    switchPair(args, "--toc", "--no-toc", style.tocOn);
    if (hasOption(args, "--toc-title")) style.SetTocTitle(takeOption(args, "--toc-title"));
    if (hasOption(args, "--header")) {
        style.SetHeaderContent(takeOption(args, "--header"));
        style.headerOn = true;
    }
    if (hasOption(args, "--footer")) {
        style.SetFooterContent(takeOption(args, "--footer"));
        style.footerOn = true;
    }
    std::string pages = takeOption(args, "--page-numbers");
    if (pages == "top" || pages == "bottom") {
        style.pageNumbersOn = true;
        style.pageNumberPosition = pages == "top" ? 1 : 0;
    } else if (pages == "none") {
        style.pageNumbersOn = false;
    } else if (!pages.empty()) {
        throw UsageError("--page-numbers takes top, bottom or none");
    }
    std::string align = takeOption(args, "--align");
    if (align == "left") style.pageNumberAlignment = 0;
    else if (align == "center") style.pageNumberAlignment = 1;
    else if (align == "right") style.pageNumberAlignment = 2;
    else if (!align.empty()) throw UsageError("--align takes left, center or right");
    switchPair(args, "--restart-after-toc", "--no-restart-after-toc", style.numberingAfterToc);
    if (takeFlag(args, "--keep-body-styles")) style.SetKeepBodyStyle(true);
    if (takeFlag(args, "--keep-table-styles")) style.SetKeepTableStyle(true);
    expectCount(args, 2, 2);
    const std::string out = absolutePath(args[1]);

    shell::TUserLibrary library;
    shell::TreeNode* bookNode = library.node(args[0], store::kKindBook);
    container::DocumentContainer oleword, olewordold;
    shell::TOutline outline(library.store(), oleword);
    outline.openBook(bookNode);
    word::TMakeBook make{outline.makeState(), style, oleword, olewordold, outline.tree(), outline.book(),
                         tools::applyMacros};
    if (!outline.makeBook(make)) throw CliError("nothing generated");
    if (oleword.State() == container::kStateEmpty) throw CliError("the style set could not be opened");
    saveBook(oleword, out);
    word::LeaveBookView(outline.makeState(), oleword);
    std::cout << out << "\n";
    return 0;
}

CliRegistrar generate{{"generate", "generate a book of the user library into one document",
                       "bidbook-cli [-P DIR] generate BOOK OUT [options]\n"
                       "  BOOK is the book's path in the user library, captions joined by \"/\"\n"
                       "  (\"资料库/2026年投标项目/某工程投标文件\"; the top caption may be left out).\n"
                       "  OUT ending in \".XML\" is written as Word XML, anything else as a Word\n"
                       "  document (.docx package). The stored style settings are used; these\n"
                       "  options override them for this run:\n"
                       "    --style 1..4              the style set\n"
                       "    --toc | --no-toc          table of contents; --toc-title TEXT its title\n"
                       "    --header TEXT             header on with TEXT (\"\" for an empty header)\n"
                       "    --footer TEXT             footer on with TEXT\n"
                       "    --page-numbers top|bottom|none, --align left|center|right\n"
                       "    --restart-after-toc | --no-restart-after-toc\n"
                       "    --keep-body-styles, --keep-table-styles",
                       runGenerate}};

} // namespace
} // namespace bb::cli
