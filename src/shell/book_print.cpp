/*
 * Turns a print job into CUPS options (copies, an optional page range and the PDF format) and
 * submits the file to the named queue. When no job id comes back, it throws PrintError with CUPS'
 * last error message.
 */
#include "shell/book_print.h"

#include <cups/cups.h>

#include <algorithm>

namespace bb::shell {

int sendPdfToCups(const std::string& pdfPath, const CupsPrintJob& job) {
    if (job.printer.empty()) throw PrintError("没有选择打印机");
    cups_option_t* options = nullptr;
    int count = 0;
    // Copies are clamped to 1..999, so 0 prints one copy.
    count = cupsAddOption("copies", std::to_string(std::clamp(job.copies, 1, 999)).c_str(), count, &options);
    if (job.fromPage > 0) {
        // A "to" page before the "from" page prints that page only: from 5 to 3 gives "5-5".
        const int to = std::max(job.toPage, job.fromPage);
        count = cupsAddOption("page-ranges", (std::to_string(job.fromPage) + "-" + std::to_string(to)).c_str(), count,
                              &options);
    }
    // The document's type is named, so no server guesses it from the bytes.
    count = cupsAddOption("document-format", "application/pdf", count, &options);
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, job.printer.c_str(), pdfPath.c_str(), job.title.c_str(), count,
                                  options);
    cupsFreeOptions(count, options);
    // The options are already freed here; only the id and CUPS' last error decide the outcome.
    if (id <= 0) {
        const char* why = cupsLastErrorString();
        throw PrintError(why && *why ? why : "打印任务未被接受");
    }
    return id;
}

} // namespace bb::shell
