/*
 * Checks the ledger's conversions between numbers and text against fixed tables. It covers dates
 * from OLE day counts, general numbers that must match printf "%.13g", list amounts with at least
 * two decimals and thousands commas, and totals without padded decimals. It also covers comma
 * grouping, tidying of text typed into the amount box, reading a leading number, and reading
 * grouped amounts back whole. Round-trip loops check that each text the list or totals show reads
 * back to the very same double.
 */
#include "ledger/AmountText.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

using namespace lumo::ledger;
using lumo::store::ole::fromCivil;

namespace {

// Builds the OLE day count that entryDateText reads from a civil date and time, with seconds
// always zero.
double at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return fromCivil({year, month, day, hour, minute, 0});
}

} // namespace

// Amounts keep at least two decimals without cutting extra ones: 0.5 gives 0.50 but 12.345 stays
// 12.345. Totals drop the padding, so 100 gives "100" and 0 gives "0".
TEST(AmountText, WorkedExamples)
{
    const struct
    {
        const char* what;
        std::string actual;
        std::string_view expected;
    } cases[] = {
        {"date 5 March 2014 14:30", entryDateText(at(2014, 3, 5, 14, 30)), "2014-03-05"},
        {"date 25 December 2014", entryDateText(at(2014, 12, 25)), "2014-12-25"},
        {"general 1234.5", generalNumberText(1234.5), "1234.5"},
        {"general 0.1 + 0.2", generalNumberText(0.1 + 0.2), "0.3"},
        {"amount 100", entryAmountText(100), "100.00"},
        {"amount 1234.5", entryAmountText(1234.5), "1,234.50"},
        {"amount 1234567", entryAmountText(1234567), "1,234,567.00"},
        {"amount 0.5", entryAmountText(0.5), "0.50"},
        {"amount 12.345", entryAmountText(12.345), "12.345"},
        {"group 999", groupThousands("999"), "999"},
        {"group 1000", groupThousands("1000"), "1,000"},
        {"group 1234.5", groupThousands("1234.5"), "1,234.5"},
        {"group -123", groupThousands("-123"), "-123"},
        {"group -1234", groupThousands("-1234"), "-1,234"},
        {"group -123456.75", groupThousands("-123456.75"), "-123,456.75"},
        {"tidy 1234", tidyAmountBox("1234"), "1,234.00"},
        {"tidy 1,234.5", tidyAmountBox("1,234.5"), "1,234.50"},
        {"tidy 12.", tidyAmountBox("12."), "12.00"},
        {"tidy .5", tidyAmountBox(".5"), ".50"},
        {"tidy 1.2.3", tidyAmountBox("1.2.3"), "1.20"},
        {"tidy abc", tidyAmountBox("abc"), "abc.00"},
        {"tidy empty", tidyAmountBox(""), ""},
        {"total 1234.5", totalText(1234.5), "1,234.5"},
        {"total 100", totalText(100), "100"},
        {"total 0", totalText(0), "0"},
    };
    // The actual texts were computed when the table was built; the trace only names the failing
    // row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The table shows the time of day never moves the date, the year is written with as many digits as
// it has (999 stays 999), and day counts far outside the range clamp to years 100 and 9999.
TEST(AmountText, DateTextPadsMonthAndDayButNeverTheYear)
{
    const struct
    {
        double days;
        std::string_view expected;
    } cases[] = {
        {at(2014, 1, 9), "2014-01-09"},
        {at(2014, 10, 10), "2014-10-10"},
        {at(2014, 3, 5, 23, 59), "2014-03-05"},
        {at(2014, 3, 6) - 0.1 / 86400, "2014-03-05"}, // a tenth of a second before midnight
        {at(100, 1, 1), "100-01-01"},
        {at(999, 2, 3), "999-02-03"},
        {at(9999, 12, 31), "9999-12-31"},
        {0, "1899-12-30"},
        {-1.5, "1899-12-29"}, // before day 0 the whole part names the day
        {1e9, "9999-12-31"},  // clamped to the valid range
        {-1e9, "100-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(entryDateText(c.days), c.expected);
    }
}

// The expected text comes from snprintf itself, so every value, including 1e300 and -0.0, must
// match byte for byte; 13 significant digits are why 0.1 + 0.2 prints as 0.3.
TEST(AmountText, GeneralNumberTextMatchesPrintf)
{
    const double values[] = {
        0,    1,      -1,     0.1 + 0.2, 1234.5,  -1234.5,          12.345,    1e12,  9999999999999,
        1e13, 1.5e13, 0.0001, 1e-5,      -2.5e-7, 123456789012.345, 2.0 / 3.0, 1e300, -0.0};
    for (const double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.13g", v);
        SCOPED_TRACE(expected);
        EXPECT_EQ(generalNumberText(v), expected);
    }
}

TEST(AmountText, AnyStoredAmountShowsInPlainDigits)
{
    // An older program or a damaged file may hold amounts the windows refuse; the list, the status
    // bar and the modify window still show them as numbers, never in exponent form.
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        std::string amount;
        std::string_view total;
    } cases[] = {
        {99999999999.99, "99,999,999,999.99", "99,999,999,999.99"},
        {1e13, "10,000,000,000,000.00", "10,000,000,000,000"},
        {1.5e13 + 0.25, "15,000,000,000,000.00", "15,000,000,000,000"}, // 13 digits, as below 10^13
        {-1e17, "-100,000,000,000,000,000.00", "-100,000,000,000,000,000"},
        {99999999999999999.0, "100,000,000,000,000,000.00", "100,000,000,000,000,000"},
        {1e-5, "0.00001", "0.00001"},
        {-2.5e-7, "-0.00000025", "-0.00000025"},
        {1.234567890123456e-5, "0.00001234567890123", "0.00001234567890123"},
        {inf, lumo::text::gbk("无穷大"), "无穷大"}, // GBK in the list, UTF-8 in the totals
        {-inf, lumo::text::gbk("-无穷大"), "-无穷大"},
        {std::nan(""), lumo::text::gbk("非数字"), "非数字"},
    };
    // Each value is checked both as the list shows it and as the totals show it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(entryAmountText(c.value), c.amount);
        EXPECT_EQ(totalText(c.value), c.total);
    }
    // The largest and the smallest doubles too: digits, commas, a point and a sign only, read back
    // whole where every digit is written.
    for (const double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(v);
        for (const std::string& t : {entryAmountText(v), totalText(v)})
            EXPECT_EQ(t.find_first_not_of("0123456789,.-"), std::string::npos) << t;
    }
    // Only the largest double is read back, and it must parse to exactly the same value.
    EXPECT_EQ(amountOfText(entryAmountText(std::numeric_limits<double>::max())),
              std::numeric_limits<double>::max());
}

// The same value gives two texts: 0 is "0.00" in the list but "0" as a total, and 123456.789 keeps
// its three decimals in both.
TEST(AmountText, EntryAndTotalTextEdges)
{
    const struct
    {
        double value;
        std::string_view amount;
        std::string_view total;
    } cases[] = {
        {0, "0.00", "0"},
        {0.1 + 0.2, "0.30", "0.3"},
        {999, "999.00", "999"},
        {1000, "1,000.00", "1,000"},
        {123456.789, "123,456.789", "123,456.789"},
        {-1234.5, "-1,234.50", "-1,234.5"},
        {-123, "-123.00", "-123"},
        {-999999.99, "-999,999.99", "-999,999.99"},
        {1234567.891, "1,234,567.891", "1,234,567.891"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(entryAmountText(c.value), c.amount);
        EXPECT_EQ(totalText(c.value), c.total);
    }
}

// Per the table, only a leading "-" is set aside, grouping counts three bytes from the right in
// the part before the first point, and any byte counts like a digit, so "abcd" becomes "a,bcd".
TEST(AmountText, GroupingCutsBytesFromTheRight)
{
    const struct
    {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"", ""},
        {"-", "-"},
        {"123456", "123,456"}, // no separator in front of a full first group
        {"12345", "12,345"},
        {"1234567", "1,234,567"},
        {"-123456", "-123,456"},
        {"1234.", "1,234."},
        {".5", ".5"},
        {"-.5", "-.5"},
        {"1.2.3", "1.2"}, // everything from the second "." on is lost
        {"12345.6.7", "12,345.6"},
        {"abcd", "a,bcd"},
        {"+1234", "+1,234"}, // only "-" is set aside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(groupThousands(c.in), c.out);
    }
}

// Existing commas are dropped before regrouping, so "1,2,3,4" gives "1,234.00".
TEST(AmountText, TidyingRegroupsAnyText)
{
    const struct
    {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"1,2,3,4", "1,234.00"},
        {"-1234", "-1,234.00"},
        {"1234567.891", "1,234,567.891"},
        {"0", "0.00"},
        {".", ".00"},
        {"12..", "12.0"}, // "12..00" splits into "12", "" and "00"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(tidyAmountBox(c.in), c.out);
    }
}

// Text the list shows must come out of tidying unchanged, including 12.345, whose third decimal is
// kept.
TEST(AmountText, TidyingAListAmountKeepsIt)
{
    // The modify window puts the list's amount text into the box; leaving the box must not change it.
    for (const double v : {0.5, 100.0, 1234.5, 12.345, -1234567.0, 999999999.99}) {
        const std::string shown = entryAmountText(v);
        SCOPED_TRACE(shown);
        EXPECT_EQ(tidyAmountBox(shown), shown);
    }
}

// Per the table, only the leading number counts: "1,234.50" stops at the comma and gives 1, text
// without a number gives 0, "inf" and hex are not read, overflow gives an infinity and underflow
// gives 0.
TEST(AmountText, NumberValueReadsTheLeadingNumber)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::string_view text;
        double value;
    } cases[] = {
        {"1,234.50", 1},
        {".5", 0.5},
        {"\xA3\xB1\xA3\xB2\xA3\xB3", 123},  // full-width digits
        {"\xA3\xAD\xA3\xAE\xA3\xB5", -0.5}, // full-width minus and point
        {"\xA1\xA1 12", 12},                // full-width and ASCII spaces before it
        {" -3e2x", -300},
        {"abc", 0},
        {"1e", 1},
        {"1e+", 1},
        {"-", 0},
        {".", 0},
        {"", 0},
        {"+5", 5},
        {"--5", 0},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"12 34", 12},
        {"1E-2", 0.01},
        {"007.50", 7.5},
        {"inf", 0},
        {"0x10", 0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"0.000001e-999999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberValue(c.text), c.value);
    }
}

TEST(AmountText, AmountOfTextReadsGroupedAmountsWhole)
{
    // Unlike numberValue, which stops at the first comma, amountOfText reads across the commas.
    EXPECT_EQ(amountOfText("1,234.50"), 1234.5);
    EXPECT_EQ(amountOfText("-1,234,567.25"), -1234567.25);
    EXPECT_EQ(amountOfText("abc.00"), 0);
    // The list's texts are read back by sorting and by the statistics panel.
    for (const double v : {0.01, 12.345, 1234.5, -98765.43, 1234567.0, 99999999999.99}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(amountOfText(entryAmountText(v)), v);
        EXPECT_EQ(amountOfText(totalText(v)), v);
        // Three ways back to the value: the list text, the total text, and printf-style text
        // tidied as if it had been typed into the box.
        EXPECT_EQ(amountOfText(tidyAmountBox(generalNumberText(v))), v);
    }
}
