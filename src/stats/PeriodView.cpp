#include "stats/PeriodView.h"

#include "store/OleDate.h"

namespace lumo::stats {

std::string periodCaption(Period period)
{
    switch (period) {
    case Period::ThisMonth: return "当月统计";
    case Period::LastThreeMonths: return "最近三月统计";
    case Period::All: return "全部记录统计";
    }
    return {};
}

PeriodFilter::PeriodFilter(Period period, double today) : m_period(period)
{
    const store::ole::CivilDateTime t = store::ole::dateOf(today);
    m_year = t.year;
    m_month = t.month;
    if (period == Period::LastThreeMonths) {
        m_month -= 2;
        if (m_month < 1) {
            m_month += 12;
            --m_year;
        }
    }
}

bool PeriodFilter::accepts(double entryDays) const
{
    if (m_period == Period::All) return true;
    const store::ole::CivilDateTime d = store::ole::dateOf(entryDays);
    if (m_period == Period::ThisMonth) return d.year == m_year && d.month == m_month;
    return d.year > m_year || (d.year == m_year && d.month >= m_month);
}

ViewResult runView(store::RecordStore& store, Period period, double today)
{
    ViewResult result;
    const auto fields = store.current() ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return result;
    const PeriodFilter filter(period, today);
    if (period == Period::All) result.rows.reserve(static_cast<std::size_t>(store.recordCount()));
    store.scan([&](const store::RecordView& r) {
        if (!filter.accepts(r.field(fields->date).toDouble())) return true;
        const auto number = static_cast<std::int32_t>(r.index() + 1);
        result.rows.push_back(ledger::entryRow(r, *fields, number));
        result.totals.count(result.rows.back().cells[2], r.field(fields->amount).toDouble());
        return true;
    });
    return result;
}

} // namespace lumo::stats
