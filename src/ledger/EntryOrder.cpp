#include "ledger/EntryOrder.h"

#include "ledger/AmountText.h"
#include "text/GbkText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>

namespace lumo::ledger {

namespace {

constexpr int kDateColumn = static_cast<int>(Column::Date);
constexpr int kAmountColumn = static_cast<int>(Column::Amount);

// --- Keys -------------------------------------------------------------------------------------

struct DateKey
{
    bool isDate = false;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::string_view text; // trimmed; compared only when the text is not a date
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareBytes(std::string_view a, std::string_view b)
{
    // string_view compares as unsigned bytes, which for GBK is the order of the character codes.
    return sign(a.compare(b));
}

bool parseDigits(std::string_view part, std::int64_t& value)
{
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc{} && end == part.data() + part.size();
}

DateKey dateKeyOf(std::string_view cell)
{
    DateKey key;
    key.text = text::trimBlanks(cell);
    const std::string_view t = key.text;
    const std::size_t first = t.find('-');
    if (first == std::string_view::npos) return key;
    const std::size_t second = t.find('-', first + 1);
    if (second == std::string_view::npos) return key;
    key.isDate = parseDigits(t.substr(0, first), key.year) &&
                 parseDigits(t.substr(first + 1, second - first - 1), key.month) &&
                 parseDigits(t.substr(second + 1), key.day);
    return key;
}

int compareDateKeys(const DateKey& a, const DateKey& b)
{
    if (a.isDate != b.isDate) return a.isDate ? 1 : -1;
    if (!a.isDate) return compareBytes(a.text, b.text);
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

double amountKeyOf(std::string_view cell)
{
    // A NaN would make the order inconsistent; it sorts with the lowest amounts instead.
    const double value = amountOfText(text::trimBlanks(cell));
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

int compareAmounts(double a, double b)
{
    return (a > b) - (a < b);
}

// Dense ranks of the keys: equal keys share a rank, a smaller key has a smaller rank.
template <class Key, class Compare>
std::vector<std::uint32_t> denseRanks(const std::vector<Key>& keys, Compare compare)
{
    std::vector<std::uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(keys[a], keys[b]) < 0; });
    std::vector<std::uint32_t> ranks(keys.size());
    std::uint32_t rank = 0;
    for (std::size_t j = 0; j < byKey.size(); ++j) {
        if (j > 0 && compare(keys[byKey[j - 1]], keys[byKey[j]]) < 0) ++rank;
        ranks[byKey[j]] = rank;
    }
    return ranks;
}

std::vector<std::uint32_t> columnRanks(std::span<const EntryRow> rows, int column)
{
    const auto cellIndex = static_cast<std::size_t>(column);
    if (column == kDateColumn) {
        std::vector<DateKey> keys;
        keys.reserve(rows.size());
        for (const EntryRow& row : rows)
            keys.push_back(dateKeyOf(row.cells[cellIndex]));
        return denseRanks(keys, compareDateKeys);
    }
    if (column == kAmountColumn) {
        std::vector<double> keys;
        keys.reserve(rows.size());
        for (const EntryRow& row : rows)
            keys.push_back(amountKeyOf(row.cells[cellIndex]));
        return denseRanks(keys, compareAmounts);
    }
    std::vector<std::string_view> keys;
    keys.reserve(rows.size());
    for (const EntryRow& row : rows)
        keys.push_back(text::trimBlanks(row.cells[cellIndex]));
    return denseRanks(keys, compareBytes);
}

// --- Counting tree ----------------------------------------------------------------------------
// A binary indexed tree over positions 1..n: counts that can be changed and summed by prefix in
// O(log n).

void treeAdd(std::vector<std::int32_t>& tree, std::size_t position, std::int32_t delta)
{
    for (; position < tree.size(); position += position & (~position + 1))
        tree[position] += delta;
}

// The sum of the counts at positions 1..position.
std::size_t treePrefix(const std::vector<std::int32_t>& tree, std::size_t position)
{
    std::int64_t sum = 0;
    for (; position > 0; position -= position & (~position + 1))
        sum += tree[position];
    return static_cast<std::size_t>(sum);
}

// The smallest position whose prefix sum reaches n (n >= 1, counts not negative).
std::size_t treeFind(const std::vector<std::int32_t>& tree, std::size_t n)
{
    std::size_t step = 1;
    while (step * 2 < tree.size())
        step *= 2;
    std::size_t position = 0;
    auto remaining = static_cast<std::int64_t>(n);
    for (; step > 0; step /= 2) {
        const std::size_t next = position + step;
        if (next < tree.size() && tree[next] < remaining) {
            position = next;
            remaining -= tree[next];
        }
    }
    return position + 1;
}

// --- Placement --------------------------------------------------------------------------------

// The binary search of the sort for a key that is neither at least the last key of the key list
// nor at most the first: the list holds m keys, `less` of them smaller than the key and `equal` of
// them equal to it (less >= 1, and at least one is greater). The search stops on the first equal
// key it probes; this returns which of the equal keys that is, counted from 1 in list order. The new
// key goes right after it.
std::size_t probedEqualKey(std::size_t m, std::size_t less, std::size_t equal)
{
    std::size_t lo = 1;
    std::size_t hi = m;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (mid > less + equal)
            hi = mid;
        else if (mid > less)
            return mid - less;
        else
            lo = mid;
    }
    // Not reached: the equal keys lie strictly between lo and hi until one of them is probed.
    return equal;
}

// One row going into the rows of its key at `position` (0 = in front of them all), counted among
// the rows of that key present at that moment.
struct Insertion
{
    std::uint32_t rank = 0;
    std::size_t row = 0;
    std::size_t position = 0;
};

// The rows of every key in their final order: rows of rank r are rows[start[r], start[r + 1]).
struct Groups
{
    std::vector<std::size_t> rows;
    std::vector<std::size_t> start;
};

// Plays the insertions into each key's rows, in the order given. Insertions at arbitrary places are
// resolved backwards: the last insertion owns the slot at its position among all slots, the one
// before it the slot at its position among the slots still free, and so on, which is O(n log n)
// instead of shifting elements.
Groups placeGroups(std::span<const Insertion> insertions, std::size_t rankCount)
{
    Groups groups;
    groups.start.assign(rankCount + 1, 0);
    for (const Insertion& insertion : insertions)
        ++groups.start[insertion.rank + 1];
    std::partial_sum(groups.start.begin(), groups.start.end(), groups.start.begin());

    std::vector<Insertion> byRank(insertions.size());
    std::vector<std::size_t> fill(groups.start.begin(), groups.start.end() - 1);
    for (const Insertion& insertion : insertions)
        byRank[fill[insertion.rank]++] = insertion;

    groups.rows.resize(insertions.size());
    std::vector<std::int32_t> tree;
    for (std::size_t rank = 0; rank < rankCount; ++rank) {
        const std::size_t begin = groups.start[rank];
        const std::size_t count = groups.start[rank + 1] - begin;
        const std::span<const Insertion> own(byRank.data() + begin, count);
        bool appendsOnly = true;
        for (std::size_t j = 0; j < count && appendsOnly; ++j)
            appendsOnly = own[j].position == j;
        if (appendsOnly) {
            for (std::size_t j = 0; j < count; ++j)
                groups.rows[begin + j] = own[j].row;
            continue;
        }
        // Every slot starts free: a tree of ones, built directly.
        tree.assign(count + 1, 0);
        for (std::size_t slot = 1; slot <= count; ++slot)
            tree[slot] = static_cast<std::int32_t>(slot & (~slot + 1));
        for (std::size_t j = count; j-- > 0;) {
            const std::size_t slot = treeFind(tree, own[j].position + 1);
            groups.rows[begin + slot - 1] = own[j].row;
            treeAdd(tree, slot, -1);
        }
    }
    return groups;
}

std::uint32_t rankCountOf(const std::vector<std::uint32_t>& ranks)
{
    return ranks.empty() ? 0 : *std::max_element(ranks.begin(), ranks.end()) + 1;
}

} // namespace

int compareCells(int column, std::string_view a, std::string_view b)
{
    if (column == kDateColumn) return compareDateKeys(dateKeyOf(a), dateKeyOf(b));
    if (column == kAmountColumn) return compareAmounts(amountKeyOf(a), amountKeyOf(b));
    return compareBytes(text::trimBlanks(a), text::trimBlanks(b));
}

std::vector<std::size_t> sortedOrder(std::span<const EntryRow> rows, int column, bool ascending)
{
    const std::vector<std::uint32_t> ranks = columnRanks(rows, column);
    const std::uint32_t rankCount = rankCountOf(ranks);

    // Where each row's key goes among the keys equal to it, given only how many of the keys already
    // in the list are smaller, equal and greater.
    std::vector<std::int32_t> smaller(rankCount + 1, 0);
    std::vector<std::size_t> equalCount(rankCount, 0);
    std::vector<Insertion> insertions(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t rank = ranks[i];
        const std::size_t less = treePrefix(smaller, rank);
        const std::size_t equal = equalCount[rank];
        const std::size_t greater = i - less - equal;
        std::size_t position = 0;
        if (greater == 0)
            position = equal; // at least the last key: after it
        else if (less == 0 || equal == 0)
            position = 0; // at most the first key, or no equal key to stop on
        else
            position = probedEqualKey(i, less, equal);
        insertions[i] = Insertion{rank, i, position};
        treeAdd(smaller, rank + 1, 1);
        ++equalCount[rank];
    }

    std::vector<std::size_t> order = placeGroups(insertions, rankCount).rows;
    if (!ascending) std::reverse(order.begin(), order.end());
    return order;
}

// Repeated appends with a descending date sort after each, worked out once:
//
// A descending sort of a list that is already newest first inserts the newest date's rows first,
// each after the last key, so they keep their order; every older date's rows are then smaller than
// all keys so far and each goes in front, so they are reversed. Writing the key list back in reverse
// therefore reverses only the newest date's rows and leaves every older date as it was. The row
// just appended (date d, inserted last) then lands:
//   - d newer than every date: on top, alone; the previous newest rows are reversed once more and
//     never move again;
//   - d equal to the newest date: on top of the newest rows, which are reversed (so 1, 2, 3, 4
//     added in turn give 1; 2 1; 3 1 2; 4 2 1 3);
//   - d older than or equal to the oldest date: at the bottom of the list;
//   - d in between: among the rows of its date at the place the binary search stops, counted from
//     the other end because the key list is written back reversed;
// and in all the last three cases the newest date's rows flip once. So the newest date is kept as a
// double-ended queue with a "reversed" flag, and every older date as a list of insertions into it,
// resolved at the end.
std::vector<std::size_t> addedOrder(std::span<const EntryRow> rows, std::size_t firstAdded)
{
    if (firstAdded >= rows.size()) {
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }

    const std::vector<std::uint32_t> ranks = columnRanks(rows, kDateColumn);
    const std::uint32_t rankCount = rankCountOf(ranks);

    std::vector<std::int32_t> smaller(rankCount + 1, 0);
    std::vector<std::size_t> equalCount(rankCount, 0);
    std::size_t listed = 0;
    auto count = [&](std::size_t row) {
        treeAdd(smaller, ranks[row] + 1, 1);
        ++equalCount[ranks[row]];
        ++listed;
    };

    std::vector<Insertion> insertions;
    insertions.reserve(rows.size());
    auto append = [&](std::size_t row) {
        insertions.push_back(Insertion{ranks[row], row, equalCount[ranks[row]]});
    };

    // The rows of the newest date, top to bottom: `newest` as it stands, or reversed.
    std::deque<std::size_t> newest;
    bool newestReversed = false;
    std::uint32_t newestRank = 0;
    std::uint32_t oldestRank = 0;

    std::size_t next = 0;
    if (firstAdded > 0) {
        // The first append sorts a list in any order; after it the list is newest first.
        const std::vector<std::size_t> sorted = sortedOrder(rows.first(firstAdded + 1), kDateColumn, false);
        newestRank = ranks[sorted.front()];
        oldestRank = ranks[sorted.back()];
        for (const std::size_t row : sorted) {
            if (ranks[row] == newestRank)
                newest.push_back(row);
            else
                append(row);
            count(row);
        }
        next = firstAdded + 1;
    }

    for (std::size_t row = next; row < rows.size(); ++row) {
        const std::uint32_t rank = ranks[row];
        if (listed == 0) {
            newest.push_back(row);
            newestRank = oldestRank = rank;
        } else if (rank > newestRank) {
            // The old newest rows flip one last time and stay so.
            std::size_t position = 0;
            if (newestReversed)
                for (const std::size_t r : newest)
                    insertions.push_back(Insertion{newestRank, r, position++});
            else
                for (auto it = newest.rbegin(); it != newest.rend(); ++it)
                    insertions.push_back(Insertion{newestRank, *it, position++});
            newest.assign(1, row);
            newestReversed = false;
            newestRank = rank;
        } else if (rank == newestRank) {
            // New top row, then the others reversed: [row] + reverse(current).
            if (newestReversed)
                newest.push_front(row);
            else
                newest.push_back(row);
            newestReversed = !newestReversed;
        } else {
            newestReversed = !newestReversed;
            const std::size_t equal = equalCount[rank];
            if (rank <= oldestRank) {
                append(row);
                oldestRank = rank;
            } else if (equal == 0) {
                insertions.push_back(Insertion{rank, row, 0});
            } else {
                const std::size_t probed = probedEqualKey(listed, treePrefix(smaller, rank), equal);
                insertions.push_back(Insertion{rank, row, equal - probed});
            }
        }
        count(row);
    }

    const Groups groups = placeGroups(insertions, rankCount);
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    for (std::size_t rank = rankCount; rank-- > 0;) {
        if (rank == newestRank) {
            if (newestReversed)
                order.insert(order.end(), newest.rbegin(), newest.rend());
            else
                order.insert(order.end(), newest.begin(), newest.end());
        } else {
            order.insert(order.end(), groups.rows.begin() + static_cast<std::ptrdiff_t>(groups.start[rank]),
                         groups.rows.begin() + static_cast<std::ptrdiff_t>(groups.start[rank + 1]));
        }
    }
    return order;
}

AddedPlace addedPlace(std::span<const EntryRow> newestFirst, std::string_view date)
{
    // See addedOrder: sorting a newest-first list again reverses its newest date's rows and leaves
    // the others; the new row, sorted in last, then goes where the binary search puts it.
    AddedPlace place;
    const std::size_t n = newestFirst.size();
    if (n == 0) return place;
    const DateKey key = dateKeyOf(date);
    const auto compareRow = [&](std::size_t i, const DateKey& other) {
        return compareDateKeys(dateKeyOf(newestFirst[i].cells[kDateColumn]), other);
    };
    // The first row for which `after` holds; the rows for which it holds come last.
    const auto firstWhere = [&](auto after) {
        std::size_t lo = 0, hi = n;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (after(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const DateKey newest = dateKeyOf(newestFirst[0].cells[kDateColumn]);
    place.flipped = firstWhere([&](std::size_t i) { return compareRow(i, newest) < 0; });
    const std::size_t greater = firstWhere([&](std::size_t i) { return compareRow(i, key) <= 0; });
    const std::size_t equalEnd = firstWhere([&](std::size_t i) { return compareRow(i, key) < 0; });
    const std::size_t equal = equalEnd - greater;
    const std::size_t less = n - equalEnd;
    if (greater == 0)
        place.position = 0; // at least the newest date: on top
    else if (less == 0 || equal == 0)
        place.position = equalEnd; // after the rows of its date (at the bottom when the oldest)
    else
        place.position = greater + equal - probedEqualKey(n, less, equal);
    return place;
}

} // namespace lumo::ledger
