// The duration calculator's rules: days with both ends counted, the end from
// a number of days, what the days field takes.
#include "tools/duration.h"

#include <gtest/gtest.h>

namespace bb::tools {
namespace {

DateTime at(CivilDate date, std::int32_t ms = 0) { return {dayNumber(date), ms}; }

TEST(DurationTest, OpeningValuesAreTheStoredSerials) {
    EXPECT_EQ(civilDate(openingStart().day), (CivilDate{2010, 7, 8}));
    EXPECT_EQ(openingStart().msOfDay, (54 * 60 + 15) * 1000 + 640);
    EXPECT_EQ(openingEnd().day, openingStart().day);
    EXPECT_EQ(openingEnd().msOfDay - openingStart().msOfDay, 13203);  // 13.2 s later
    EXPECT_EQ(TDurationCalculator().days(), 1);
    // Serials before the epoch: the fraction is the time of day whatever the sign.
    EXPECT_EQ(fromSerial(-1.25), (DateTime{-1, kMsPerDay / 4}));
    EXPECT_EQ(civilDate(fromSerial(0.0).day), (CivilDate{1899, 12, 30}));
}

TEST(DurationTest, CalendarDayNumbersRoundTrip) {
    for (const CivilDate d : {CivilDate{1601, 1, 1}, {1899, 12, 30}, {1900, 2, 28}, {1900, 3, 1}, {2000, 2, 29},
                              {2024, 2, 29}, {2100, 3, 1}, {9999, 12, 31}})
        EXPECT_EQ(civilDate(dayNumber(d)), d) << d.year << "-" << d.month << "-" << d.day;
    EXPECT_EQ(dayNumber({2010, 7, 8}), 40367);
    EXPECT_EQ(dayNumber({1900, 3, 1}) - dayNumber({1900, 2, 28}), 1);  // 1900 is no leap year
}

// Both directions over one table: the days between start and end, and the
// end set from that number of days with the start's time of day.
TEST(DurationTest, DaysAndEndDatesAgree) {
    struct Case {
        CivilDate start, end;
        std::int64_t days;
    };
    const Case cases[] = {
        {{2010, 7, 8}, {2010, 7, 8}, 1},       // same day
        {{2011, 3, 1}, {2011, 3, 31}, 31},     // a whole month
        {{2011, 3, 1}, {2011, 3, 10}, 10},
        {{2011, 3, 1}, {2011, 2, 28}, 0},      // 0 days: the day before the start
        {{2011, 1, 31}, {2011, 2, 1}, 2},      // month end
        {{2011, 4, 30}, {2011, 5, 1}, 2},
        {{2010, 12, 31}, {2011, 1, 1}, 2},     // year end
        {{2010, 12, 1}, {2011, 1, 31}, 62},
        {{2011, 2, 1}, {2011, 3, 1}, 29},      // February of a common year
        {{2012, 2, 1}, {2012, 3, 1}, 30},      // of a leap year
        {{2000, 2, 28}, {2000, 3, 1}, 3},      // 2000 is a leap year
        {{1900, 2, 28}, {1900, 3, 1}, 2},      // 1900 is not
        {{2100, 2, 28}, {2100, 3, 1}, 2},
        {{2024, 1, 1}, {2024, 12, 31}, 366},
        {{2023, 1, 1}, {2023, 12, 31}, 365},
        {{1899, 12, 29}, {1899, 12, 31}, 3},   // across the serials' epoch
        {{2011, 3, 10}, {2011, 3, 1}, -8},
    };
    const std::int32_t tod = (9 * 3600 + 30 * 60) * 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start.year) + "-" + std::to_string(c.start.month) + "-" +
                     std::to_string(c.start.day) + " " + std::to_string(c.days));
        EXPECT_EQ(durationDays(at(c.start, tod), at(c.end, tod)), c.days);
        EXPECT_EQ(endFromDays(at(c.start, tod), c.days), at(c.end, tod));
    }
}

TEST(DurationTest, TimesOfDayTruncateTowardZero) {
    const DateTime start = openingStart();
    DateTime end = openingEnd();  // 13.2 s later in its day
    end.day -= 3;                 // −2.99… days: truncated −2, plus 1
    EXPECT_EQ(durationDays(start, end), -1);
    end.day += 6;                 // 3.0001 days
    EXPECT_EQ(durationDays(start, end), 4);
    // An end earlier in its day than the start's counts one day less.
    EXPECT_EQ(durationDays(at({2011, 3, 1}, 1000), at({2011, 3, 2}, 999)), 1);
}

TEST(DurationTest, DaysFieldText) {
    using Kind = DaysText::Kind;
    struct Case {
        const char* text;
        Kind kind;
        std::int32_t days;
    };
    const Case cases[] = {
        {"", Kind::Empty, 0},           {"   ", Kind::Empty, 0},        {"10", Kind::Number, 10},
        {"0", Kind::Number, 0},         {" 007 ", Kind::Number, 7},     {"-3", Kind::Number, -3},
        {"+4", Kind::Number, 4},        {"2147483647", Kind::Number, 2147483647},
        {"-2147483648", Kind::Number, -2147483647 - 1},
        {"2147483648", Kind::NotANumber, 0}, {"99999999999999999999", Kind::NotANumber, 0},
        {"12a", Kind::NotANumber, 0},   {"1 2", Kind::NotANumber, 0},  {"-", Kind::NotANumber, 0},
        {"1.5", Kind::NotANumber, 0},   {"１２", Kind::NotANumber, 0},  // full-width digits
        {"0x10", Kind::NotANumber, 0},
    };
    for (const Case& c : cases) {
        const DaysText t = parseDaysText(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.days, c.days) << c.text;
    }
    for (char32_t k : {U'0', U'5', U'9', U'\b'}) EXPECT_TRUE(acceptsDaysKey(k));
    for (char32_t k : {U'a', U'-', U'+', U' ', U'.', U'１', U'\r'}) EXPECT_FALSE(acceptsDaysKey(k));
}

TEST(DurationTest, CalculatorKeepsTheEndOnRefusedTexts) {
    TDurationCalculator calc;
    calc.setStart(at({2011, 3, 1}, 5000));
    using R = TDurationCalculator::DaysResult;
    EXPECT_EQ(calc.setDaysText("10"), R::EndChanged);
    EXPECT_EQ(calc.end(), at({2011, 3, 10}, 5000));  // the start's time of day
    EXPECT_EQ(calc.days(), 10);
    for (const char* kept : {"", "abc", "99999999999"}) EXPECT_NE(calc.setDaysText(kept), R::EndChanged);
    EXPECT_EQ(calc.setDaysText("abc"), R::NotANumber);
    EXPECT_EQ(calc.end(), at({2011, 3, 10}, 5000));
    // A number the pickers cannot show as a date.
    EXPECT_EQ(calc.setDaysText("2147483647"), R::OutOfRange);
    EXPECT_EQ(calc.setDaysText("-2147483648"), R::OutOfRange);
    EXPECT_EQ(calc.end(), at({2011, 3, 10}, 5000));
    // A new date in a picker keeps its time of day.
    calc.setEndDate(dayNumber({2011, 3, 31}));
    EXPECT_EQ(calc.end(), at({2011, 3, 31}, 5000));
    EXPECT_EQ(calc.days(), 31);
}

} // namespace
} // namespace bb::tools
