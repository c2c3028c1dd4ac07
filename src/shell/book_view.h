// Generation ("生成") and the book view that follows it: the generated book
// in the container with "打印", "保存" and "退出".
#pragma once

#include <string>

class QPrinter;

namespace bb::shell {

struct CupsPrintJob;

class Tvuroremainfm;

inline const std::string kBookSaveQuestion = "是否保存?";
inline const std::string kBookLeaveQuestion = "真的要退出吗?";
inline const std::string kPrintFailed = "打印失败！";
// Word and Word XML as the system always offered, then a .docx package and a
// PDF, which people now send as often.
inline const std::string kBookSaveFilter = "doc|*.doc|XML|*.XML|docx|*.docx|pdf|*.pdf";

class TBookView {
public:
    explicit TBookView(Tvuroremainfm& window) : w_(window) {}

    // "生成" on the outline's selected book: the generation with the status
    // and progress bar of the main window, which is disabled meanwhile, then
    // the book view. Nothing in editing mode, while a generation is shown or
    // for another node. True when a book is shown.
    bool generate();

    // "打印": the print dialog, then the book's pages as the view server
    // lays them out. Nothing unless a book is active in the container.
    void print();
    // Prints as the print dialog set `printer` up: a printer's queue gets the
    // view's PDF through CUPS with the copies and page range chosen; printing
    // to a file paints the pages (printTo). False with the reason in `why`.
    bool printOn(QPrinter& printer, std::string* why = nullptr);
    // The view's PDF of the book to a CUPS queue.
    bool printToQueue(const CupsPrintJob& job, std::string* why = nullptr);
    // Prints the book's pages to `printer` as it is set up (the print dialog
    // sets it up). False when the pages could not be laid out.
    bool printTo(QPrinter& printer);
    // "保存": asks for the file. ".XML" (exactly) writes Word XML, ".docx" a
    // Word package, ".pdf" the laid-out pages, any other name a Word 97-2003
    // document (both through the view server). False when the dialog was
    // cancelled.
    bool save();
    // Writes the book to `path` by its extension as "保存" does; false (and
    // "文档保存失败！" said) when it could not be written.
    bool saveAs(const std::string& path);
    // "退出": asks to save or to leave; false when the person stopped it (the
    // book stays shown). Back in browse mode otherwise.
    bool close();

private:
    Tvuroremainfm& w_;
};

} // namespace bb::shell
