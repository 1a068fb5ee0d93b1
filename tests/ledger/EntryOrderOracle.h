#pragma once

// The entry list's sort and add operations done literally, step by step, as a yardstick for the
// fast ordering: every key inserted one by one into a key list by binary search, the rows written
// back in that order or reversed, the selection found again by row data; and adding a row as
// appending it and sorting the whole list by date, newest first. Slow on purpose (quadratic per sort).

#include "ledger/AmountText.h"
#include "ledger/EntryRow.h"
#include "text/GbkText.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumo::ledger::oracle {

struct OracleList
{
    std::vector<EntryRow> rows;
    std::optional<std::size_t> selected;
};

// Year, month and day of a "y-m-d" text made only of digits and two "-"; nothing otherwise.
inline std::optional<std::vector<long long>> dateParts(std::string_view text)
{
    std::vector<long long> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        const std::string_view part =
            text.substr(start, dash == std::string_view::npos ? dash : dash - start);
        if (part.empty()) return std::nullopt;
        for (const char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        long long value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
        parts.push_back(value);
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    return parts;
}

// cmp(x, y) of the sort on two trimmed keys: byte-wise, except that dates compare as dates (texts
// that are not dates before all dates) and amounts by their number values.
inline int compareKeys(int column, std::string_view x, std::string_view y)
{
    if (column == 0) {
        const auto dx = dateParts(x);
        const auto dy = dateParts(y);
        if (dx && dy) return (*dx > *dy) - (*dx < *dy);
        if (dx || dy) return dx ? 1 : -1;
    }
    if (column == 3) {
        const double ax = amountOfText(x);
        const double ay = amountOfText(y);
        return (ax > ay) - (ax < ay);
    }
    const int c = x.compare(y);
    return (c > 0) - (c < 0);
}

inline void sortList(OracleList& list, int column, bool ascending)
{
    // 1. Remember the selection by row data.
    std::optional<std::int32_t> selectionKey;
    if (list.selected) selectionKey = list.rows[*list.selected].rowData;

    // 2, 3. Insert every row's key into K at the position the binary search finds (1-based there,
    // 0-based vectors here).
    std::vector<std::string_view> keys; // K
    std::vector<std::size_t> sources;   // V
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const std::string_view k = text::trimBlanks(list.rows[i].cells[static_cast<std::size_t>(column)]);
        const std::size_t m = keys.size();
        std::size_t p = 1;
        if (m == 0) {
            p = 1;
        } else if (compareKeys(column, k, keys[m - 1]) >= 0) {
            p = m + 1;
        } else if (compareKeys(column, k, keys[0]) <= 0) {
            p = 1;
        } else {
            std::size_t lo = 1;
            std::size_t hi = m;
            while (lo < hi - 1) {
                const std::size_t mid = (lo + hi) / 2;
                const int c = compareKeys(column, k, keys[mid - 1]);
                if (c == 0) {
                    lo = mid;
                    break;
                }
                if (c < 0)
                    hi = mid;
                else
                    lo = mid;
            }
            p = lo + 1;
        }
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(p - 1), k);
        sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(p - 1), i);
    }

    // 4, 5. Collect the rows and write them back, forwards or from the end.
    const std::size_t n = list.rows.size();
    std::vector<EntryRow> rewritten(n);
    for (std::size_t t = 0; t < n; ++t)
        rewritten[t] = list.rows[ascending ? sources[t] : sources[n - 1 - t]];
    list.rows = std::move(rewritten);

    // 6. Select the first row from the top with the remembered row data.
    list.selected.reset();
    if (selectionKey) {
        for (std::size_t t = 0; t < n; ++t) {
            if (list.rows[t].rowData == *selectionKey) {
                list.selected = t;
                break;
            }
        }
    }
}

inline void addRow(OracleList& list, EntryRow row)
{
    list.rows.push_back(std::move(row));
    sortList(list, 0, false);
}

} // namespace lumo::ledger::oracle
