#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumo::ledger {

// A sum of doubles kept exactly, so that it does not depend on the order of the values: adding a
// value and removing it again leaves the sum as it was, and a sum kept up to date change by change
// equals the sum of a new scan bit for bit. The value is the exact sum rounded once.
//
// Finite values are held as a few non-overlapping partial sums (Shewchuk's method). Infinities and
// NaNs, which only a damaged file can hold, are counted apart; values of magnitude 2^1000 and more,
// whose partials could overflow, are summed apart scaled down by 2^600 (exactly).
class ExactSum
{
public:
    void add(double value);
    void remove(double value);
    double value() const;

    bool operator==(const ExactSum& other) const { return value() == other.value(); }

private:
    using Partials = std::vector<double>; // increasing magnitude, non-overlapping
    static void addExactly(Partials& partials, double value);
    static double rounded(const Partials& partials);

    Partials m_partials;
    Partials m_huge; // scaled by 2^-600
    int m_positiveInfinities = 0;
    int m_negativeInfinities = 0;
    int m_nans = 0;
};

// The type text that counts an entry as income ("收入", GBK); every other text counts as expense.
const std::string& incomeType();

// Income and expense of a set of entries.
class Totals
{
public:
    double income() const { return m_income.value(); }
    double expense() const { return m_expense.value(); }
    double balance() const { return income() - expense(); }

    // Counts an entry in, or out again.
    void count(std::string_view type, double amount);
    void uncount(std::string_view type, double amount);

    bool operator==(const Totals&) const = default;

private:
    ExactSum m_income;
    ExactSum m_expense;
};

} // namespace lumo::ledger
