#include "ledger/Totals.h"

#include "text/GbkCodec.h"

#include <cmath>

namespace lumo::ledger {

namespace {

// 2^1000: the partial sums of smaller values cannot overflow. Larger ones are scaled by 2^-600.
const double kHuge = std::ldexp(1.0, 1000);
constexpr int kHugeScale = 600;

} // namespace

void ExactSum::add(double value)
{
    if (std::isnan(value))
        ++m_nans;
    else if (std::isinf(value))
        ++(value > 0 ? m_positiveInfinities : m_negativeInfinities);
    else if (std::fabs(value) >= kHuge)
        addExactly(m_huge, std::ldexp(value, -kHugeScale));
    else
        addExactly(m_partials, value);
}

void ExactSum::remove(double value)
{
    if (std::isnan(value))
        --m_nans;
    else if (std::isinf(value))
        --(value > 0 ? m_positiveInfinities : m_negativeInfinities);
    else if (std::fabs(value) >= kHuge)
        addExactly(m_huge, -std::ldexp(value, -kHugeScale));
    else
        addExactly(m_partials, -value);
}

void ExactSum::addExactly(Partials& partials, double x)
{
    // Each partial absorbs x with an error-free addition; the rounding errors stay as partials.
    std::size_t kept = 0;
    for (double y : partials) {
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        const double high = x + y;
        const double low = y - (high - x);
        if (low != 0) partials[kept++] = low;
        x = high;
    }
    partials.resize(kept);
    if (x != 0) partials.push_back(x);
}

double ExactSum::value() const
{
    if (m_nans > 0 || (m_positiveInfinities > 0 && m_negativeInfinities > 0)) return std::nan("");
    if (m_positiveInfinities > 0) return INFINITY;
    if (m_negativeInfinities > 0) return -INFINITY;
    return rounded(m_partials) + std::ldexp(rounded(m_huge), kHugeScale);
}

double ExactSum::rounded(const Partials& partials)
{
    // The partials from the largest down, rounded once: the first addition that is not exact
    // decides, and a remainder of the same sign as the next partial breaks a tie away from it.
    std::size_t n = partials.size();
    double high = 0;
    if (n > 0) {
        high = partials[--n];
        double low = 0;
        while (n > 0) {
            const double x = high;
            const double y = partials[--n];
            high = x + y;
            low = y - (high - x);
            if (low != 0) break;
        }
        if (n > 0 && ((low < 0 && partials[n - 1] < 0) || (low > 0 && partials[n - 1] > 0))) {
            const double y = low * 2;
            const double x = high + y;
            if (y == x - high) high = x;
        }
    }
    return high;
}

const std::string& incomeType()
{
    static const std::string income = text::gbk("收入");
    return income;
}

void Totals::count(std::string_view type, double amount)
{
    (type == incomeType() ? m_income : m_expense).add(amount);
}

void Totals::uncount(std::string_view type, double amount)
{
    (type == incomeType() ? m_income : m_expense).remove(amount);
}

} // namespace lumo::ledger
