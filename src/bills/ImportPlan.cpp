#include "bills/ImportPlan.h"

#include <cmath>

namespace lumo::bills {

namespace {

constexpr std::string_view kNumberMark = "单号:";

std::int64_t cents(double amount)
{
    return static_cast<std::int64_t>(std::llround(std::fabs(amount) * 100));
}

std::int64_t dayOf(double date)
{
    return static_cast<std::int64_t>(std::floor(date));
}

// A bill's "nobody" ("/") is no counterparty.
std::string_view counterpartyOf(std::string_view text)
{
    return text == "/" ? std::string_view() : text;
}

} // namespace

void KnownEntries::add(double date, double amount, std::string_view counterparty, std::string_view note)
{
    m_keys.emplace(dayOf(date), cents(amount), std::string(counterpartyOf(counterparty)));
    if (const std::optional<std::string> number = numberInNote(note)) m_numbers.insert(*number);
}

bool KnownEntries::has(const BillEntry& entry) const
{
    if (!entry.number.empty() && entry.number != "/" && m_numbers.count(entry.number)) return true;
    return m_keys.count(
               {dayOf(entry.date), cents(entry.amount), std::string(counterpartyOf(entry.counterparty))}) > 0;
}

std::string importNote(const BillEntry& entry)
{
    std::string note = entry.goods == "/" ? std::string() : entry.goods;
    if (!entry.number.empty() && entry.number != "/") {
        if (!note.empty()) note += ' ';
        note += std::string(kNumberMark) + entry.number;
    }
    return note;
}

std::optional<std::string> numberInNote(std::string_view note)
{
    const std::size_t at = note.rfind(kNumberMark);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = note.substr(at + kNumberMark.size());
    rest = rest.substr(0, rest.find_first_of(" \t\r\n"));
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

std::string importCategory(const BillEntry& entry, const std::vector<CategoryRule>& rules)
{
    if (!entry.category.empty() && entry.category != "/") return entry.category;
    for (const CategoryRule& rule : rules)
        if (!rule.contains.empty() && (entry.counterparty.find(rule.contains) != std::string::npos ||
                                       entry.goods.find(rule.contains) != std::string::npos))
            return rule.category;
    return "未分类";
}

std::vector<PlannedRow> planImport(const std::vector<BillEntry>& entries, const KnownEntries& known,
                                   const std::vector<CategoryRule>& rules)
{
    std::vector<PlannedRow> plan;
    KnownEntries numbersSoFar; // the bill's own transaction numbers, met once each
    for (const BillEntry& entry : entries) {
        PlannedRow row{entry, Verdict::New, {}, {}};
        const bool numbered = !entry.number.empty() && entry.number != "/";
        if (!entry.skipped.empty())
            row.verdict = Verdict::Skipped;
        else if (known.has(entry) || (numbered && numbersSoFar.has(entry)))
            row.verdict = Verdict::Duplicate;
        // A duplicate gets its category and note too: the person may tick it after all.
        if (row.verdict != Verdict::Skipped) {
            row.category = importCategory(entry, rules);
            row.note = importNote(entry);
        }
        if (row.verdict == Verdict::New && numbered) numbersSoFar.addNumber(entry.number);
        plan.push_back(std::move(row));
    }
    return plan;
}

} // namespace lumo::bills
