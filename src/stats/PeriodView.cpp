/*
 * Turns a period from the main window's selector into a month filter and runs one entry scan with
 * it. PeriodFilter works out once which first year and month the period admits. runView hands its
 * accepts test to collectEntries, which does the scan and builds the rows and status totals.
 */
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
    // Steps back two months from today's month: month 2 gives 0, which wraps to month 12 of the
    // year before, so three calendar months including today's are admitted.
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
    // Any later month also passes, so entries dated after today are kept.
    return d.year > m_year || (d.year == m_year && d.month >= m_month);
}

ViewResult runView(store::RecordStore& store, data::DataFile file, Period period, double today,
                   std::size_t rowLimit)
{
    const data::UseFile use(store, file);
    // Returns early when the file cannot be used; collectEntries opens the file again itself.
    if (!use) return {};
    const PeriodFilter filter(period, today);
    // Every entry is listed in the view of all.
    const std::size_t expected =
        period == Period::All ? static_cast<std::size_t>(data::PatientStore(store).recordCount()) : 0;
    return collectEntries(
        store, file,
        [&](const store::RecordView& r, const ledger::EntryFields& fields) {
            return filter.accepts(r.field(fields.date).toDouble());
        },
        expected, rowLimit);
}

} // namespace lumo::stats
