#pragma once

// The texts of amounts and entry dates as the entry list, the totals and the amount boxes show them.
// Every function works on GBK/ASCII byte strings and looks only at single bytes: ".", "," and the
// digits never occur inside a double-byte or four-byte GBK character, so byte-wise searching is safe.

#include <string>
#include <string_view>

namespace lumo::ledger {

// The calendar date of a day count as year-month-day: "2014-03-05". The year is written without
// padding, month and day with two digits; the time of day is ignored.
std::string entryDateText(double dayCount);

// The "%.13g" text of a number, always with "." as the decimal point whatever the process locale.
std::string generalNumberText(double value);

// Puts "," between groups of three bytes of the integer part, counted from its right end. A leading
// "-" stays in front of the first group. Only the text up to a second "." is kept.
std::string groupThousands(std::string_view text);

// The amount of an entry as the list shows it: grouped, with at least two decimals ("1,234.50").
// Longer fractions are kept whole, never rounded to two places. Any finite amount is written in plain
// digits, however large or small; an amount that is no number at all (only a damaged file or an
// older program can store one) is shown as a word: "无穷大", "-无穷大" or "非数字", in GBK.
std::string entryAmountText(double amount);

// A total as the status bar and the statistics labels show it: grouped, no decimals forced, plain
// digits as for entryAmountText. A total that is no number is the same word, in UTF-8: the callers
// put totals into UTF-8 texts.
std::string totalText(double total);

// The text an amount box gets when it loses the focus: at least two decimals, regrouped. An empty
// box stays empty; any other text is accepted as it is ("abc" becomes "abc.00").
std::string tidyAmountBox(std::string_view boxText);

// The number at the start of a text, after full-width characters are made ASCII. Leading blanks are
// skipped; the number ends at the first byte that does not fit, so "1,234.50" gives 1. A text that
// does not start with a number gives 0.
double numberValue(std::string_view text);

// The number value of a text with every "," removed: the whole of a grouped amount.
double amountOfText(std::string_view text);

} // namespace lumo::ledger
