// Printing the book through CUPS: the PDF the document view lays out goes to
// the queue the print dialog chose, with its copies and page range, so the
// printer gets the pages exactly as they are shown (no second rendering).
#pragma once

#include <stdexcept>
#include <string>

namespace bb::shell {

struct CupsPrintJob {
    std::string printer;  // queue name as CUPS knows it
    std::string title;    // the job's name in the queue
    int copies = 1;
    int fromPage = 0;     // 0: every page
    int toPage = 0;
};

// Raised with CUPS' own message when the job was not accepted.
struct PrintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sends the PDF file to the queue (the CUPS server of CUPS_SERVER or the
// client configuration); returns the job's id.
int sendPdfToCups(const std::string& pdfPath, const CupsPrintJob& job);

} // namespace bb::shell
