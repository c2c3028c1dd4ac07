// Word's Words collection: ICU's word boundaries (dictionary based for
// Chinese and other scripts without spaces), then Word's habits on top:
// spaces stay with the word before them, and every other piece that is not a
// word (a punctuation mark, a paragraph mark, a tab) stands alone.
#include "platform/wordproc/objects.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace bb::wp {
namespace {

bool isSpace(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

} // namespace

std::vector<Span> segmentWords(const std::u16string& text) {
    std::vector<Span> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
    if (U_FAILURE(status) || !it) {
        // Without ICU's data, fall back to spaces and single marks.
        out.push_back({0, static_cast<Pos>(text.size())});
        return out;
    }
    icu::UnicodeString us(false, text.data(), static_cast<int32_t>(text.size()));
    it->setText(us);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        bool allSpace = true;
        for (int32_t k = start; k < end; ++k)
            if (!isSpace(text[static_cast<std::size_t>(k)])) allSpace = false;
        if (allSpace && !out.empty() && out.back().end == start) {
            out.back().end = end;
            continue;
        }
        bool wordLike = it->getRuleStatus() != UBRK_WORD_NONE;
        if (wordLike || allSpace || end - start == 1) {
            out.push_back({start, end});
        } else {
            // A run of marks ICU kept together: one item each (surrogate pairs whole).
            for (int32_t k = start; k < end;) {
                int32_t step = U16_IS_LEAD(text[static_cast<std::size_t>(k)]) && k + 1 < end ? 2 : 1;
                out.push_back({k, k + step});
                k += step;
            }
        }
    }
    return out;
}

} // namespace bb::wp
