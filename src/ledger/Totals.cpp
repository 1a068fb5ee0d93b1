#include "ledger/Totals.h"

#include "text/GbkCodec.h"

#include <cmath>

namespace lumo::ledger {

namespace {

// 2^1000: the partial sums of smaller values cannot overflow.
const double kHuge = std::ldexp(1.0, 1000);

} // namespace

void ExactSum::add(double value)
{
    if (std::isnan(value))
        ++m_nans;
    else if (std::isinf(value))
        ++(value > 0 ? m_positiveInfinities : m_negativeInfinities);
    else if (std::fabs(value) >= kHuge)
        m_huge += value;
    else
        addFinite(value);
}

void ExactSum::remove(double value)
{
    if (std::isnan(value))
        --m_nans;
    else if (std::isinf(value))
        --(value > 0 ? m_positiveInfinities : m_negativeInfinities);
    else if (std::fabs(value) >= kHuge)
        m_huge -= value;
    else
        addFinite(-value);
}

void ExactSum::addFinite(double x)
{
    // Each partial absorbs x with an error-free addition; the rounding errors stay as partials.
    std::size_t kept = 0;
    for (double y : m_partials) {
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        const double high = x + y;
        const double low = y - (high - x);
        if (low != 0) m_partials[kept++] = low;
        x = high;
    }
    m_partials.resize(kept);
    if (x != 0) m_partials.push_back(x);
}

double ExactSum::value() const
{
    if (m_nans > 0 || (m_positiveInfinities > 0 && m_negativeInfinities > 0)) return std::nan("");
    if (m_positiveInfinities > 0) return INFINITY;
    if (m_negativeInfinities > 0) return -INFINITY;

    // The partials from the largest down, rounded once: the first addition that is not exact
    // decides, and a remainder of the same sign as the next partial breaks a tie away from it.
    std::size_t n = m_partials.size();
    double high = 0;
    if (n > 0) {
        high = m_partials[--n];
        double low = 0;
        while (n > 0) {
            const double x = high;
            const double y = m_partials[--n];
            high = x + y;
            low = y - (high - x);
            if (low != 0) break;
        }
        if (n > 0 && ((low < 0 && m_partials[n - 1] < 0) || (low > 0 && m_partials[n - 1] > 0))) {
            const double y = low * 2;
            const double x = high + y;
            if (y == x - high) high = x;
        }
    }
    return high + m_huge;
}

const std::string& incomeType()
{
    static const std::string income = text::gbk("收入");
    return income;
}

void Totals::count(const std::string& type, double amount)
{
    (type == incomeType() ? m_income : m_expense).add(amount);
}

void Totals::uncount(const std::string& type, double amount)
{
    (type == incomeType() ? m_income : m_expense).remove(amount);
}

} // namespace lumo::ledger
