#pragma once
// Word's numeric constants that callers pass to the automation objects, by
// the names Word's object model gives them (wdCollapseEnd is kCollapseEnd).

#include <cstdint>

namespace bb::wp::wd {

// Range.Collapse
inline constexpr std::int32_t kCollapseEnd = 0;
inline constexpr std::int32_t kCollapseStart = 1;

// Selection.HomeKey / EndKey units
inline constexpr std::int32_t kLine = 5;
inline constexpr std::int32_t kStory = 6;

// Selection.GoTo
inline constexpr std::int32_t kGoToPage = 1;
inline constexpr std::int32_t kGoToLine = 3;
inline constexpr std::int32_t kGoToFirst = 1;

// Range.InsertBreak
inline constexpr std::int32_t kSectionBreakNextPage = 2;
inline constexpr std::int32_t kLineBreak = 6;
inline constexpr std::int32_t kPageBreak = 7;

// Zoom.PageFit
inline constexpr std::int32_t kPageFitNone = 0;
inline constexpr std::int32_t kPageFitFullPage = 1;
inline constexpr std::int32_t kPageFitBestFit = 2;
inline constexpr std::int32_t kPageFitTextFit = 3;

// HeadersFooters.Item
inline constexpr std::int32_t kHeaderFooterPrimary = 1;

// PageNumbers.Add alignment
inline constexpr std::int32_t kAlignPageNumberLeft = 0;
inline constexpr std::int32_t kAlignPageNumberCenter = 1;
inline constexpr std::int32_t kAlignPageNumberRight = 2;
inline constexpr std::int32_t kAlignPageNumberOutside = 4;

} // namespace bb::wp::wd
