#pragma once

#include "store/Value.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lumo::bench {

// What a set of made entries adds up to, accumulated in record order so that a scan adding the
// same values in the same order reaches exactly the same totals.
struct EntryTotals
{
    std::int64_t records = 0;
    double numbers = 0;        // every date (as a day count) and every amount
    std::size_t textBytes = 0; // GBK bytes of the four texts
    double expense = 0;        // amounts of the entries of type 支出
};

// Makes household ledger entries that look like real ones: dates spread evenly over 2018 to 2024
// with times of day, a handful of people, mostly expenses with some income, Chinese categories and
// counterparties, and notes that are mostly empty or short and now and then long. The sequence is
// the same on every run.
class EntryMaker
{
public:
    EntryMaker();

    // The values of entry number `index` of `total`, in the entry file's field order.
    std::vector<store::Value> make(std::int64_t index, std::int64_t total, EntryTotals& totals);

    // One ordinary entry, the kind a user adds by hand.
    static std::vector<store::Value> typicalEntry();

private:
    const std::string& pick(const std::vector<std::string>& list);
    std::string longNote();

    std::mt19937 m_rng;
    std::vector<std::string> m_people;
    std::vector<std::string> m_expenseCategories;
    std::vector<std::string> m_incomeCategories;
    std::vector<std::string> m_counterparties;
    std::vector<std::string> m_employers;
    std::vector<std::string> m_shortNotes;
    std::vector<std::string> m_noteParts;
    std::string m_expense;
    std::string m_income;
};

} // namespace lumo::bench
