// The duration calculator ("工期日历计算工具") without its window: calendar
// days between two dates counted with both ends, the end date from a number
// of days, and which keys and texts the days field takes.
//
// A date-time is a day number (days since 30 December 1899, the epoch of the
// system's date-time serials) and the milliseconds into that day, so the
// arithmetic is exact and the same on either side of the epoch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bb::tools {

struct DateTime {
    std::int64_t day = 0;       // days since 1899-12-30
    std::int32_t msOfDay = 0;   // 0 … 86 399 999
    bool operator==(const DateTime&) const = default;
};

struct CivilDate {
    int year = 0;
    int month = 0;  // 1 … 12
    int day = 0;    // 1 … 31
    bool operator==(const CivilDate&) const = default;
};

inline constexpr std::int32_t kMsPerDay = 86'400'000;

// Day numbers of the proleptic Gregorian calendar.
std::int64_t dayNumber(const CivilDate& date);
CivilDate civilDate(std::int64_t dayNumber);

// A date-time serial (days and the fraction of a day) rounded to the millisecond.
DateTime fromSerial(double serial);

// The range the date pickers take: 1 January 1601 … 31 December 9999.
bool inPickerRange(std::int64_t dayNumber);

// The window's opening values: 8 July 2010 00:54:15.64 and 00:54:28.84
// (serials 40367.0376810185 and 40367.037833831).
DateTime openingStart();
DateTime openingEnd();

// Days from start to end with both ends counted: the whole days between the
// two date-times (times of day included), truncated toward zero, plus 1.
std::int64_t durationDays(const DateTime& start, const DateTime& end);

// The end for `days` days: start + days − 1 with the start's time of day.
DateTime endFromDays(const DateTime& start, std::int64_t days);

// Only the digits and backspace may be typed into the days field.
bool acceptsDaysKey(char32_t key);

// What a text of the days field asks for.
struct DaysText {
    enum class Kind { Empty, Number, NotANumber } kind = Kind::Empty;
    std::int32_t days = 0;
};
// Blank: Empty. Otherwise a whole number (an optional sign and decimal
// digits, within 32 bits, blanks around it allowed), as the field's
// conversion takes it; anything else is NotANumber.
DaysText parseDaysText(const std::string& text);

// The calculator's state: both date-times and what each change does to the
// other field.
class TDurationCalculator {
public:
    enum class DaysResult { Unchanged, EndChanged, NotANumber, OutOfRange };

    TDurationCalculator() : start_(openingStart()), end_(openingEnd()) {}

    const DateTime& start() const { return start_; }
    const DateTime& end() const { return end_; }
    std::int64_t days() const { return durationDays(start_, end_); }

    // A picker's new date keeps that picker's time of day.
    void setStartDate(std::int64_t dayNumber) { start_.day = dayNumber; }
    void setEndDate(std::int64_t dayNumber) { end_.day = dayNumber; }
    void setStart(const DateTime& start) { start_ = start; }
    void setEnd(const DateTime& end) { end_ = end; }

    // The days field's text changed: a blank text changes nothing; a number
    // sets the end; a text that is no number, or an end the pickers cannot
    // show, leaves the end as it was.
    DaysResult setDaysText(const std::string& text);

private:
    DateTime start_;
    DateTime end_;
};

// The messages of the days field's two refusals.
std::string notANumberMessage(const std::string& text);
inline const std::string kDaysOutOfRange = "工期天数超出了日期范围！";

} // namespace bb::tools
