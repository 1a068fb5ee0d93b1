/*
 * Turns a planned bill import into entry-file records and keeps the names it brings in the
 * category and counterparty lookup files. The preview helpers fit, count and describe the plan.
 * run counts with tally and builds each taken row's values with widths read once. It writes them
 * all in one addRecords call, records the step in the undo history when there is one, and only
 * then adds new names to the lookup files. A lookup failure never undoes entries already written.
 */
#include "app/BillImport.h"

#include "data/Schema.h"
#include "data/UseFile.h"
#include "ledger/EntryRecord.h"
#include "store/ErrorCode.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <set>

namespace lumo::app {

using data::DataFile;

namespace {

// A bill's text in GBK. Bill texts come in as valid UTF-8; anything else is left out rather than
// stored garbled.
std::string gbkOf(std::string_view utf8)
{
    // A UTF-8 text that fails to convert becomes empty, so a counterparty with broken bytes is
    // stored blank.
    return text::utf8ToGbk(utf8).value_or(std::string());
}

std::string cut(std::string_view gbk, std::size_t width)
{
    return std::string(text::cutToWidth(gbk, width));
}

// The most bytes a text field of the open data file keeps; the file's own table decides, and the
// fields every data file is made with stand in when the file is not open.
std::size_t widthOf(store::RecordStore& store, DataFile file, const std::string& field)
{
    // The two-argument UseFile only selects a file that is already open; when it is not, the
    // schema's field widths answer.
    const data::UseFile use(store, file);
    if (use) {
        const store::RecordFile& open = *store.current();
        const int index = open.fieldIndex(field);
        if (index >= 0) return static_cast<std::size_t>(open.fields()[static_cast<std::size_t>(index)].width);
    }
    for (const store::FieldDef& def : data::schema(file))
        if (def.name == field) return static_cast<std::size_t>(def.width);
    // 0 when neither the open file nor the schema has the field, which makes every non-empty text
    // too long for it.
    return 0;
}

// Whether the row is to be added: ticked, and not skipped for a reason.
bool taken(const std::vector<bills::PlannedRow>& plan, const std::vector<bool>& take, std::size_t i)
{
    // A take vector shorter than the plan leaves the extra rows untaken, so an empty take adds
    // nothing.
    return i < take.size() && take[i] && plan[i].verdict != bills::Verdict::Skipped;
}

} // namespace

std::vector<bills::BillEntry> BillImport::fitted(std::vector<bills::BillEntry> entries)
{
    // The width is read once for all entries; an entry that fits, or whose text does not convert
    // (its GBK form is empty), is left untouched.
    const std::size_t width = widthOf(m_store, DataFile::Entry, data::field::counterparty());
    for (bills::BillEntry& entry : entries) {
        const std::string gbk = gbkOf(entry.counterparty);
        // The cut GBK text goes back to UTF-8: with a 20-byte field, a 12-character Chinese name
        // (24 GBK bytes) keeps its first 10 characters.
        if (gbk.size() > width) entry.counterparty = text::gbkToUtf8(cut(gbk, width));
    }
    return entries;
}

std::optional<bills::KnownEntries> BillImport::knownEntries()
{
    const data::UseFile entry(m_store, DataFile::Entry);
    if (!entry) return std::nullopt;
    const std::optional<ledger::EntryFields> fields = ledger::EntryFields::of(*m_store.current());
    // A file lacking any needed field is reported through the store's last error, just as a failed
    // read is.
    if (!fields) {
        m_store.setLastError(store::err::BadFieldName);
        return std::nullopt;
    }
    bills::KnownEntries known;
    const bool read = m_patient.scan([&](const store::RecordView& r) {
        known.add(r.field(fields->date).toDouble(), r.field(fields->amount).toDouble(),
                  text::gbkToUtf8(r.field(fields->counterparty).text()),
                  text::gbkToUtf8(r.field(fields->note).text()));
        return true;
    });
    // A scan that fails part way drops what it gathered rather than returning a partial set.
    if (!read) return std::nullopt;
    return known;
}

BillImport::Outcome BillImport::tally(const std::vector<bills::PlannedRow>& plan,
                                      const std::vector<bool>& take)
{
    Outcome outcome;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // Each row counts once: verdicts New, Duplicate, Skipped with take {true, false, true}
        // give 1 added, 1 duplicate and 1 skipped, since a Skipped row stays skipped even when
        // ticked.
        if (taken(plan, take, i))
            ++outcome.added;
        else
            ++(plan[i].verdict == bills::Verdict::Duplicate ? outcome.duplicates : outcome.skipped);
    }
    return outcome;
}

std::vector<bool> BillImport::newRows(const std::vector<bills::PlannedRow>& plan)
{
    std::vector<bool> take;
    take.reserve(plan.size());
    // Only New rows start ticked; Duplicate and Skipped rows start unticked.
    for (const bills::PlannedRow& row : plan)
        take.push_back(row.verdict == bills::Verdict::New);
    return take;
}

BillImport::Widths BillImport::entryWidths()
{
    return {widthOf(m_store, DataFile::Entry, data::field::category()),
            widthOf(m_store, DataFile::Entry, data::field::counterparty()),
            widthOf(m_store, DataFile::Entry, data::field::note())};
}

std::vector<store::Value> BillImport::entryValues(const bills::PlannedRow& row, const std::string& personGbk,
                                                  const Widths& widths)
{
    const std::size_t noteWidth = widths.note;
    // The row's own note wins; otherwise one is built from the bill entry.
    std::string note = gbkOf(row.note.empty() ? bills::importNote(row.entry) : row.note);
    if (note.size() > noteWidth) {
        // The transaction number stays whole, so that the entry is known again: the goods give way.
        bills::BillEntry numberOnly = row.entry;
        numberOnly.goods.clear();
        const std::string number = gbkOf(bills::importNote(numberOnly));
        // A goods text of "/" counts as none.
        const std::string goods = gbkOf(row.entry.goods == "/" ? std::string() : row.entry.goods);
        // With a 40-byte note and a 30-byte number, the goods get 40 - 30 - 1 = 9 bytes, then a
        // space and the number. A number of 39 bytes or more leaves no room, and the whole note is
        // cut instead.
        note = number.size() + 1 < noteWidth ? cut(goods, noteWidth - number.size() - 1) + " " + number
                                             : cut(note, noteWidth);
    }
    const std::string category = row.category.empty() ? std::string("未分类") : row.category;
    const std::string counterparty = row.entry.counterparty == "/" ? std::string() : row.entry.counterparty;
    // The values go in the order date, person, type, amount, category, counterparty, note; run
    // reads the category at index 4 and the counterparty at index 5, so the order must not change.
    return {store::DateTime{row.entry.date},
            personGbk,
            text::gbk(row.entry.income ? "收入" : "支出"),
            row.entry.amount,
            cut(gbkOf(category), widths.category),
            cut(gbkOf(counterparty), widths.counterparty),
            note};
}

void BillImport::keepNames(DataFile file, const std::vector<std::string>& namesGbk,
                           std::vector<std::string>* kept, std::vector<std::string>* notKept)
{
    // With no names, the lookup file is not even opened.
    if (namesGbk.empty()) return;
    const std::string& field =
        file == DataFile::Category ? data::field::category() : data::field::counterparty();
    // On failure every name given is reported, including ones already in the file, with the
    // store's last error.
    const auto fail = [&] {
        const std::string reason(store::errorMessage(m_store.lastError()));
        for (const std::string& name : namesGbk)
            notKept->push_back((file == DataFile::Category ? "事项分类 “" : "收支对象 “") +
                               text::gbkToUtf8(name) + "” 没有记入 " + data::selectName(file) + ": " +
                               reason);
    };
    // A lookup file another window holds open stays open; one opened here is closed again.
    bool openedHere = false;
    if (!data::UseFile(m_store, file)) {
        // An unopened lookup file is created if missing and opened from the run folder; either
        // failure reports all names and returns.
        if (!data::createIfMissing(m_store, m_runDir, file) || !data::UseFile(m_store, m_runDir, file))
            return fail();
        openedHere = true;
    }
    {
        const data::UseFile use(m_store, file);
        const std::size_t width = widthOf(m_store, file, field);
        const std::vector<std::string> known = data::textColumn(m_store, file, field);
        // seen starts with the file's names and grows as names are taken, so a name repeated in
        // the bill is added once and an empty name never.
        std::set<std::string> seen(known.begin(), known.end());
        std::vector<std::vector<store::Value>> rows;
        for (const std::string& name : namesGbk)
            // A name is kept whole or not at all: a cut one would never be found again.
            if (!name.empty() && name.size() <= width && seen.insert(name).second) rows.push_back({name});
        // All new names go in one addRecords call, and a failure puts none of them in *kept; with
        // no new names nothing is kept and nothing fails.
        if (!rows.empty() && !m_patient.addRecords(rows))
            fail();
        else
            for (const auto& row : rows)
                kept->push_back(row[0].text());
    }
    // Closed only after the inner UseFile scope has ended.
    if (openedHere) m_store.close(data::selectName(file));
}

BillImport::Outcome BillImport::run(const std::vector<bills::PlannedRow>& plan, const std::vector<bool>& take,
                                    const std::string& personGbk)
{
    // The counts come from the plan before any write; a write failure later resets added to 0, but
    // skipped and duplicates stay.
    Outcome outcome = tally(plan, take);
    const Widths widths = entryWidths();
    std::vector<std::string> categories, counterparties;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (!taken(plan, take, i)) continue;
        outcome.values.push_back(entryValues(plan[i], personGbk, widths));
        categories.push_back(outcome.values.back()[4].text());
        counterparties.push_back(outcome.values.back()[5].text());
    }
    // Nothing taken counts as a successful write, with no records, no history step and no lookup
    // change.
    if (outcome.values.empty()) {
        outcome.written = true;
        return outcome;
    }
    {
        const data::UseFile entry(m_store, DataFile::Entry);
        // One addRecords call writes every entry and fills the new ids; on failure, values and ids
        // are cleared so the outcome holds no records.
        if (!entry || !m_patient.addRecords(outcome.values, &outcome.ids)) {
            outcome.error = "导入失败: " + std::string(store::errorMessage(m_store.lastError()));
            outcome.values.clear();
            outcome.ids.clear();
            outcome.added = 0;
            return outcome;
        }
    }
    outcome.written = true;
    // The step is named by the count, e.g. 导入 12 条记录, and keeps the ids and values needed to undo
    // it.
    if (m_history) m_history->recordAdded(stepName(outcome.added), outcome.ids, outcome.values);
    // Names are kept only after the entries are written; their failures land in notKept and leave
    // written true.
    keepNames(DataFile::Category, categories, &outcome.newCategories, &outcome.notKept);
    keepNames(DataFile::Counterparty, counterparties, &outcome.newCounterparties, &outcome.notKept);
    return outcome;
}

std::string BillImport::stepName(std::size_t added)
{
    return "导入 " + std::to_string(added) + " 条记录";
}

std::string BillImport::summary(const Outcome& outcome, bool done)
{
    return std::string(done ? "导入完成: " : "预览 (未导入): ") + "新增 " + std::to_string(outcome.added) +
           " 条, 跳过 " + std::to_string(outcome.skipped) + " 条, 重复 " +
           std::to_string(outcome.duplicates) + " 条";
}

} // namespace lumo::app
