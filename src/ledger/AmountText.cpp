#include "ledger/AmountText.h"

#include "store/OleDate.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lumo::ledger {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string twoDigits(int n)
{
    return n > 9 ? std::to_string(n) : "0" + std::to_string(n);
}

// The text between the first and the second "." of a text that has at least one ".".
std::string_view secondPart(std::string_view text, std::size_t firstDot)
{
    const std::string_view rest = text.substr(firstDot + 1);
    return rest.substr(0, rest.find('.'));
}

// Appends "0" to a fraction of fewer than two bytes, so that amounts show at least two decimals.
std::string padFraction(std::string_view fraction)
{
    std::string padded(fraction);
    if (padded.size() < 2) padded += '0';
    return padded;
}

std::string withoutCommas(std::string_view text)
{
    std::string out(text);
    std::erase(out, ',');
    return out;
}

// The power of ten of the leading digit of a decimal number given as its integer digits, its
// fraction digits and its exponent; only consulted when the value is out of the double's range,
// to tell an overflow from an underflow.
long long decimalMagnitude(std::string_view integerDigits, std::string_view fractionDigits,
                           long long exponent)
{
    const std::size_t firstInteger = integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos)
        return static_cast<long long>(integerDigits.size() - firstInteger) + exponent;
    const std::size_t firstFraction = fractionDigits.find_first_not_of('0');
    return exponent - static_cast<long long>(firstFraction);
}

// The word for a value that is not finite (UTF-8).
std::string_view nonFiniteWord(double value)
{
    if (std::isnan(value)) return "非数字";
    return value > 0 ? "无穷大" : "-无穷大";
}

// A finite number as "%.13g" writes it, but never in exponent form: 10^-5 is "0.00001" (thirteen
// significant digits), 10^13 is "10000000000000" (every digit of the integer part, no decimals).
// Grouping an exponent would give texts like "1e,+13".
std::string plainNumberText(double value)
{
    const std::string general = generalNumberText(value);
    const std::size_t e = general.find('e');
    if (e == std::string::npos) return general;
    int exponent = 0;
    const char* first = general.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, general.data() + general.size(), exponent);
    // The thirteenth significant digit stands for 10^(exponent - 12).
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(0, 12 - exponent));
    if (ec != std::errc()) return general;
    std::string fixed(buf, end);
    // Like "%g", no trailing zeros after the point, and no point without digits after it.
    if (fixed.find('.') != std::string::npos) {
        fixed.erase(fixed.find_last_not_of('0') + 1);
        if (fixed.back() == '.') fixed.pop_back();
    }
    return fixed;
}

} // namespace

std::string entryDateText(double dayCount)
{
    const store::ole::CivilDateTime t = store::ole::dateOf(dayCount);
    return std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day);
}

std::string generalNumberText(double value)
{
    // to_chars with the general format and a precision is printf's "%.13g" in the C locale; unlike
    // snprintf it keeps "." as the point when a toolkit has switched the process to the user's locale.
    // Magnitudes of 10^13 and above and below 10^-4 come out in exponent form ("1e+13", "1e-05"); the
    // amount and total texts write those in plain digits instead.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
    if (ec != std::errc()) return {};
    return std::string(buf, end);
}

std::string groupThousands(std::string_view text)
{
    std::string_view integer = text;
    std::string_view fraction;
    const std::size_t dot = text.find('.');
    const bool hasFraction = dot != std::string_view::npos;
    if (hasFraction) {
        integer = text.substr(0, dot);
        fraction = secondPart(text, dot);
    }

    std::string out;
    if (!integer.empty() && integer.front() == '-') {
        out += '-';
        integer.remove_prefix(1);
    }
    if (integer.size() < 4) {
        out += integer;
    } else {
        // The leftmost group holds what is left after cutting groups of three from the right: 1 to 3 bytes.
        std::size_t head = integer.size() % 3;
        if (head == 0) head = 3;
        out += integer.substr(0, head);
        for (std::size_t pos = head; pos < integer.size(); pos += 3) {
            out += ',';
            out += integer.substr(pos, 3);
        }
    }
    if (hasFraction) {
        out += '.';
        out += fraction;
    }
    return out;
}

std::string entryAmountText(double amount)
{
    if (!std::isfinite(amount)) return text::gbk(nonFiniteWord(amount));
    std::string t = plainNumberText(amount);
    if (t.find('.') == std::string::npos) t += ".00";
    const std::size_t dot = t.find('.');
    return groupThousands(t.substr(0, dot) + "." + padFraction(secondPart(t, dot)));
}

std::string totalText(double total)
{
    if (!std::isfinite(total)) return std::string(nonFiniteWord(total));
    return groupThousands(plainNumberText(total));
}

std::string tidyAmountBox(std::string_view boxText)
{
    if (boxText.empty()) return {};
    std::string t(boxText);
    if (t.find('.') == std::string::npos) t += ".00";
    if (t.back() == '.') t += "00";
    const std::size_t dot = t.find('.');
    // Only the first two parts survive, so "1.2.3" becomes "1.20"; the commas of an already grouped
    // amount are taken out before the whole is grouped afresh.
    t = t.substr(0, dot) + "." + padFraction(secondPart(t, dot));
    return groupThousands(withoutCommas(t));
}

double numberValue(std::string_view text)
{
    const std::string s = text::fullWidthToAscii(text);
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }

    const std::size_t start = i;
    while (i < n && isDigit(s[i]))
        ++i;
    const std::string_view integerDigits(s.data() + start, i - start);
    std::string_view fractionDigits;
    if (i < n && s[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        fractionDigits = std::string_view(s.data() + fractionStart, i - fractionStart);
    }
    if (integerDigits.empty() && fractionDigits.empty()) return 0;

    // An exponent counts only when at least one digit follows "e" and its sign; "1e" is just 1.
    long long exponent = 0;
    std::size_t end = i;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            negativeExponent = s[j] == '-';
            ++j;
        }
        if (j < n && isDigit(s[j])) {
            for (; j < n && isDigit(s[j]); ++j)
                exponent = std::min(exponent * 10 + (s[j] - '0'), 1'000'000'000LL);
            if (negativeExponent) exponent = -exponent;
            end = j;
        }
    }

    double value = 0;
    const std::from_chars_result read =
        std::from_chars(s.data() + start, s.data() + end, value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
        value = decimalMagnitude(integerDigits, fractionDigits, exponent) > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    return negative ? -value : value;
}

double amountOfText(std::string_view text)
{
    return numberValue(withoutCommas(text));
}

} // namespace lumo::ledger
