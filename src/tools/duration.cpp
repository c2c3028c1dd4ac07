/*
 * Converts between civil dates and day numbers counted from the serial epoch, and splits floating
 * serials into whole days plus milliseconds. durationDays and endFromDays undo each other for
 * whole days when the start's time of day is kept. setDaysText parses the field, builds the end
 * from start_ and accepts that end only inside the picker range.
 */
#include "tools/duration.h"

#include <cmath>
#include <limits>

namespace bb::tools {
namespace {

// Day number of 1970-01-01 counted from 1899-12-30.
constexpr std::int64_t kUnixEpochDay = 25569;

// Days since 1970-01-01 of a Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is shifted to begin in March, so January and February count with the previous year
    // and the leap day falls at the end of the shifted year; doy is the day within that
    // March-based year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// The Unix-based count is shifted by kUnixEpochDay, so 1970-01-01 gives 25569 and 1899-12-30 gives
// 0.
std::int64_t dayNumber(const CivilDate& date) {
    return daysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)) +
           kUnixEpochDay;
}

// This reverses dayNumber: the day is moved back to the Unix-based count and split into 400-year
// eras, year of era and a March-based day and month, and the month is then turned back to
// January-based.
CivilDate civilDate(std::int64_t number) {
    const std::int64_t z = number - kUnixEpochDay + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

DateTime fromSerial(double serial) {
    // Before the epoch the serial's whole part is the day and its fraction,
    // taken without sign, the time of day.
    const double whole = std::trunc(serial);
    // Example: -1.25 has whole part -1 and fraction magnitude 0.25, giving day -1 and 21 600 000
    // ms. A fraction that rounds to a full day carries into the next day, away from zero.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(serial - whole) * kMsPerDay));
    auto day = static_cast<std::int64_t>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += serial < 0 ? -1 : 1;
    }
    return {day, static_cast<std::int32_t>(ms)};
}

bool inPickerRange(std::int64_t number) {
    static const std::int64_t first = dayNumber({1601, 1, 1});
    static const std::int64_t last = dayNumber({9999, 12, 31});
    return number >= first && number <= last;
}

DateTime openingStart() { return fromSerial(40367.0376810185); }
DateTime openingEnd() { return fromSerial(40367.037833831); }

std::int64_t durationDays(const DateTime& start, const DateTime& end) {
    // Example: day 10 at 12:00 to day 12 at 06:00 is 151 200 000 ms, which truncates to 1 whole
    // day and so gives 2 days. An end half a day before the start truncates to 0 and still gives
    // 1.
    const std::int64_t ms = (end.day - start.day) * kMsPerDay + (end.msOfDay - start.msOfDay);
    return ms / kMsPerDay + 1;  // integer division truncates toward zero
}

DateTime endFromDays(const DateTime& start, std::int64_t days) { return {start.day + days - 1, start.msOfDay}; }

bool acceptsDaysKey(char32_t key) { return (key >= U'0' && key <= U'9') || key == U'\b'; }

DaysText parseDaysText(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    if (begin == end) return {};
    DaysText notANumber{DaysText::Kind::NotANumber, 0};
    bool negative = false;
    // The sign is consumed first, so a lone sign with no digits is NotANumber.
    if (text[begin] == '+' || text[begin] == '-') negative = text[begin++] == '-';
    if (begin == end) return notANumber;
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return notANumber;
        value = value * 10 + (c - '0');
        // A bound of INT32_MAX + 1 stops long digit runs early yet lets "-2147483648" reach the
        // check below; "2147483648" passes here and is refused there.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return notANumber;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        return notANumber;
    return {DaysText::Kind::Number, static_cast<std::int32_t>(value)};
}

TDurationCalculator::DaysResult TDurationCalculator::setDaysText(const std::string& text) {
    const DaysText parsed = parseDaysText(text);
    switch (parsed.kind) {
    case DaysText::Kind::Empty: return DaysResult::Unchanged;
    case DaysText::Kind::NotANumber: return DaysResult::NotANumber;
    case DaysText::Kind::Number: break;
    }
    // Zero and negative counts are taken too: 0 puts the end one day before the start.
    const DateTime end = endFromDays(start_, parsed.days);
    if (!inPickerRange(end.day)) return DaysResult::OutOfRange;
    end_ = end;
    return DaysResult::EndChanged;
}

std::string notANumberMessage(const std::string& text) { return "“" + text + "”不是有效的整数！"; }

} // namespace bb::tools
