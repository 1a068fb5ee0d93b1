#pragma once

#include "bills/BillEntries.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumo::bills {

// "counterparty contains X → category Y": how a bill row without a category of its own gets one.
struct CategoryRule
{
    std::string contains; // UTF-8
    std::string category; // UTF-8
};

// The entries already in the entry file, as far as finding duplicates needs them: an entry of the
// same day, the same amount to the cent and the same counterparty, or one whose note keeps the same
// transaction number.
class KnownEntries
{
public:
    // Texts in UTF-8.
    void add(double date, double amount, std::string_view counterparty, std::string_view note);
    bool has(const BillEntry& entry) const;
    void addNumber(const std::string& number) { m_numbers.insert(number); }

private:
    std::set<std::tuple<std::int64_t, std::int64_t, std::string>> m_keys;
    std::set<std::string> m_numbers;
};

// The note of an imported entry: the goods, and the bill's transaction number after "单号:" so that
// the same transaction is known again.
std::string importNote(const BillEntry& entry);
// The transaction number a note keeps, if any.
std::optional<std::string> numberInNote(std::string_view note);
// The bill's own category, else the category of the first rule whose text the counterparty or the
// goods contain, else "未分类".
std::string importCategory(const BillEntry& entry, const std::vector<CategoryRule>& rules);

// What becomes of a bill row.
enum class Verdict
{
    New,
    Duplicate,
    Skipped,
};

struct PlannedRow
{
    BillEntry entry;
    Verdict verdict = Verdict::New;
    std::string category; // UTF-8, for a row not skipped
    std::string note;     // UTF-8, for a row not skipped
};

// The rows of a bill against the entries known: skipped rows keep their reason, rows known already
// (or met earlier in the same bill under the same transaction number) are duplicates, the others
// are new.
std::vector<PlannedRow> planImport(const std::vector<BillEntry>& entries, const KnownEntries& known,
                                   const std::vector<CategoryRule>& rules);

} // namespace lumo::bills
